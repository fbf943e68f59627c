// What "2. Novo" and the save write, read by the authorities' schema.
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "builders/cteos/form/unit1.h"
#include "platform/gui/log_line.h"
#include "platform/gui/value_list_editor.h"
#include "tests/gui/fake_dialogs.h"
#include "tests/oskatel/test_support.h"
#include "tests/support/schema_check.h"

namespace oskatel {
namespace {

using cte::testing::ExpectedSchemaError;

// What the document is known to lack or hold on purpose; anything else the
// schema finds is a fault.
const std::vector<ExpectedSchemaError> kOnPurpose = {
    // Signing is a separate step: the saved document is unsigned.
    {"/CTeOS", "Signature"},
    // A row of a later layout that the table writes: CRT is not in the 3.00
    // schemas.
    {"/emit/CRT", "This element is not expected"},
    // The modal's content lives in its own file; infModal holds only its
    // version.
    {"/infCTeNorm/infModal", "Missing child element"},
};

class OskatelSchema : public ::testing::Test {
 protected:
  ~OskatelSchema() override {
    CurrentCTeOS = {};
    CurrentRodoOS = {};
    LastOpenedFile.clear();
    LastBuildFailure.clear();
  }

  testing::TemporaryHome home;
  cte::gui::testing::FakeDialogs dialogs;
  QTemporaryDir dir;
  TForm1 form;
};

// The road a person follows: "1. Calcular Id", "2. Novo", "3. Salvar".
TEST_F(OskatelSchema, TheSavedSampleCTeOSWithAmountsTypedTheBrazilianWayPassesTheSchema) {
  form.Editor(12).SetValues(QStringLiteral("VTPrest"), QStringLiteral("4.800,00"));
  form.Editor(12).SetValues(QStringLiteral("VRec"), QStringLiteral("1.234,56"));
  QTest::mouseClick(form.Button2, Qt::LeftButton);
  QTest::mouseClick(form.Button10, Qt::LeftButton);
  ASSERT_FALSE(CurrentCTeOS.IsNull());
  ASSERT_TRUE(LastBuildFailure.isEmpty());
  const QString path = dir.filePath(QStringLiteral("schema-cteOS.xml"));
  dialogs.saveAnswers = {path};
  QTest::mouseClick(form.Button11, Qt::LeftButton);
  const std::string saved = testing::ReadFile(path).toStdString();
  EXPECT_NE(saved.find("<vTPrest>4800.00</vTPrest>"), std::string::npos) << saved;
  EXPECT_NE(saved.find("<vRec>1234.56</vRec>"), std::string::npos) << saved;
  EXPECT_NE(saved.find("<infCte versao=\"3.00\" Id=\"CTe29250311222333000181670010000012341102030402\">"),
            std::string::npos)
      << saved;

  const auto errors = cte::testing::ValidateAgainstSchema("cteOS_v3.00.xsd", saved);
  for (const auto& e : errors) {
    EXPECT_FALSE(e.path.ends_with("/vTPrest") || e.path.ends_with("/vRec")) << e.message;
  }
  const auto left = cte::testing::Unexplained(errors, kOnPurpose);
  EXPECT_TRUE(left.empty()) << cte::testing::Describe(left);
}

}  // namespace
}  // namespace oskatel
