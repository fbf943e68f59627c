/*
 * Maps the four HRESULT constants of the header to their Windows texts; any other value gives an
 * empty view.
 */
#include "common/text/hresult.h"

namespace cte {

std::string_view HResultText(HRESULT hr) {
  switch (hr) {
    case S_OK: return "The operation completed successfully";
    case E_FAIL: return "Unspecified error";
    case E_UNEXPECTED: return "Catastrophic failure";
    case CLASS_E_CLASSNOTAVAILABLE: return "ClassFactory cannot supply requested class";
    default: return {};
  }
}

}  // namespace cte
