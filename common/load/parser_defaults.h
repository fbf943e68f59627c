// libxml2 makes each new parser from defaults a host program may have
// changed (xmlKeepBlanksDefault(0) has a parser drop the blank texts between
// elements, and no option given later brings them back), kept per thread.
// While one of these lives, a parser made on this thread takes libxml2's
// own defaults; its end puts the host's back.
#pragma once

#include <libxml/parser.h>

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

}  // namespace cte::load
