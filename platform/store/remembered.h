// "DefCertificado.res": the certificate a person told either library to use
// without asking again. One line in the host program's folder holding the
// 0-based list position of that certificate in the personal store, in
// decimal, followed by CR LF. Both libraries read and write the same file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/store/store_advice.h"

namespace cte::store {

inline constexpr const char* kRememberedFileName = "DefCertificado.res";

// The file's full path (in the host program's folder).
std::string RememberedCertificatePath();

struct RememberedCertificate {
  bool exists = false;                // the file is there: the picker is not shown
  std::optional<size_t> position;     // a valid position below `count`, else nullopt
  std::optional<int32_t> value;       // the first line's number, in range or not
  std::string problem;                // why `position` is empty, for a person (when exists)
};

// Reads the file's first line by the integer-text rule and checks it against
// the number of certificates listed from `storeFolder`. A line that does not
// convert, an empty file, a negative position or one at or beyond `count`
// gives no position; the problem names the store's folder, and with no
// certificate there says how to put one in (EmptyStoreAdvice).
// `window` says, when the store is empty, whether a window can ask a
// password (EmptyStoreAdvice).
RememberedCertificate ReadRememberedCertificate(size_t count, const std::string& storeFolder,
                                                PasswordWindow window);

// Replaces the file's contents with the position (cte::ReplaceFileContents:
// whole for the caller's own file, else written over in place). Throws
// std::runtime_error with a message naming the file when it cannot be written.
void WriteRememberedCertificate(size_t position);

}  // namespace cte::store
