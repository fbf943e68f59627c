// The root, infCte, ide and the small groups of infCte and CTe: element
// names, holders, the autXML list and the root functions.
#include <unistd.h>
#include <cstdio>
#include <fstream>

#include "tests/cte_v300/binding_cases.h"

namespace cte_v300_test {
namespace {

TEST(CteV300Document, IdentificationGroupsBindTheirElements) {
  // Each case gets a fresh empty CT-e because no text is passed to RunCases. Attributes show in
  // square brackets and children in parentheses.
  RunCases({
      {"Id first, then ide as the first child of infCte",
       [](const IXMLTCTe& c) {
         auto inf = c.Get_InfCte();
         inf.Set_Versao("3.00");
         inf.Set_Id("CTe35170512345678000199570010000001231000001236");
         inf.Get_Ide().Set_CUF("35");
         return inf;
       },
       "infCte[versao=3.00 Id=CTe35170512345678000199570010000001231000001236](ide(cUF=35))"},
      {"toma3 and toma4 sit between indIEToma and dhCont; both are written",
       [](const IXMLTCTe& c) {
         auto ide = c.Get_InfCte().Get_Ide();
         ide.Set_IndIEToma("1");
         // Both toma3 and toma4 are written. Setting one does not remove the other, so the two
         // coexist in the output.
         ide.Get_Toma3().Set_Toma("0");
         ide.Get_Toma4().Set_Toma("4");
         ide.Set_DhCont("2017-05-12T10:30:00-03:00");
         ide.Set_XJust("contingencia por falha de comunicacao");
         return ide;
       },
       "ide(indIEToma=1 toma3(toma=0) toma4(toma=4) dhCont=2017-05-12T10:30:00-03:00 "
       "xJust=contingencia por falha de comunicacao)"},
      {"enderToma is a TEndereco, with the country; email follows it",
       [](const IXMLTCTe& c) {
         auto toma4 = c.Get_InfCte().Get_Ide().Get_Toma4();
         toma4.Set_CNPJ("12345678000199");
         // Setting CPF after CNPJ keeps both leaves. They are separate members, not one choice.
         toma4.Set_CPF("12345678909");
         // enderToma is created by the first read and reused by the second, so cPais and xPais end
         // up in one element.
         toma4.Get_EnderToma().Set_CPais("1058");
         toma4.Get_EnderToma().Set_XPais("BRASIL");
         toma4.Set_Email("a@b.com.br");
         return toma4;
       },
       "toma4(CNPJ=12345678000199 CPF=12345678909 enderToma(cPais=1058 xPais=BRASIL) email=a@b.com.br)"},
      {"upper-case names of ide keep their case",
       [](const IXMLTCTe& c) {
         auto ide = c.Get_InfCte().Get_Ide();
         // The setter names are spelled differently from the tags (CDV writes cDV). The expected
         // shape fixes each tag's exact case.
         ide.Set_CFOP("5353");
         ide.Set_UFEnv("SP");
         ide.Set_UFIni("SP");
         ide.Set_UFFim("RJ");
         ide.Set_CDV("6");
         return ide;
       },
       "ide(CFOP=5353 UFEnv=SP UFIni=SP UFFim=RJ cDV=6)"},
  });
}

TEST(CteV300Document, ReadingToma4OfALoadedToma3AppendsItLast) {
  // The loaded ide has toma3 followed by xJust and no toma4.
  IXMLTCTe cte = LoadText(CTeWith("<ide><cUF>35</cUF><toma3><toma>0</toma></toma3><xJust>x</xJust></ide>"));
  auto ide = cte.Get_InfCte().Get_Ide();
  EXPECT_EQ(ide.Get_Toma3().Get_Toma(), "0");
  // Reading toma4/toma on a document without them creates both, so the read gives "".
  EXPECT_EQ(ide.Get_Toma4().Get_Toma(), "");
  // The new toma4 lands at the end of ide, after xJust, and holds an empty toma leaf created by
  // the read.
  EXPECT_EQ(Shape(ide), "ide(cUF=35 toma3(toma=0) xJust=x toma4(toma))");
}

TEST(CteV300Document, AutXMLIsAListOfInfCte) {
  IXMLTCTe cte = cte_v300::NewCTe();
  auto inf = cte.Get_InfCte();
  inf.Set_Versao("3.00");
  // Getting the list adds no element, so the count starts at 0.
  cte_v300::IXMLAutXMLList list = inf.Get_AutXML();
  EXPECT_EQ(list.Get_Count(), 0);
  list.Add().Set_CPF("12345678909");
  list.Add().Set_CNPJ("12345678000199");
  // infRespTec is created after the two autXML items, and that order is kept in the output.
  inf.Get_InfRespTec().Set_CNPJ("11222333000181");
  EXPECT_EQ(list.Get_Count(), 2);
  EXPECT_EQ(list.Get_Item(1).Get_CNPJ(), "12345678000199");
  // Index 2 equals the count of 2, so it is out of range.
  EXPECT_EQ(ErrorOf([&] { list.Get_Item(2); }), "List index out of bounds (2)");
  // An item added after infRespTec lands after it: order is that of first access.
  list.Add().Set_CNPJ("99888777000166");
  EXPECT_EQ(Shape(inf),
            "infCte[versao=3.00](autXML(CPF=12345678909) autXML(CNPJ=12345678000199) "
            "infRespTec(CNPJ=11222333000181) autXML(CNPJ=99888777000166))");
}

// Loaded autXML items are read in document order, and reading them must not change the document.
TEST(CteV300Document, LoadedAutXMLItemsCountInDocumentOrderAndReadingAddsNothing) {
  const std::string body =
      "<ide><cUF>35</cUF></ide><autXML><CNPJ>1</CNPJ></autXML><autXML><CPF>2</CPF></autXML>"
      "<autXML><CNPJ>3</CNPJ></autXML>";
  IXMLTCTe cte = LoadText(CTeWith(body));
  auto inf = cte.Get_InfCte();
  // This shape is taken before any list access, so the last check can prove that the reads added
  // nothing.
  const std::string before = Shape(inf);
  auto list = inf.Get_AutXML();
  ASSERT_EQ(list.Get_Count(), 3);
  // Two separate list objects give the same DOM node for item 0. Items are views over the existing
  // element, not new elements.
  EXPECT_EQ(list.Get_Item(0).DOMNode(), inf.Get_AutXML().Get_Item(0).DOMNode());
  EXPECT_EQ(Shape(list.Get_Item(2)), "autXML(CNPJ=3)");
  EXPECT_EQ(Shape(inf), before);
}

TEST(CteV300Document, SmallGroupsKeepTheirSpelling) {
  RunCases({
      {"infCteComp holds chCTe",
       [](const IXMLTCTe& c) {
         // The second Get_InfCteComp finds the element the first call created, so the shape shows
         // a single infCteComp.
         c.Get_InfCte().Get_InfCteComp().Set_ChCTe("35170512345678000199570010000001001000001005");
         return c.Get_InfCte().Get_InfCteComp();
       },
       "infCteComp(chCTe=35170512345678000199570010000001001000001005)"},
      {"infCteAnu holds chCte, lower-case e, and dEmi",
       [](const IXMLTCTe& c) {
         auto anu = c.Get_InfCte().Get_InfCteAnu();
         anu.Set_ChCte("35170512345678000199570010000001001000001005");
         anu.Set_DEmi("2017-05-10");
         return anu;
       },
       "infCteAnu(chCte=35170512345678000199570010000001001000001005 dEmi=2017-05-10)"},
      {"autXML takes CPF then CNPJ, both written",
       [](const IXMLTCTe& c) {
         // Add returns a fresh autXML item. Setting CPF and then CNPJ keeps both leaves in that
         // order.
         auto item = c.Get_InfCte().Get_AutXML().Add();
         item.Set_CPF("12345678909");
         item.Set_CNPJ("12345678000199");
         return item;
       },
       "autXML(CPF=12345678909 CNPJ=12345678000199)"},
      {"infRespTec is TRespTec with its six leaves",
       [](const IXMLTCTe& c) {
         auto r = c.Get_InfCte().Get_InfRespTec();
         r.Set_CNPJ("11222333000181");
         r.Set_XContato("Fulano");
         r.Set_Email("f@s.com.br");
         r.Set_Fone("1133334444");
         r.Set_IdCSRT("001");
         r.Set_HashCSRT("aGFzaA==");
         return r;
       },
       "infRespTec(CNPJ=11222333000181 xContato=Fulano email=f@s.com.br fone=1133334444 "
       "idCSRT=001 hashCSRT=aGFzaA==)"},
      {"infSolicNFF holds xSolic",
       [](const IXMLTCTe& c) {
         c.Get_InfCte().Get_InfSolicNFF().Set_XSolic("pedido");
         // infCte is returned rather than the group, to show that infSolicNFF is created as a
         // child of infCte.
         return c.Get_InfCte();
       },
       "infCte(infSolicNFF(xSolic=pedido))"},
      {"infCTeSupl is the root's child after infCte",
       [](const IXMLTCTe& c) {
         c.Get_InfCte().Set_Versao("3.00");
         // infCTeSupl belongs to the root, not to infCte. Because infCte is created first, the
         // shape shows it after infCte under CTe.
         c.Get_InfCTeSupl().Set_QrCodCTe("https://qr?chCTe=1&tpAmb=2");
         return c;
       },
       "CTe(infCte[versao=3.00] infCTeSupl(qrCodCTe=https://qr?chCTe=1&tpAmb=2))"},
  });
}

TEST(CteV300Document, ReadingChCteOfAnInfCteAnuWithChCTeAddsTheLowerCaseOne) {
  // The loaded infCteAnu holds chCTe, upper-case E, which the lower-case member must not match.
  IXMLTCTe cte = LoadText(CTeWith("<infCteAnu><chCTe>1</chCTe><dEmi>2017-05-10</dEmi></infCteAnu>"));
  auto anu = cte.Get_InfCte().Get_InfCteAnu();
  // No chCte exists, so the read creates an empty one and returns "".
  EXPECT_EQ(anu.Get_ChCte(), "");
  // The new chCte is appended after dEmi, and the loaded chCTe stays where it was.
  EXPECT_EQ(Shape(anu), "infCteAnu(chCTe=1 dEmi=2017-05-10 chCte)");
}

// LoadCTe reads a file: these cases write one each.
class CteV300LoadCTe : public ::testing::Test {
 protected:
  std::string Write(const std::string& text) {
    // The ofstream is a temporary, so it is closed, and the text written out, before Write returns
    // the path.
    std::ofstream(path_, std::ios::binary) << text;
    return path_;
  }
  // The file is removed after each test. A file that was never written only makes remove fail, and
  // that result is ignored.
  void TearDown() override { std::remove(path_.c_str()); }
  // The process id in the name keeps test processes running at the same time from sharing one file
  // under the temp directory.
  std::string path_ = ::testing::TempDir() + std::to_string(getpid()) + "_" + "cte_v300_load.xml";
};

TEST_F(CteV300LoadCTe, BindsOnlyCTeInTheCteNamespace) {
  const std::string ns = xmlb::kCteNamespace;
  // A root binds only when its name is CTe and its namespace is kCteNamespace. A prefix is fine,
  // while a missing namespace, another name or another namespace gives "Interface not supported".
  struct Root {
    const char* what;
    std::string xml;
    const char* error;  // "" when it binds
  } roots[] = {
      {"default namespace", "<CTe xmlns=\"" + ns + "\"><infCte Id=\"CTe1\"/></CTe>", ""},
      {"prefixed namespace", "<c:CTe xmlns:c=\"" + ns + "\"><c:infCte Id=\"CTe1\"/></c:CTe>", ""},
      // no namespace at all
      {"CTe without namespace", "<CTe><infCte Id=\"CTe1\"/></CTe>", "Interface not supported"},
      // a CT-e OS is another document type
      {"CTeOS root", "<CTeOS xmlns=\"" + ns + "\"><infCte Id=\"CTe1\"/></CTeOS>", "Interface not supported"},
      // the right name, a wrong namespace
      {"other namespace", "<CTe xmlns=\"http://example.com/x\"/>", "Interface not supported"},
  };
  for (const Root& r : roots) {
    SCOPED_TRACE(r.what);
    // Every case overwrites the same file before it loads it.
    Write(r.xml);
    std::string error;
    try {
      // When the root binds, the Id read must be CTe1 and error stays "". When it throws, the
      // message is captured and compared with the case's expected error.
      EXPECT_EQ(cte_v300::LoadCTe(path_).Get_InfCte().Get_Id(), "CTe1");
    } catch (const xmlb::EXMLDocError& e) {
      error = e.what();
    }
    EXPECT_EQ(error, r.error);
  }
}

TEST_F(CteV300LoadCTe, MissingOrMalformedFileThrows) {
  // A path that does not exist throws EXMLDocError.
  EXPECT_THROW(cte_v300::LoadCTe(path_ + ".absent"), xmlb::EXMLDocError);
  // An unclosed infCte and CTe make malformed XML, which must also throw EXMLDocError.
  Write("<CTe xmlns=\"http://www.portalfiscal.inf.br/cte\"><infCte>");
  EXPECT_THROW(cte_v300::LoadCTe(path_), xmlb::EXMLDocError);
}

TEST(CteV300Document, NewCTeSavesAnEmptyRootInTheCteNamespace) {
  // A new CT-e saves as the XML declaration and an empty CTe root with the CT-e namespace as its
  // default, each followed by a newline.
  EXPECT_EQ(cte_v300::NewCTe().OwnerDocument().SaveToXML(),
            "<?xml version=\"1.0\"?>\n<CTe xmlns=\"http://www.portalfiscal.inf.br/cte\"/>\n");
}

}  // namespace
}  // namespace cte_v300_test
