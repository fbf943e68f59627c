// The filling of a table's text: each {key} once, a document's piece cut,
// our own words whole; a count grouped in thousands.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "common/text/quoted_text.h"

namespace {

TEST(FilledText, EachKeyIsFilledOnceAndAPieceOfTheDocumentIsCut) {
  const std::string sixty(60, 'x'), more(61, 'y');
  struct Case {
    const char* why;
    std::string text, want;
  } cases[] = {
      {"a piece of exactly 60 bytes, whole", cte::FilledText("<{e}>", {cte::Quoted("e", sixty)}), "<" + sixty + ">"},
      {"a piece of 61 bytes, cut", cte::FilledText("<{e}>", {cte::Quoted("e", more)}),
       "<" + more.substr(0, 60) + "...>"},
      {"our words, whole", cte::FilledText("{w}", {cte::Words("w", more)}), more},
      {"a key twice", cte::FilledText("\"{v}\" e \"{v}\"", {cte::Quoted("v", "1.1")}), "\"1.1\" e \"1.1\""},
      {"a value holding a key is not filled again",
       cte::FilledText("{a}{b}", {cte::Quoted("a", "{b}"), cte::Quoted("b", "B")}), "{b}B"},
      {"a key without a value stays", cte::FilledText("{a} {z}", {cte::Words("a", "A")}), "A {z}"},
      {"a brace never closed", cte::FilledText("a {b", {cte::Words("b", "B")}), "a {b"},
      {"a row: what went wrong, a blank, what to do",
       cte::RefusalRowText({"O {x} falhou.", "Tente {x}."}, {cte::Words("x", "envio")}), "O envio falhou. Tente envio."},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, c.want) << c.why;
}

TEST(Thousands, ACountIsGroupedByThreeFromTheRightWithDots) {
  struct Case {
    uint64_t n;
    const char* want;
  } cases[] = {
      {0, "0"},
      {999, "999"},                      // the largest without a dot
      {1000, "1.000"},                   // the smallest with one
      {1005, "1.005"},                   // a group's leading zeros kept
      {100000, "100.000"},               // a first group of three: no dot before it
      {1234567, "1.234.567"},
      {std::numeric_limits<uint64_t>::max(), "18.446.744.073.709.551.615"},
  };
  for (const Case& c : cases) EXPECT_EQ(cte::Thousands(c.n), c.want) << c.n;
}

}  // namespace
