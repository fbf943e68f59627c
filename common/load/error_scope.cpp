#include "common/load/error_scope.h"

#include <libxml/globals.h>

namespace cte::load {

namespace {

void Unheard(void*, xmlErrorPtr) {}
void UnheardGeneric(void*, const char*, ...) {}

}  // namespace

ErrorScope::ErrorScope(xmlStructuredErrorFunc handler, void* context)
    : structured_(xmlStructuredError),
      structuredContext_(xmlStructuredErrorContext),
      generic_(xmlGenericError),
      genericContext_(xmlGenericErrorContext) {
  xmlSetStructuredErrorFunc(context, handler != nullptr ? handler : Unheard);
  xmlSetGenericErrorFunc(nullptr, UnheardGeneric);
}

ErrorScope::~ErrorScope() {
  xmlSetStructuredErrorFunc(structuredContext_, structured_);
  // A null generic handler would put libxml2's own, writing to standard
  // error, in place of the host's: the saved one is never null.
  xmlSetGenericErrorFunc(genericContext_, generic_);
}

}  // namespace cte::load
