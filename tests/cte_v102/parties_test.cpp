// cte_v102: the issuer and the parties, with the sender's documents.
#include <gtest/gtest.h>

#include "tests/cte_v102/binding_check.h"

namespace {

using namespace cte_v102;
using v102test::ErrorOf;
using v102test::Saved;
using v102test::TextAt;
using v102test::WithInfCte;

// Tests the bindings of the issuer and the four parties of a CT-e, with the sender's invoices and
// other documents. Each helper walks from a loaded TXMLTCTe to one party, its address group or a
// sender list record, and the first test uses them to tie each member to its element path. The
// later tests load fragments with WithInfCte and check several behaviours. The sender's three
// document lists each count only their own exact tag, in document order. Reading an absent party
// or list gives an empty value and leaves the saved list text unchanged. Lookalike placements of
// an element are not read as the member.
auto emit(const TXMLTCTe& r) { return r.Get_InfCte().Get_Emit(); }
auto enderEmit(const TXMLTCTe& r) { return emit(r).Get_EnderEmit(); }
auto rem(const TXMLTCTe& r) { return r.Get_InfCte().Get_Rem(); }
auto enderReme(const TXMLTCTe& r) { return rem(r).Get_EnderReme(); }
// Get_Item(1) picks the second invoice, because indices are zero-based (the tests below read the
// first with Get_Item(0)); it matches infNF[1] in the LEAF_CASE paths.
auto infNF(const TXMLTCTe& r) { return rem(r).Get_InfNF().Get_Item(1); }
// locRet is reached through an invoice record, so each invoice has its own pick-up place rather
// than one for the whole sender.
auto locRet(const TXMLTCTe& r) { return infNF(r).Get_LocRet(); }
auto infNFe(const TXMLTCTe& r) { return rem(r).Get_InfNFe().Get_Item(1); }
auto infOutros(const TXMLTCTe& r) { return rem(r).Get_InfOutros().Get_Item(1); }
auto exped(const TXMLTCTe& r) { return r.Get_InfCte().Get_Exped(); }
auto enderExped(const TXMLTCTe& r) { return exped(r).Get_EnderExped(); }
auto receb(const TXMLTCTe& r) { return r.Get_InfCte().Get_Receb(); }
auto enderReceb(const TXMLTCTe& r) { return receb(r).Get_EnderReceb(); }
auto dest(const TXMLTCTe& r) { return r.Get_InfCte().Get_Dest(); }
auto enderDest(const TXMLTCTe& r) { return dest(r).Get_EnderDest(); }
// locEnt hangs directly off dest, beside enderDest, not inside the address.
auto locEnt(const TXMLTCTe& r) { return dest(r).Get_LocEnt(); }

// The same field name recurs in several parties (CNPJ, xNome, UF and more). Each case ties it to
// one holder, so a member read from the wrong party fails only that case.
TEST(CteV102Parties, EveryMemberBindsItsElementInItsHolder) {
  v102test::ExpectLeavesAtTheirPaths({
      LEAF_CASE("infCte/emit/CNPJ", emit(r), CNPJ),
      LEAF_CASE("infCte/emit/IE", emit(r), IE),
      LEAF_CASE("infCte/emit/xNome", emit(r), XNome),
      LEAF_CASE("infCte/emit/xFant", emit(r), XFant),
      LEAF_CASE("infCte/emit/enderEmit/xLgr", enderEmit(r), XLgr),
      LEAF_CASE("infCte/emit/enderEmit/nro", enderEmit(r), Nro),
      LEAF_CASE("infCte/emit/enderEmit/xCpl", enderEmit(r), XCpl),
      LEAF_CASE("infCte/emit/enderEmit/xBairro", enderEmit(r), XBairro),
      LEAF_CASE("infCte/emit/enderEmit/cMun", enderEmit(r), CMun),
      LEAF_CASE("infCte/emit/enderEmit/xMun", enderEmit(r), XMun),
      LEAF_CASE("infCte/emit/enderEmit/CEP", enderEmit(r), CEP),
      LEAF_CASE("infCte/emit/enderEmit/UF", enderEmit(r), UF),
      LEAF_CASE("infCte/emit/enderEmit/cPais", enderEmit(r), CPais),
      LEAF_CASE("infCte/emit/enderEmit/xPais", enderEmit(r), XPais),
      LEAF_CASE("infCte/emit/enderEmit/fone", enderEmit(r), Fone),

      LEAF_CASE("infCte/rem/CNPJ", rem(r), CNPJ),
      LEAF_CASE("infCte/rem/CPF", rem(r), CPF),
      LEAF_CASE("infCte/rem/IE", rem(r), IE),
      LEAF_CASE("infCte/rem/xNome", rem(r), XNome),
      LEAF_CASE("infCte/rem/xFant", rem(r), XFant),
      LEAF_CASE("infCte/rem/fone", rem(r), Fone),
      LEAF_CASE("infCte/rem/enderReme/xLgr", enderReme(r), XLgr),
      LEAF_CASE("infCte/rem/enderReme/nro", enderReme(r), Nro),
      LEAF_CASE("infCte/rem/enderReme/xCpl", enderReme(r), XCpl),
      LEAF_CASE("infCte/rem/enderReme/xBairro", enderReme(r), XBairro),
      LEAF_CASE("infCte/rem/enderReme/cMun", enderReme(r), CMun),
      LEAF_CASE("infCte/rem/enderReme/xMun", enderReme(r), XMun),
      LEAF_CASE("infCte/rem/enderReme/CEP", enderReme(r), CEP),
      LEAF_CASE("infCte/rem/enderReme/UF", enderReme(r), UF),
      LEAF_CASE("infCte/rem/enderReme/cPais", enderReme(r), CPais),
      LEAF_CASE("infCte/rem/enderReme/xPais", enderReme(r), XPais),
      LEAF_CASE("infCte/rem/infNF[1]/nRoma", infNF(r), NRoma),
      LEAF_CASE("infCte/rem/infNF[1]/nPed", infNF(r), NPed),
      LEAF_CASE("infCte/rem/infNF[1]/serie", infNF(r), Serie),
      LEAF_CASE("infCte/rem/infNF[1]/nDoc", infNF(r), NDoc),
      LEAF_CASE("infCte/rem/infNF[1]/dEmi", infNF(r), DEmi),
      LEAF_CASE("infCte/rem/infNF[1]/vBC", infNF(r), VBC),
      LEAF_CASE("infCte/rem/infNF[1]/vICMS", infNF(r), VICMS),
      LEAF_CASE("infCte/rem/infNF[1]/vBCST", infNF(r), VBCST),
      LEAF_CASE("infCte/rem/infNF[1]/vST", infNF(r), VST),
      LEAF_CASE("infCte/rem/infNF[1]/vProd", infNF(r), VProd),
      LEAF_CASE("infCte/rem/infNF[1]/vNF", infNF(r), VNF),
      LEAF_CASE("infCte/rem/infNF[1]/nCFOP", infNF(r), NCFOP),
      LEAF_CASE("infCte/rem/infNF[1]/nPeso", infNF(r), NPeso),
      LEAF_CASE("infCte/rem/infNF[1]/PIN", infNF(r), PIN),
      LEAF_CASE("infCte/rem/infNF[1]/locRet/CNPJ", locRet(r), CNPJ),
      LEAF_CASE("infCte/rem/infNF[1]/locRet/CPF", locRet(r), CPF),
      LEAF_CASE("infCte/rem/infNF[1]/locRet/xNome", locRet(r), XNome),
      LEAF_CASE("infCte/rem/infNF[1]/locRet/xLgr", locRet(r), XLgr),
      LEAF_CASE("infCte/rem/infNF[1]/locRet/nro", locRet(r), Nro),
      LEAF_CASE("infCte/rem/infNF[1]/locRet/xCpl", locRet(r), XCpl),
      LEAF_CASE("infCte/rem/infNF[1]/locRet/xBairro", locRet(r), XBairro),
      LEAF_CASE("infCte/rem/infNF[1]/locRet/cMun", locRet(r), CMun),
      LEAF_CASE("infCte/rem/infNF[1]/locRet/xMun", locRet(r), XMun),
      LEAF_CASE("infCte/rem/infNF[1]/locRet/UF", locRet(r), UF),
      LEAF_CASE("infCte/rem/infNFe[1]/chave", infNFe(r), Chave),
      LEAF_CASE("infCte/rem/infNFe[1]/PIN", infNFe(r), PIN),
      LEAF_CASE("infCte/rem/infOutros[1]/tpDoc", infOutros(r), TpDoc),
      LEAF_CASE("infCte/rem/infOutros[1]/descOutros", infOutros(r), DescOutros),
      LEAF_CASE("infCte/rem/infOutros[1]/nDoc", infOutros(r), NDoc),
      LEAF_CASE("infCte/rem/infOutros[1]/dEmi", infOutros(r), DEmi),
      LEAF_CASE("infCte/rem/infOutros[1]/vDocFisc", infOutros(r), VDocFisc),

      LEAF_CASE("infCte/exped/CNPJ", exped(r), CNPJ),
      LEAF_CASE("infCte/exped/CPF", exped(r), CPF),
      LEAF_CASE("infCte/exped/IE", exped(r), IE),
      LEAF_CASE("infCte/exped/xNome", exped(r), XNome),
      LEAF_CASE("infCte/exped/fone", exped(r), Fone),
      LEAF_CASE("infCte/exped/enderExped/xLgr", enderExped(r), XLgr),
      LEAF_CASE("infCte/exped/enderExped/nro", enderExped(r), Nro),
      LEAF_CASE("infCte/exped/enderExped/xCpl", enderExped(r), XCpl),
      LEAF_CASE("infCte/exped/enderExped/xBairro", enderExped(r), XBairro),
      LEAF_CASE("infCte/exped/enderExped/cMun", enderExped(r), CMun),
      LEAF_CASE("infCte/exped/enderExped/xMun", enderExped(r), XMun),
      LEAF_CASE("infCte/exped/enderExped/CEP", enderExped(r), CEP),
      LEAF_CASE("infCte/exped/enderExped/UF", enderExped(r), UF),
      LEAF_CASE("infCte/exped/enderExped/cPais", enderExped(r), CPais),
      LEAF_CASE("infCte/exped/enderExped/xPais", enderExped(r), XPais),

      LEAF_CASE("infCte/receb/CNPJ", receb(r), CNPJ),
      LEAF_CASE("infCte/receb/CPF", receb(r), CPF),
      LEAF_CASE("infCte/receb/IE", receb(r), IE),
      LEAF_CASE("infCte/receb/xNome", receb(r), XNome),
      LEAF_CASE("infCte/receb/fone", receb(r), Fone),
      LEAF_CASE("infCte/receb/enderReceb/xLgr", enderReceb(r), XLgr),
      LEAF_CASE("infCte/receb/enderReceb/nro", enderReceb(r), Nro),
      LEAF_CASE("infCte/receb/enderReceb/xCpl", enderReceb(r), XCpl),
      LEAF_CASE("infCte/receb/enderReceb/xBairro", enderReceb(r), XBairro),
      LEAF_CASE("infCte/receb/enderReceb/cMun", enderReceb(r), CMun),
      LEAF_CASE("infCte/receb/enderReceb/xMun", enderReceb(r), XMun),
      LEAF_CASE("infCte/receb/enderReceb/CEP", enderReceb(r), CEP),
      LEAF_CASE("infCte/receb/enderReceb/UF", enderReceb(r), UF),
      LEAF_CASE("infCte/receb/enderReceb/cPais", enderReceb(r), CPais),
      LEAF_CASE("infCte/receb/enderReceb/xPais", enderReceb(r), XPais),

      LEAF_CASE("infCte/dest/CNPJ", dest(r), CNPJ),
      LEAF_CASE("infCte/dest/CPF", dest(r), CPF),
      LEAF_CASE("infCte/dest/IE", dest(r), IE),
      LEAF_CASE("infCte/dest/xNome", dest(r), XNome),
      LEAF_CASE("infCte/dest/fone", dest(r), Fone),
      LEAF_CASE("infCte/dest/ISUF", dest(r), ISUF),
      LEAF_CASE("infCte/dest/enderDest/xLgr", enderDest(r), XLgr),
      LEAF_CASE("infCte/dest/enderDest/nro", enderDest(r), Nro),
      LEAF_CASE("infCte/dest/enderDest/xCpl", enderDest(r), XCpl),
      LEAF_CASE("infCte/dest/enderDest/xBairro", enderDest(r), XBairro),
      LEAF_CASE("infCte/dest/enderDest/cMun", enderDest(r), CMun),
      LEAF_CASE("infCte/dest/enderDest/xMun", enderDest(r), XMun),
      LEAF_CASE("infCte/dest/enderDest/CEP", enderDest(r), CEP),
      LEAF_CASE("infCte/dest/enderDest/UF", enderDest(r), UF),
      LEAF_CASE("infCte/dest/enderDest/cPais", enderDest(r), CPais),
      LEAF_CASE("infCte/dest/enderDest/xPais", enderDest(r), XPais),
      LEAF_CASE("infCte/dest/locEnt/CNPJ", locEnt(r), CNPJ),
      LEAF_CASE("infCte/dest/locEnt/CPF", locEnt(r), CPF),
      LEAF_CASE("infCte/dest/locEnt/xNome", locEnt(r), XNome),
      LEAF_CASE("infCte/dest/locEnt/xLgr", locEnt(r), XLgr),
      LEAF_CASE("infCte/dest/locEnt/nro", locEnt(r), Nro),
      LEAF_CASE("infCte/dest/locEnt/xCpl", locEnt(r), XCpl),
      LEAF_CASE("infCte/dest/locEnt/xBairro", locEnt(r), XBairro),
      LEAF_CASE("infCte/dest/locEnt/cMun", locEnt(r), CMun),
      LEAF_CASE("infCte/dest/locEnt/xMun", locEnt(r), XMun),
      LEAF_CASE("infCte/dest/locEnt/UF", locEnt(r), UF),
  });
}

// The sender holds three record lists mixed in one sequence, and each must see only its own tag.
TEST(CteV102Parties, SenderListsCountOnlyTheirOwnTagInDocumentOrder) {
  // The order is infOutros o1, infNF n1, infOutros o2, infNFe e1, infNF n2, infOutros o3, then an
  // InfNF with a capital I.
  TXMLTCTe cte = WithInfCte(
      "<rem><CNPJ>1</CNPJ><infOutros><nDoc>o1</nDoc></infOutros><infNF><nDoc>n1</nDoc></infNF>"
      "<infOutros><nDoc>o2</nDoc></infOutros><infNFe><chave>e1</chave></infNFe><infNF><nDoc>n2</nDoc></infNF>"
      "<infOutros><nDoc>o3</nDoc></infOutros><InfNF><nDoc>case</nDoc></InfNF></rem>");
  TXMLRem sender = rem(cte);
  // Two, because InfNF differs in case and is not counted as infNF.
  ASSERT_EQ(sender.Get_InfNF().Get_Count(), 2);
  ASSERT_EQ(sender.Get_InfNFe().Get_Count(), 1);
  ASSERT_EQ(sender.Get_InfOutros().Get_Count(), 3);
  // Indexes follow document order within each list: infNF 1 is n2, infNFe 0 is e1 and infOutros 2
  // is o3, whatever records lie between them.
  EXPECT_EQ(sender.Get_InfNF().Get_Item(1).Get_NDoc(), "n2");
  EXPECT_EQ(sender.Get_InfNFe().Get_Item(0).Get_Chave(), "e1");
  EXPECT_EQ(sender.Get_InfOutros().Get_Item(2).Get_NDoc(), "o3");
}

// A sender holding only a CPF is used to check absent members, absent lists and a whole absent
// party.
TEST(CteV102Parties, AbsentPartiesAndListsReadEmpty) {
  TXMLTCTe cte = WithInfCte("<rem><CPF>123</CPF></rem>");
  // CNPJ and CPF are separate members, so the missing CNPJ reads empty while CPF reads "123".
  EXPECT_EQ(rem(cte).Get_CNPJ(), "");
  EXPECT_EQ(rem(cte).Get_CPF(), "123");
  // The snapshot comes after the two member reads, so the check below covers only the list
  // accesses.
  std::string before = Saved(cte);
  EXPECT_EQ(rem(cte).Get_InfNF().Get_Count(), 0);
  // Indexing the empty infNF list throws with the requested index, 0, in the message.
  EXPECT_EQ(ErrorOf([&] { rem(cte).Get_InfNF().Get_Item(0); }), "List index out of bounds (0)");
  EXPECT_EQ(Saved(cte), before) << "a list neither creates nor is created by reading it";

  // receb is absent entirely, yet reading down to its address gives an empty string instead of
  // failing.
  EXPECT_EQ(receb(cte).Get_EnderReceb().Get_XMun(), "");
  // Afterwards the saved text holds no value at the receb address path.
  EXPECT_EQ(TextAt(Saved(cte), "infCte/receb/enderReceb/xMun"), "");
}

// Lookalike names of other layouts are other elements to this unit.
TEST(CteV102Parties, LookalikeNamesAreNotMembers) {
  // Pairs a fragment with the reader that would return "X" if the misplaced element were taken as
  // the member.
  struct Case {
    const char* inner;
    std::string (*read)(const TXMLTCTe&);
  };
  const Case cases[] = {
      // The sender's address is enderReme, with a final e.
      {"<rem><enderRem><xMun>X</xMun></enderRem></rem>",
       [](const TXMLTCTe& r) { return enderReme(r).Get_XMun(); }},
      // The issuer's phone lives in enderEmit, not in emit.
      {"<emit><fone>X</fone><enderEmit/></emit>", [](const TXMLTCTe& r) { return enderEmit(r).Get_Fone(); }},
      // The place of pick-up belongs to each invoice, not to rem.
      {"<rem><locRet><xMun>X</xMun></locRet><infNF/></rem>",
       [](const TXMLTCTe& r) { return rem(r).Get_InfNF().Get_Item(0).Get_LocRet().Get_XMun(); }},
  };
  // Every fragment puts "X" only in a misplaced or misspelled element, so each reader must return
  // an empty string; the fragment is streamed into the failure message.
  for (const Case& c : cases) EXPECT_EQ(c.read(WithInfCte(c.inner)), "") << c.inner;
}

}  // namespace
