/*
 * Checks how the CT-e access key is built, comparing the form's result against a modulo-11 check
 * digit computed here on its own. ReadKeyRequest is tested on in-memory rows for padding and for
 * the year and month it takes. The key button is tested on a full form: key, Id and cDV on
 * success, the error box on a refused CNPJ, and an issue date that does not parse. The fixture
 * clears the global current document afterwards.
 */
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "builders/cte/form/key_request.h"
#include "common/text/field_clean.h"
#include "builders/cte/form/unit1.h"
#include "platform/gui/locale_dates.h"
#include "platform/gui/value_list_editor.h"
#include "tests/gui/fake_dialogs.h"

namespace mirendal {
namespace {

// Brazilian Portuguese, so dates are read day first, as in "05/03/2014".
const QLocale kBR(QLocale::Portuguese, QLocale::Brazil);

// The modulo-11 check digit, computed here apart from Polvenir.
char Mod11(const std::string& digits) {
  // Weights run 2 to 9 from the rightmost digit and then start again at 2. For "123": 3·2 + 2·3 +
  // 1·4 = 16, 16 % 11 = 5, 11 − 5 = 6. A remainder of 0 or 1 gives 0.
  int sum = 0, weight = 2;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    sum += (*it - '0') * weight;
    weight = weight == 9 ? 2 : weight + 1;
  }
  const int r = sum % 11;
  return static_cast<char>('0' + (r < 2 ? 0 : 11 - r));
}

// Series is padded to 3 characters, nCT to 9 and cCT to 8, and longer values pass whole; an empty
// tpEmis becomes "0". AAMM is the two-digit year then the month, so "05/03/2014" gives "1403" and
// the one-digit "1/1/2001" gives "0101". No field is cleaned: blanks, letters, and cUF and CNPJ go
// through as typed.
TEST(ReadKeyRequest, PadsTheKeyFieldsAndTakesYearAndMonth) {
  struct Case {
    const char *serie, *nCT, *tpEmis, *cCT, *dhEmi;
    const char *wantSerie, *wantNCT, *wantTpEmis, *wantCCT, *wantAAMM;
  } cases[] = {
      {"7", "123", "1", "42", "05/03/2014 10:00", "007", "000000123", "1", "00000042", "1403"},
      // an nCT of ten digits passes whole
      {"1", "1234567890", "1", "12345678", "31/12/2025", "001", "1234567890", "1", "12345678", "2512"},
      {"", "", "", "", "01/01/2000", "000", "000000000", "0", "00000000", "0001"},
      {" 7", "12a", "x", "123456789", "1/1/2001", "0 7", "00000012a", "x", "123456789", "0101"},  // nothing cleaned
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nCT);
    // In-memory rows keyed like the editor rows; cUF keeps its leading blank to show that it is
    // not trimmed.
    cte::MemoryRows ide({{"cUF", " 35"}, {"mod", "57"}, {"serie", c.serie}, {"nCT", c.nCT}, {"dhEmi", c.dhEmi},
                         {"tpEmis", c.tpEmis}, {"cCT", c.cCT}});
    cte::MemoryRows issuer({{"CNPJ", "11.222"}});
    const KeyRequest r = ReadKeyRequest(ide, issuer, kBR);
    EXPECT_EQ(r.serie, c.wantSerie);
    EXPECT_EQ(r.nCT, c.wantNCT);
    EXPECT_EQ(r.tpEmis, c.wantTpEmis);
    EXPECT_EQ(r.cCT, c.wantCCT);
    EXPECT_EQ(r.AAMM, c.wantAAMM);
    EXPECT_EQ(r.cUF, " 35");
    EXPECT_EQ(r.mod, "57");
    EXPECT_EQ(r.CNPJ, "11.222");
  }
}

class KeyButtonTest : public ::testing::Test {
 protected:
  ~KeyButtonTest() override { CurrentCTe = {}; }
  // Ide reads a row of editor 1; Id reads the Id row of editor 8.
  QString Ide(const char* key) { return form.Editor(1).Values(QString::fromUtf8(key)); }
  QString Id() { return form.Editor(8).Values(QStringLiteral("Id")); }

  cte::gui::testing::FakeDialogs dialogs;
  TForm1 form;
};

