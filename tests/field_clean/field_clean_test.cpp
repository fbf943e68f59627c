// StripAccents, ZeroPadLeft and CleanField over in-memory editor rows: the
// character rules on UTF-8 texts, the order of the cleaning steps, and rows
// found by key without regard to case.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/text/field_clean.h"
#include "common/text/keyed_rows.h"

namespace {

using cte::CleanField;
using cte::MemoryRows;

TEST(StripAccents, MapsTheAccentedLatinLettersOnly) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"Ação, índice, pão", "Acao, indice, pao"},
      {"Ñandú", "Nandu"},
      {"ý å æ ø ß", "ý å æ ø ß"},  // not in the table
      {"áéíóúàèìòùâêîôûäëïöüãõñç", "aeiouaeiouaeiouaeiouaonc"},
      {"ÁÉÍÓÚÀÈÌÒÙÂÊÎÔÛÄËÏÖÜÃÕÑÇ", "AEIOUAEIOUAEIOUAEIOUAONC"},
      {"€ 10 — ok", "€ 10 — ok"},
      {"a\xE7\xC3", "a\xE7\xC3"},  // stray bytes pass through
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(cte::StripAccents(c.in), c.want) << c.in;
}

TEST(ZeroPadLeft, PadsToTheWidthAndNeverCuts) {
  struct Case {
    const char* in;
    uint8_t width;
    const char* want;
  } cases[] = {
      {"1", 3, "001"}, {"12345", 3, "12345"}, {"", 8, "00000000"}, {"7", 1, "7"},
      {"abc", 5, "00abc"}, {"123", 0, ""}, {"ção", 4, "0ção"},  // characters, not bytes
  };
  for (const auto& c : cases) EXPECT_EQ(cte::ZeroPadLeft(c.in, c.width), c.want) << c.in << " " << int(c.width);
}

TEST(CleanField, CleansByTypeAndLength) {
  struct Case {
    const char* value;
    char type;
    int maxLen;
    const char* want;
  } cases[] = {
      {"  Cão: (teste) | ok  ", 'C', -1, "Cao teste  ok"},  // : ( ) | dropped, blanks beside them stay
      {"Über crème ñu", 'C', -1, "Uber crme u"},            // è and ñ are not text characters
      {"abc", 'C', -1, "abc"},                              // lower case is kept
      {"it's\tfine\r\n", 'c', -1, "itsfine"},               // apostrophe and controls dropped
      {"1,50", 'N', -1, "1.50"},                // a comma is the decimal separator
      {"4800,00", 'N', 15, "4800.00"},
      {"4.800,00", 'N', 15, "4800.00"},         // full stops before it group thousands
      {"R$ 1.234.567,89", 'n', 15, "1234567.89"},
      {"1,234,56", 'N', -1, "1234.56"},         // the last comma decides; earlier ones group
      {"4.800,00", 'D', -1, "4800.00"},
      {"4.800", 'N', -1, "4.800"},              // no comma: cleaned as before
      {"4800.00", 'N', 15, "4800.00"},
      {"-12.5", 'N', -1, "12.5"},
      {"R$ 10", 'n', -1, "10"},
      {"2013-01-01", 'N', -1, "20130101"},
      {"2013-01-01", 'D', -1, "20130101"},
      {" 10:30:00 ", 'T', -1, "10:30:00"},  // trimmed only
      {"BAHIA", 'C', 2, "BA"},
      {"BAHIA", 'C', 0, ""},
      {"BAHIA", 'C', -5, ""},
      {"abc def", 'T', 4, "abc"},           // a blank the cut leaves is trimmed
      {"ãbcdé", 'C', 4, "abcd"},            // cut by characters
      {"Rua das Flores, 12 º", 'C', 60, "Rua das Flores, 12"},  // º dropped, then the blank before it
      {"(Centro)", 'C', 60, "Centro"},
      {"12.345.678/0001-95", 'N', 14, "12.345.6780001"},  // filtered, then cut
      {" \t  ", 'T', -1, ""},
  };
  for (const auto& c : cases) {
    MemoryRows rows({{"campo", c.value}});
    bool result = CleanField(rows, "campo", c.type, c.maxLen);
    EXPECT_EQ(rows.Value("campo"), c.want) << c.value << " " << c.type << c.maxLen;
    EXPECT_EQ(result, std::string(c.want) != "") << c.value;
  }
}

