// What "1.Novo CT-e" and the save write, read by the authorities' schema.
#include <gtest/gtest.h>

#include "tests/mirendal/document_fixture.h"
#include "tests/support/schema_check.h"

namespace mirendal::testing {
namespace {

using cte::testing::ExpectedSchemaError;

// What the document is known to lack or hold on purpose; anything else the
// schema finds is a fault.
const std::vector<ExpectedSchemaError> kOnPurpose = {
    // Signing is a separate step: the saved document is unsigned.
    {"/CTe", "Signature"},
    // Date-times are written as the clerk's local time, without the UTC offset
    // the layout's pattern asks for.
    {"/ide/dhEmi", "[facet 'pattern']"},
    {"/ide/dhCont", "[facet 'pattern']"},
    // Every delivery group of the table is written: comData's date is always
    // converted, so the date and the time choices each hold more than one.
    {"/Entrega/comData", "This element is not expected"},
    // Rows of a later layout that the table writes: CRT and infRespTec are
    // not in the 3.00 schemas.
    {"/emit/CRT", "This element is not expected"},
    {"/infCte/infRespTec", "This element is not expected"},
    // The first item of every list is always created, also when its rows are
    // empty: all three kinds of document in infDoc, an empty unit in infNF,
    // a previous document's issuer without its identification, and empty
    // new vehicles, multimodal link and authorized reader.
    {"/infNF/infUnidCarga", "This element is not expected"},
    {"/infDoc/infNFe", "This element is not expected"},
    {"/emiDocAnt/idDocAnt", "This element is not expected"},
    {"/infCTeNorm/veicNovos", "Missing child element"},
    {"/infServVinc/infCTeMultimodal", "Missing child element"},
    {"/infCte/autXML", "Missing child element"},
    // The modal's content lives in its own file; infModal holds only its
    // version.
    {"/infCTeNorm/infModal", "Missing child element"},
};

using MirendalSchemaTest = DocumentHandlersTest;

TEST_F(MirendalSchemaTest, TheSavedSampleCTeWithAmountsTypedTheBrazilianWayPassesTheSchema) {
  Set(19, "vTPrest", QStringLiteral("4.800,00"));
  Set(19, "vRec", QStringLiteral("1.234,56"));
  QTest::mouseClick(form.Button1, Qt::LeftButton);
  ASSERT_EQ(Log(), QStringList({kNewDone}));
  const std::string saved = ReadBytes(SaveAs(QStringLiteral("schema.xml")));
  EXPECT_NE(saved.find("<vTPrest>4800.00</vTPrest>"), std::string::npos) << saved;
  EXPECT_NE(saved.find("<vRec>1234.56</vRec>"), std::string::npos) << saved;

  const auto errors = cte::testing::ValidateAgainstSchema("cte_v3.00.xsd", saved);
  for (const auto& e : errors) {
    EXPECT_FALSE(e.path.ends_with("/vTPrest") || e.path.ends_with("/vRec")) << e.message;
  }
  const auto left = cte::testing::Unexplained(errors, kOnPurpose);
  EXPECT_TRUE(left.empty()) << cte::testing::Describe(left);
}

}  // namespace
}  // namespace mirendal::testing
