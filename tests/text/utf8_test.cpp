// The one UTF-8 reading: the shape of a character where bytes are measured
// or passed on, Unicode's own rule where a text must be UTF-8 to be taken.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "common/text/allowed_chars.h"
#include "common/text/utf8.h"

namespace {

using cte::Utf8Rule;

TEST(Utf8, ACharacterIsMeasuredByItsShapeOrByUnicodesRule) {
  struct Case {
    const char* why;
    std::string bytes;
    size_t shape, strict;  // the length at byte 0 under each rule; 0: no character
  } cases[] = {
      {"ASCII", "a", 1, 1},
      {"two bytes", "\xC3\xA3", 2, 2},
      {"three bytes", "\xE2\x82\xAC", 3, 3},
      {"four bytes", "\xF0\x9F\x98\x80", 4, 4},
      {"the last character", "\xF4\x8F\xBF\xBF", 4, 4},
      {"a stray continuation byte", "\xA3", 0, 0},
      {"a byte no UTF-8 has", "\xF8\x88\x80\x80\x80", 0, 0},
      {"cut by the end", "\xE2\x82", 0, 0},
      {"a lead byte before ASCII", "\xC3" "a", 0, 0},
      {"an overlong slash", "\xC0\xAF", 2, 0},
      {"an overlong three-byte form", "\xE0\x80\xAF", 3, 0},
      {"a surrogate", "\xED\xA0\x80", 3, 0},
      {"past U+10FFFF", "\xF4\x90\x80\x80", 4, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cte::Utf8CharLength(c.bytes, 0, Utf8Rule::kShape), c.shape) << c.why;
    EXPECT_EQ(cte::Utf8CharLength(c.bytes, 0, Utf8Rule::kStrict), c.strict) << c.why;
    EXPECT_EQ(cte::IsUtf8(c.bytes, Utf8Rule::kShape), c.shape == c.bytes.size()) << c.why;
    EXPECT_EQ(cte::IsUtf8(c.bytes, Utf8Rule::kStrict), c.strict == c.bytes.size()) << c.why;
    // The field cleaning counts a stray byte as a character of its own.
    EXPECT_EQ(cte::CharLength(c.bytes, 0), c.shape == 0 ? 1 : c.shape) << c.why;
  }
  EXPECT_EQ(cte::Utf8CharLength("ab", 2), 0u);  // past the end
  // A character cut by the end of a view is not read on past it.
  EXPECT_EQ(cte::Utf8CharLength(std::string_view("\xE2\x82\xAC", 2), 0), 0u);
  EXPECT_TRUE(cte::IsUtf8("", Utf8Rule::kStrict));
  EXPECT_TRUE(cte::IsUtf8("S\xC3\xA3o Paulo \xE2\x82\xAC", Utf8Rule::kStrict));
  EXPECT_FALSE(cte::IsUtf8("S\xE3o Paulo", Utf8Rule::kShape));  // Windows-1252
}

// Each character decoded to its code and written back to the same bytes;
// what Unicode's rule refuses, refused, and never written.
TEST(Utf8, ACharacterIsDecodedAndWrittenBackToItsBytes) {
  struct Case {
    const char* why;
    std::string bytes;
    long code;  // under Unicode's rule; -1: no character
  } cases[] = {
      {"NUL", std::string(1, '\0'), 0},
      {"the last of ASCII", "\x7F", 0x7F},
      {"the first of two bytes", "\xC2\x80", 0x80},
      {"the last of two bytes", "\xDF\xBF", 0x7FF},
      {"the first of three bytes", "\xE0\xA0\x80", 0x800},
      {"the last before the surrogates", "\xED\x9F\xBF", 0xD7FF},
      {"the first after them", "\xEE\x80\x80", 0xE000},
      {"the last of three bytes", "\xEF\xBF\xBF", 0xFFFF},
      {"the first of four bytes", "\xF0\x90\x80\x80", 0x10000},
      {"the last character", "\xF4\x8F\xBF\xBF", 0x10FFFF},
      {"U+007F in two bytes", "\xC1\xBF", -1},
      {"U+07FF in three bytes", "\xE0\x9F\xBF", -1},
      {"U+FFFF in four bytes", "\xF0\x8F\xBF\xBF", -1},
      {"the first surrogate", "\xED\xA0\x80", -1},
      {"the last surrogate", "\xED\xBF\xBF", -1},
      {"U+110000", "\xF4\x90\x80\x80", -1},
      {"the largest four-byte shape", "\xF7\xBF\xBF\xBF", -1},
      {"four bytes cut after three", "\xF0\x9F\x98", -1},
      {"a stray continuation byte", "\x80", -1},
      {"a byte no UTF-8 has", "\xFF", -1},
  };
  for (const Case& c : cases) {
    const cte::Utf8Char got = cte::Utf8CharAt("x" + c.bytes, 1);
    if (c.code < 0) {
      EXPECT_EQ(got.length, 0u) << c.why;
      continue;
    }
    EXPECT_EQ(got.length, c.bytes.size()) << c.why;
    EXPECT_EQ(static_cast<long>(got.code), c.code) << c.why;
    std::string written = "x";
    cte::AppendUtf8(written, got.code);
    EXPECT_EQ(written, "x" + c.bytes) << c.why;
  }
  // Nor is a character read past the end of its view, at any length.
  for (std::string_view whole : {"\xC3\xA3", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"})
    EXPECT_EQ(cte::Utf8CharAt(whole.substr(0, whole.size() - 1), 0, Utf8Rule::kShape).length, 0u) << whole;
  // The shape alone reads a longer form than needed to its code.
  EXPECT_EQ(cte::Utf8CharAt("\xC1\xBF", 0, Utf8Rule::kShape).code, 0x7Fu);
  // No UTF-8 text holds a surrogate or a code past U+10FFFF: U+FFFD instead.
  for (char32_t none : {char32_t{0xD800}, char32_t{0xDFFF}, char32_t{0x110000}}) {
    std::string written;
    cte::AppendUtf8(written, none);
    EXPECT_EQ(written, "\xEF\xBF\xBD") << static_cast<long>(none);
  }
  // A character's start, from any of its bytes.
  const std::string euro = "a\xE2\x82\xAC";
  EXPECT_EQ(cte::Utf8CharStart(euro, 3), 1u);
  EXPECT_EQ(cte::Utf8CharStart(euro, 1), 1u);
  EXPECT_EQ(cte::Utf8CharStart("\x82\x82", 1), 0u);
}

}  // namespace
