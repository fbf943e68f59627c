// The load's texts: every number in them (a line, a byte, a bound) written
// one way, grouped as a clerk reads it in Brazil, whether the scan or the
// parser found it; the load-error format's "Line" keeps its own.
#include <gtest/gtest.h>

#include <libxml/xmlerror.h>

#include <string>

#include "common/load/document_load.h"
#include "common/load/parse_failure.h"
#include "common/load/refusals.h"
#include "common/load/scan_budget.h"
#include "common/text/quoted_text.h"

namespace {

using cte::Thousands;
using cte::load::kReadBudget;

std::string Told(const std::string& bytes) { return cte::load::RefusalBeforeParse(bytes, kReadBudget); }

std::string Lines(size_t count) { return std::string(count, '\n'); }

// The parser's error for an element, as libxml2 reports it: the element's
// name and the line it was opened at.
std::string ParserTold(xmlParserErrors code, uint64_t line) {
  xmlError e{};
  e.code = code;
  e.str1 = const_cast<char*>("a");
  e.str2 = const_cast<char*>("r");
  e.int1 = static_cast<int>(line);
  return cte::load::RefusalText(cte::load::ParseFailure(e), cte::load::Purpose::kReading);
}

TEST(LoadTexts, EveryNumberIsGroupedWhoeverFoundIt) {
  const std::string filler(1231, 'x');  // after "<r>", the next byte is the 1,235th
  struct Case {
    const char* why;
    std::string told, want;
  } cases[] = {
      {"a NUL's byte", Told("<r>" + filler + std::string(1, '\0') + "</r>"),
       "no byte " + Thousands(1235) + ","},
      {"the first byte the decoder refuses",
       Told([] {
         std::string bytes = "<?xml version='1.0' encoding='windows-1252'?><r>";
         return bytes + std::string(1234 - bytes.size(), 'x') + "\x81</r>";
       }()),
       "a partir do byte " + Thousands(1235) + ","},
      {"the scan's line of an element cut", Told("<r>" + Lines(1233) + "<a>x"),
       "aberto na linha " + Thousands(1234) + " "},
      {"the scan's line of an element closed out of order", Told("<r>" + Lines(1233) + "<a></r>"),
       "aberto na linha " + Thousands(1234) + "."},
      {"the parser's line of an element cut", ParserTold(XML_ERR_TAG_NOT_FINISHED, 12345),
       "aberto na linha " + Thousands(12345) + " "},
      {"the parser's line of an element closed out of order", ParserTold(XML_ERR_TAG_NAME_MISMATCH, 12345),
       "aberto na linha " + Thousands(12345) + "."},
      {"the depth bound", Told("<r>" + [] {
         std::string open;
         for (size_t i = 0; i < kReadBudget.depth; ++i) open += "<a>";
         return open;
       }()),
       "em mais de " + Thousands(kReadBudget.depth) + " níveis"},
      // The load-error format is the host's: its line number stays plain.
      {"the load-error format's line", Told("<r>" + Lines(1233) + "<a>x"), "\nLine: 1234\n<a>x"},
  };
  for (const Case& c : cases) EXPECT_NE(c.told.find(c.want), std::string::npos) << c.why << ": " << c.told;
}

}  // namespace
