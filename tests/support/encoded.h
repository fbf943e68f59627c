// Text in another encoding, through the C library's iconv, for tests and
// benchmarks of documents written in one.
#pragma once

#include <iconv.h>

#include <string>

namespace cte::testing {

// The UTF-8 text in the encoding iconv knows by that name; as far as it
// converts, and empty when iconv does not know the name.
inline std::string Encoded(const std::string& utf8, const char* encoding) {
  iconv_t cd = iconv_open(encoding, "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  std::string out(utf8.size() * 4 + 4, '\0');
  char* in = const_cast<char*>(utf8.data());
  char* to = out.data();
  size_t inLeft = utf8.size(), outLeft = out.size();
  iconv(cd, &in, &inLeft, &to, &outLeft);
  iconv_close(cd);
  out.resize(out.size() - outLeft);
  return out;
}

}  // namespace cte::testing