TEST(CleanField, LongFieldsAreCutAtTheirMaximumLengthOnly) {
  std::string typed;
  for (int i = 0; i < 200; ++i) typed += "ação ";  // 1,000 characters
  MemoryRows rows({{"xObs", typed}});
  ASSERT_TRUE(CleanField(rows, "xObs", 'C', 2000));
  std::string want;
  for (int i = 0; i < 200; ++i) want += "acao ";
  want.pop_back();  // the trailing blank was trimmed
  EXPECT_EQ(rows.Value("xObs"), want);

  MemoryRows digits({{"n", std::string(300, '7')}});
  CleanField(digits, "n", 'N', 280);
  EXPECT_EQ(digits.Value("n"), std::string(280, '7'));
}

TEST(CleanField, FiltersBeforeCutting) {
  // An access key pasted in groups of four is 54 characters long.
  const std::string key = "3525 0311 2223 3300 0181 5700 1000 0012 3410 2030 4045";
  MemoryRows rows({{"chCTe", key}});
  ASSERT_TRUE(CleanField(rows, "chCTe", 'N', 44));
  EXPECT_EQ(rows.Value("chCTe"), "35250311222333000181570010000012341020304045");

  // Text keeps room for what it keeps: the dropped signs cost nothing.
  MemoryRows text({{"xNome", "(Ação) | Transportes"}});
  ASSERT_TRUE(CleanField(text, "xNome", 'C', 10));
  EXPECT_EQ(text.Value("xNome"), "Acao  Tran");
}

TEST(CleanField, RowsAreFoundWithoutRegardToCaseAndAddedWhenAbsent) {
  MemoryRows rows({{"dhEmi", " 01/02/2013 "}, {"DHEMI", "second"}});
  EXPECT_TRUE(CleanField(rows, "DHEMI", 'T', -1));
  EXPECT_EQ(rows.Rows()[0].second, "01/02/2013");
  EXPECT_EQ(rows.Rows()[1].second, "second");

  EXPECT_FALSE(CleanField(rows, "xNome", 'C', 60));
  ASSERT_EQ(rows.RowCount(), 4);  // the title row counts
  EXPECT_EQ(rows.Key(3), "xNome");
  EXPECT_EQ(rows.Value("XNOME"), "");
}

// An editor that records every write, as a form's editor sees them.
class RecordingRows : public MemoryRows {
 public:
  using MemoryRows::MemoryRows;
  void SetValue(std::string_view key, std::string_view value) override {
    writes.emplace_back(value);
    MemoryRows::SetValue(key, value);
  }
  std::vector<std::string> writes;
};

TEST(CleanField, EachStepWritesItsResultBack) {
  RecordingRows rows({{"x", "  Cão: ok  "}});
  CleanField(rows, "x", 'C', 8);
  EXPECT_EQ(rows.writes, (std::vector<std::string>{"Cão: ok", "Cão ok", "Cao ok", "Cao ok", "Cao ok"}));
}

TEST(KeyedRows, MemoryRowsMatchesAsciiAndLatin1LettersWithoutCase) {
  MemoryRows rows({{"Ação", "1"}, {"cUF", "2"}});
  EXPECT_EQ(rows.Value("AÇÃO"), "1");
  EXPECT_EQ(rows.Value("CUF"), "2");
  EXPECT_EQ(rows.Value("cU"), "");
  EXPECT_EQ(rows.Key(0), "");  // the title row has no key
  EXPECT_EQ(rows.Key(2), "cUF");
  EXPECT_TRUE(cte::SameText("dhEmi", "DHEMI"));
  EXPECT_FALSE(cte::SameText("a", "á"));
  // A letter written in more bytes than UTF-8 allows is no letter.
  EXPECT_FALSE(cte::SameText("\xC1\x81", "a"));
  EXPECT_TRUE(cte::SameText("\xC1\x81", "\xC1\x81"));
}

}  // namespace
