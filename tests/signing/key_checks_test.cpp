// The key field checks and the integer-text rule, called directly.
#include <gtest/gtest.h>

#include <string>

#include "common/text/allowed_chars.h"
#include "common/text/integer_text.h"
#include "signing/key_checks.h"

namespace {

TEST(IntegerText, Cases) {
  struct Case { const char* text; bool converts; int32_t value; } cases[] = {
      {"0", true, 0}, {"012", true, 12}, {"-5", true, -5}, {"+7", true, 7}, {" 12", true, 12},
      {"   -12", true, -12}, {"$1F", true, 31}, {"x1f", true, 31}, {"X10", true, 16}, {"0x10", true, 16},
      {"0X7fffffff", true, 2147483647}, {"$FFFFFFFF", true, -1}, {"-$10", true, -16},
      {"2147483647", true, 2147483647}, {"-2147483648", true, INT32_MIN},
      {"2147483648", false, 0},   // beyond the signed range
      {"$100000000", false, 0},   // beyond 32 bits
      {"12 ", false, 0},          // nothing may follow, not even a blank
      {"12a", false, 0}, {"", false, 0}, {"-", false, 0}, {"$", false, 0}, {"0x", false, 0},
      {"\t12", false, 0},         // only code 32 counts as a blank
      {"1 2", false, 0}, {"+-1", false, 0}, {"$g", false, 0},
  };
  for (const auto& c : cases) {
    auto v = cte::ParseIntegerText(c.text);
    EXPECT_EQ(v.has_value(), c.converts) << '"' << c.text << '"';
    if (v && c.converts) {
      EXPECT_EQ(*v, c.value) << c.text;
    }
  }
}

TEST(IntegerText, IsIntegerTextTrimsOnlyForBlankness) {
  EXPECT_FALSE(cte::IsIntegerText(""));
  EXPECT_FALSE(cte::IsIntegerText("   "));
  EXPECT_FALSE(cte::IsIntegerText("\t"));
  EXPECT_TRUE(cte::IsIntegerText(" 12"));
  EXPECT_FALSE(cte::IsIntegerText("12 "));  // the untrimmed text must convert
  EXPECT_TRUE(cte::IsIntegerText("$1F"));
}

TEST(KeepAllowedChars, Cases) {
  EXPECT_EQ(cte::KeepAllowedChars("a1-B2", "AB12"), "a1B2");
  EXPECT_EQ(cte::KeepAllowedChars("a1-B2", "ab12"), "12");  // lower case in the set never matches
  EXPECT_EQ(cte::KeepAllowedChars("", "AB"), "");
  EXPECT_EQ(cte::KeepAllowedChars("ção", "ÇAO"), "o");  // accented letters match only themselves
  EXPECT_EQ(cte::KeepAllowedChars("çÇ", "Ç"), "Ç");
  std::string longText(300, '7');
  EXPECT_EQ(cte::KeepAllowedChars(longText, "7"), std::string(255, '7'));
  EXPECT_EQ(cte::KeepAllowedChars(std::string(300, '\xC3'), "7"), "");  // stray bytes are kept apart
}

TEST(KeyChecks, StateCodes) {
  for (const char* ok : {"29", "11", "53", "35"}) EXPECT_TRUE(polvenir::IsValidUFCode(ok)) << ok;
  for (const char* bad : {"19", "34", "9", "", "290", " 29"}) EXPECT_FALSE(polvenir::IsValidUFCode(bad)) << bad;
}

TEST(KeyChecks, FiscalModels) {
  for (const char* ok : {"57", "55", "2B", "09"}) EXPECT_TRUE(polvenir::IsValidFiscalModel(ok)) << ok;
  for (const char* bad : {"67", "2b", "9", " 57", "", "  "}) EXPECT_FALSE(polvenir::IsValidFiscalModel(bad)) << bad;
}

TEST(KeyChecks, YearMonth) {
  for (const char* ok : {"1302", " 912", "9912", "0101", "12 1"}) EXPECT_TRUE(polvenir::IsValidYearMonth(ok)) << ok;
  for (const char* bad : {"0012",     // year 00
                          "1313",     // month 13
                          "1300", "130", "13021", "", "    ", "ab12", "121 "})
    EXPECT_FALSE(polvenir::IsValidYearMonth(bad)) << bad;
}

TEST(KeyChecks, Cnpj) {
  EXPECT_TRUE(polvenir::IsValidCNPJ("33009911002506"));
  EXPECT_TRUE(polvenir::IsValidCNPJ("33.009.911/0025-06"));  // punctuation is dropped
  EXPECT_TRUE(polvenir::IsValidCNPJ("abc"));                 // no digit: fourteen zeros, valid
  EXPECT_FALSE(polvenir::IsValidCNPJ("33009911002507"));
  EXPECT_FALSE(polvenir::IsValidCNPJ("   "));
  EXPECT_FALSE(polvenir::IsValidCNPJ(""));
  EXPECT_TRUE(polvenir::IsValidCNPJ("11222333000181"));
  EXPECT_TRUE(polvenir::IsValidCNPJ("112223330001810000"));  // only the first 14 digits count
}

}  // namespace
