// What every parser the load makes shares. libxml2 makes each new parser
// from defaults a host program may have changed (xmlKeepBlanksDefault(0) has a parser drop the blank texts between
// elements, and no option given later brings them back), kept per thread.
// While one of these lives, a parser made on this thread takes libxml2's
// own defaults; its end puts the host's back.
#pragma once

#include <libxml/parser.h>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace cte::load {

class OwnParserDefaults {
 public:
  OwnParserDefaults() : keepBlanks_(xmlKeepBlanksDefault(1)) {}
  ~OwnParserDefaults() { xmlKeepBlanksDefault(keepBlanks_); }
  OwnParserDefaults(const OwnParserDefaults&) = delete;
  OwnParserDefaults& operator=(const OwnParserDefaults&) = delete;

 private:
  int keepBlanks_;
};

// A parser's input callback over the text still unread (`context`, a
// std::string_view*): the parser takes the text piece by piece, and holds
// no second copy of a large file.
inline int ReadPiece(void* context, char* buffer, int length) {
  auto* rest = static_cast<std::string_view*>(context);
  const size_t n = std::min(rest->size(), static_cast<size_t>(length));
  std::memcpy(buffer, rest->data(), n);
  rest->remove_prefix(n);
  return static_cast<int>(n);
}

}  // namespace cte::load
