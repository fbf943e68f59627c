// The helpers both query tools share: the proposed file name (kept to one
// name whatever the row holds), the status message of a code text, and the
// declared encoding of a saved request.
#include <gtest/gtest.h>

#include "queries/consSitCTe_v300.h"
#include "queries/query_documents.h"

namespace {

TEST(SuggestedFileNameTest, KeepsTheValueToOneFileName) {
  struct Case {
    const char* value;
    const char* want;
  };
  const Case cases[] = {
      {"351000012345678", "351000012345678-ped-rec.xml"},
      {"0", "0-ped-rec.xml"},
      {"", "-ped-rec.xml"},
      {"../../.bashrc", ".._.._.bashrc-ped-rec.xml"},  // separators could leave the folder
      {"/etc/cron.d/x", "_etc_cron.d_x-ped-rec.xml"},
      {"a\\b", "a_b-ped-rec.xml"},
      {"1\n2\t3", "1_2_3-ped-rec.xml"},                // control characters in a name
      {"..", "-ped-rec.xml"},                          // dots alone name a folder
      {"3.00", "3.00-ped-rec.xml"},
  };
  for (const Case& c : cases) EXPECT_EQ(queries::SuggestedFileName(c.value, "-ped-rec.xml"), c.want) << c.value;
}

TEST(StatusMessageOfTest, IntegerTextsGiveTheirMessage) {
  struct Case {
    const char* code;
    const char* want;  // nullptr: no integer, the caller's failure box
  };
  const Case cases[] = {
      {"100", "Autorizado o uso do CT-e"},
      {"104", "Lote processado"},
      {" 105", "Lote em processamento"},
      {"0", "Erro: Retorno DESCONHECIDO"},
      {"-100", "Erro: Retorno DESCONHECIDO"},
      {"$64", "Autorizado o uso do CT-e"},  // hexadecimal, as the integer-text rule reads it
      {"", nullptr},
      {"abc", nullptr},
      {"100 ", nullptr},
      {"1.5", nullptr},
      {"99999999999", nullptr},  // beyond 32 bits
  };
  for (const Case& c : cases) {
    const std::optional<std::string> got = queries::StatusMessageOf(c.code);
    if (c.want == nullptr) {
      EXPECT_FALSE(got.has_value()) << c.code;
    } else {
      ASSERT_TRUE(got.has_value()) << c.code;
      EXPECT_EQ(*got, c.want) << c.code;
    }
  }
}

TEST(SetDocumentEncodingTest, TheDeclarationNamesIt) {
  auto doc = consSitCTe_v300::NewconsSitCTe();
  doc.OwnerDocument().SetEncoding("UTF-8");
  doc.Set_XServ("situação");
  EXPECT_EQ(doc.OwnerDocument().SaveToXML(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<consSitCTe xmlns=\"http://www.portalfiscal.inf.br/cte\"><xServ>situação</xServ></consSitCTe>\n");
}

}  // namespace
