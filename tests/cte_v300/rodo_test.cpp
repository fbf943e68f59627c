// The road-modal unit: its root function and the single occ it binds.
#include <gtest/gtest.h>

#include "builders/cte/cteModalRodoviario_v300.h"
#include "tests/cte_v300/shape.h"

namespace cte_v300_test {
namespace {

using cteModalRodoviario_v300::Newrodo;

TEST(CteModalRodoviarioV300, NewrodoSavesAnEmptyRootInTheCteNamespace) {
  EXPECT_EQ(Newrodo().OwnerDocument().SaveToXML(),
            "<?xml version=\"1.0\"?>\n<rodo xmlns=\"http://www.portalfiscal.inf.br/cte\"/>\n");
}

TEST(CteModalRodoviarioV300, MembersBindInSchemaOrder) {
  auto rodo = Newrodo();
  EXPECT_EQ(rodo.Get_RNTRC(), "");  // leaves an empty RNTRC behind
  rodo.Set_RNTRC("12345678");
  auto occ = rodo.Get_Occ();
  occ.Set_Serie("1");
  occ.Set_NOcc("123");
  occ.Set_DEmi("12/05/2017");  // stored as given: the caller formats dates
  auto emi = occ.Get_EmiOcc();
  emi.Set_CNPJ("11222333000181");
  emi.Set_CInt("7");
  emi.Set_IE("111222333444");
  emi.Set_UF("SP");
  emi.Set_Fone("1133334444");
  EXPECT_EQ(Shape(rodo),
            "rodo(RNTRC=12345678 occ(serie=1 nOcc=123 dEmi=12/05/2017 emiOcc(CNPJ=11222333000181 "
            "cInt=7 IE=111222333444 UF=SP fone=1133334444)))");
}

TEST(CteModalRodoviarioV300, OccIsASingleChild) {
  auto rodo = Newrodo();
  rodo.Get_Occ().Set_NOcc("1");
  rodo.Get_Occ().Set_NOcc("2");
  EXPECT_EQ(rodo.Get_Occ().DOMNode(), rodo.Get_Occ().DOMNode());
  EXPECT_EQ(Shape(rodo), "rodo(occ(nOcc=2))");
}

}  // namespace
}  // namespace cte_v300_test
