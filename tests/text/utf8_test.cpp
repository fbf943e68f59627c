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

}  // namespace