// Only four rows are set; cUF, CNPJ, mod and tpEmis come from the form's preset rows.
TEST_F(KeyButtonTest, GivesTheKeyIdAndCheckDigit) {
  form.Editor(1).SetValues(QStringLiteral("serie"), QStringLiteral("7"));
  form.Editor(1).SetValues(QStringLiteral("nCT"), QStringLiteral("123"));
  form.Editor(1).SetValues(QStringLiteral("cCT"), QStringLiteral("42"));
  form.Editor(1).SetValues(QStringLiteral("dhEmi"), QStringLiteral("05/03/2014 10:00:00"));
  QTest::mouseClick(form.Button7, Qt::LeftButton);
  ASSERT_TRUE(dialogs.messages.empty()) << dialogs.messages[0].text.toStdString();
  // 2 + 4 + 14 + 2 + 3 + 9 + 1 + 8 = 43 digits; the check digit makes 44, and "CTe" in front makes
  // the 47-character Id.
  const std::string body = "35" "1403" "11222333000181" "57" "007" "000000123" "1" "00000042";
  const std::string key = body + Mod11(body);
  EXPECT_EQ(form.Edit1->text().toStdString(), key);
  EXPECT_EQ(form.Edit2->text().toStdString(), std::string(1, key.back()));
  EXPECT_EQ(Id().toStdString(), "CTe" + key);
  EXPECT_EQ(Id().size(), 47);
  EXPECT_EQ(Ide("cDV").toStdString(), std::string(1, key.back()));
}

TEST_F(KeyButtonTest, RandomCodeThenKeyGivesFortyFourDigits) {
  for (int i = 0; i < 5; ++i) {
    QTest::mouseClick(form.Button6, Qt::LeftButton);
    QTest::mouseClick(form.Button7, Qt::LeftButton);
    const std::string key = form.Edit1->text().toStdString();
    ASSERT_EQ(key.size(), 44u) << key;
    EXPECT_EQ(key.find_first_not_of("0123456789"), std::string::npos);
    EXPECT_EQ(key.back(), Mod11(key.substr(0, 43)));
    // The 8 key digits from index 35 (2+4+14+2+3+9+1) are the random cCT padded to 8.
    EXPECT_EQ(key.substr(35, 8), cte::ZeroPadLeft(Ide("cCT").toStdString(), 8));
  }
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(KeyButtonTest, ARefusedKeyShowsWhyAndKeepsIdAndCheckDigit) {
  // This CNPJ fails its own check digits, so the key routine refuses it; the error text goes into
  // an error box and into Edit1, and Id, cDV and Edit2 stay as they were.
  form.Editor(7).SetValues(QStringLiteral("CNPJ"), QStringLiteral("11222333000180"));  // wrong check digits
  const QString id = Id(), dv = Ide("cDV");
  form.Edit2->setText(QStringLiteral("9"));
  QTest::mouseClick(form.Button7, Qt::LeftButton);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].kind, cte::gui::MsgKind::Error);
  EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("-6  ERRO: CNPJ Inválido!"));
  EXPECT_EQ(form.Edit1->text(), QStringLiteral("-6  ERRO: CNPJ Inválido!"));
  EXPECT_EQ(Id(), id);
  EXPECT_EQ(Ide("cDV"), dv);
  EXPECT_EQ(form.Edit2->text(), QStringLiteral("9"));
}

TEST_F(KeyButtonTest, AnIssueDateThatIsNoDateChangesNothing) {
  // Both an empty value and an ISO-style date fail to parse with the Brazilian locale. The key is
  // given in capitals and still reaches the dhEmi row, as the quoted text in the message shows.
  for (const char* bad : {"", "2025-03-10T09:30:00"}) {
    dialogs.messages.clear();
    form.Editor(1).SetValues(QStringLiteral("DHEMI"), QString::fromUtf8(bad));
    form.Edit1->setText(QStringLiteral("antes"));
    const QString id = Id();
    QTest::mouseClick(form.Button7, Qt::LeftButton);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("'%1' is not a valid date and time.").arg(bad));
    EXPECT_EQ(form.Edit1->text(), QStringLiteral("antes"));
    EXPECT_EQ(Id(), id);
  }
}

}  // namespace
}  // namespace mirendal
