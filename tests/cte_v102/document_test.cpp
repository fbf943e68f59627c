// cte_v102: root functions, infCte, ide with its takers, compl.
#include <unistd.h>
#include <gtest/gtest.h>
#include <libxml/parser.h>

#include <cstdio>
#include <fstream>

#include "tests/cte_v102/binding_check.h"

namespace {

using namespace cte_v102;
using v102test::ErrorOf;
using v102test::Saved;
using v102test::TextAt;
using v102test::WithInfCte;

// Kept as a std::string so that the cases can join it to string literals with "+".
const std::string kNs = TargetNamespace;

// A file in the test's temporary folder, removed when the test ends.
class TempFile {
 public:
  // The name joins the process id and the current test's name, so separate test processes and
  // separate tests use different files. Within one test, the loops create each file only after the
  // previous case's file has been removed.
  explicit TempFile(const std::string& text)
      : path_(testing::TempDir() + std::to_string(getpid()) + "_" + "cte_v102_" + testing::UnitTest::GetInstance()->current_test_info()->name() +
              ".xml") {
    // Binary mode writes the text byte for byte; the temporary stream is flushed and closed at the
    // end of the statement.
    std::ofstream(path_, std::ios::binary) << text;
  }
  // Runs at the end of each loop iteration too, since each TempFile lives for one case only.
  ~TempFile() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Both spellings name the same namespace URI, which is what binding matches on; the prefix itself
// plays no part.
TEST(CteV102Root, LoadBindsCTeInTheCteNamespaceWithOrWithoutPrefix) {
  struct Case {
    const char* why;
    std::string xml;
  };
  const Case cases[] = {
      {"default namespace", "<CTe xmlns=\"" + kNs + "\"><infCte versao=\"1.04\"/></CTe>"},
      {"prefixed root and child", "<c:CTe xmlns:c=\"" + kNs + "\"><c:infCte versao=\"1.04\"/></c:CTe>"},
  };
  for (const Case& c : cases) {
    TempFile file(c.xml);
    TXMLTCTe root = LoadCTe(file.path());
    EXPECT_EQ(root.LocalName(), "CTe") << c.why;
    EXPECT_EQ(root.Get_InfCte().Get_Versao(), "1.04") << c.why;
    EXPECT_EQ(root.OwnerDocument().FileName(), file.path()) << c.why;
  }
}

TEST(CteV102Root, LoadRefusesAnyOtherRootWithInterfaceNotSupported) {
  struct Case {
    const char* why;
    std::string xml;
  };
  // Each case is refused on its root: no namespace or another one, a prefix declared but not used
  // by the root, a name differing only in case, or another root of the same namespace, including
  // cteProc wrapping a CTe.
  const Case cases[] = {
      {"no namespace", "<CTe><infCte/></CTe>"},
      {"another namespace", "<CTe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infCte/></CTe>"},
      {"the namespace under a prefix the root does not use",
       "<CTe xmlns:c=\"" + kNs + "\"><infCte/></CTe>"},
      {"same letters, another case", "<cte xmlns=\"" + kNs + "\"/>"},
      {"same letters, another case", "<CTE xmlns=\"" + kNs + "\"/>"},
      {"an authorised CT-e as distributed: CTe inside cteProc",
       "<cteProc xmlns=\"" + kNs + "\" versao=\"1.04\"><CTe><infCte/></CTe><protCTe/></cteProc>"},
      {"another document of the namespace", "<consSitCTe xmlns=\"" + kNs + "\"/>"},
  };
  for (const Case& c : cases) {
    TempFile file(c.xml);
    // Every refusal gives the same message whatever the reason; the reason text only labels the
    // failure report.
    EXPECT_EQ(ErrorOf([&] { LoadCTe(file.path()); }), "Interface not supported") << c.why;
  }
}

TEST(CteV102Root, LoadPassesParserErrorsOn) {
  // A file that does not exist makes the load throw xmlb::EXMLDocError.
  EXPECT_THROW(LoadCTe(testing::TempDir() + "cte_v102_no_such_file.xml"), xmlb::EXMLDocError);
  // infCte is opened but never closed, so the text is not well-formed.
  TempFile broken("<CTe xmlns=\"" + kNs + "\"><infCte></CTe>");
  std::string error = ErrorOf([&] { LoadCTe(broken.path()); });
  // Checks only that the message mentions "Line", leaving the rest of the parser's wording free.
  EXPECT_NE(error.find("Line"), std::string::npos) << error;
}

TEST(CteV102Root, NewGivesAnEmptyCTeDeclaringTheNamespaceAsDefault) {
  std::string saved = Saved(NewCTe());
  // Parsed with libxml2 directly, so what is checked is the serialised text and not the binding's
  // view of it.
  xmlDocPtr doc = xmlReadMemory(saved.data(), static_cast<int>(saved.size()), nullptr, nullptr, XML_PARSE_NONET);
  ASSERT_NE(doc, nullptr) << saved;
  EXPECT_STREQ(reinterpret_cast<const char*>(doc->version), "1.0");
  xmlNodePtr root = xmlDocGetRootElement(doc);
  EXPECT_STREQ(reinterpret_cast<const char*>(root->name), "CTe");
  // nsDef lists the namespaces declared on the root: here exactly one, with no prefix, so it is
  // the default namespace.
  ASSERT_NE(root->nsDef, nullptr);
  EXPECT_EQ(root->nsDef->prefix, nullptr);
  EXPECT_EQ(reinterpret_cast<const char*>(root->nsDef->href), kNs);
  EXPECT_EQ(root->nsDef->next, nullptr);
  // No attributes and no children: an empty CTe, without even an infCte.
  EXPECT_EQ(root->properties, nullptr);
  EXPECT_EQ(root->children, nullptr);
  xmlFreeDoc(doc);
}

// Each getter appends its absent element at first access, so elements nest in the order of the
// calls: infCte with its versao, then ide, forPag, and toma03 with toma.
TEST(CteV102Root, NewDocumentFilledThroughGettersNestsInFirstAccessOrder) {
  TXMLTCTe cte = NewCTe();
  cte.Get_InfCte().Set_Versao("1.04");
  cte.Get_InfCte().Get_Ide().Set_ForPag("0");
  cte.Get_InfCte().Get_Ide().Get_Toma03().Set_Toma("3");
  // Starting the substring at "<CTe" drops the XML declaration, leaving the tree and the
  // serialiser's closing newline.
  EXPECT_EQ(Saved(cte).substr(Saved(cte).find("<CTe")),
            "<CTe xmlns=\"" + kNs +
                "\"><infCte versao=\"1.04\"><ide><forPag>0</forPag><toma03><toma>3</toma></toma03></ide>"
                "</infCte></CTe>\n");
}

// Signature is matched like any other member: by its name and the CT-e namespace.
TEST(CteV102Root, SignatureIsReadInTheCteNamespaceOnly) {
  // As the builders of this system write it: in the document's namespace.
  TXMLTCTe own = v102test::Bind(
      "<CTe xmlns=\"" + kNs + "\"><infCte versao=\"1.04\"/><Signature><SignatureValue>c2ln</SignatureValue>"
      "<KeyInfo><X509Data><X509Certificate>Y2VydA==</X509Certificate></X509Data></KeyInfo></Signature></CTe>");
  TXMLSignatureType signature = own.Get_Signature();
  EXPECT_EQ(signature.Get_SignatureValue().NodeText(), "c2ln");
  EXPECT_EQ(signature.Get_KeyInfo().Get_X509Data().Get_X509Certificate(), "Y2VydA==");

  // As a signer following the W3C standard writes it: another namespace, so
  // the getter appends an empty Signature of its own after it.
  TXMLTCTe w3c = v102test::Bind("<CTe xmlns=\"" + kNs +
                                "\"><infCte versao=\"1.04\"/><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">"
                                "<SignatureValue>c2ln</SignatureValue></Signature></CTe>");
  // Reads empty even though a Signature with a SignatureValue stands in the file.
  EXPECT_EQ(w3c.Get_Signature().Get_SignatureValue().NodeText(), "");
  std::string saved = Saved(w3c);
  // The appended Signature carries no xmlns of its own, so it inherits the root's default
  // namespace; it follows the other Signature as the last child of CTe.
  EXPECT_NE(saved.find("</Signature><Signature><SignatureValue></SignatureValue></Signature></CTe>"),
            std::string::npos)
      << saved;
}

// Each call walks from the root, so an absent holder is appended by the first helper that reaches
// it.
auto ide(const TXMLTCTe& r) { return r.Get_InfCte().Get_Ide(); }
auto toma4(const TXMLTCTe& r) { return ide(r).Get_Toma4(); }
auto enderToma(const TXMLTCTe& r) { return toma4(r).Get_EnderToma(); }
auto compl_(const TXMLTCTe& r) { return r.Get_InfCte().Get_Compl(); }
auto fluxo(const TXMLTCTe& r) { return compl_(r).Get_Fluxo(); }
auto entrega(const TXMLTCTe& r) { return compl_(r).Get_Entrega(); }

// One document holds every row, so toma03 and toma4, and all the Entrega groups, stand side by
// side; each getter must pick its own holder.
TEST(CteV102Document, EveryMemberBindsItsElementInItsHolder) {
  // The pass[1] row makes the planter add an empty pass first, and the attribute rows such as
  // ObsCont/@xCampo are set on their holder rather than planted as child elements.
  v102test::ExpectLeavesAtTheirPaths({
      LEAF_CASE("infCte/@versao", r.Get_InfCte(), Versao),
      LEAF_CASE("infCte/@Id", r.Get_InfCte(), Id),
      LEAF_CASE("infCte/ide/cUF", ide(r), CUF),
      LEAF_CASE("infCte/ide/cCT", ide(r), CCT),
      LEAF_CASE("infCte/ide/CFOP", ide(r), CFOP),
      LEAF_CASE("infCte/ide/natOp", ide(r), NatOp),
      LEAF_CASE("infCte/ide/forPag", ide(r), ForPag),
      LEAF_CASE("infCte/ide/mod", ide(r), Mod),
      LEAF_CASE("infCte/ide/serie", ide(r), Serie),
      LEAF_CASE("infCte/ide/nCT", ide(r), NCT),
      LEAF_CASE("infCte/ide/dhEmi", ide(r), DhEmi),
      LEAF_CASE("infCte/ide/tpImp", ide(r), TpImp),
      LEAF_CASE("infCte/ide/tpEmis", ide(r), TpEmis),
      LEAF_CASE("infCte/ide/cDV", ide(r), CDV),
      LEAF_CASE("infCte/ide/tpAmb", ide(r), TpAmb),
      LEAF_CASE("infCte/ide/tpCTe", ide(r), TpCTe),
      LEAF_CASE("infCte/ide/procEmi", ide(r), ProcEmi),
      LEAF_CASE("infCte/ide/verProc", ide(r), VerProc),
      LEAF_CASE("infCte/ide/refCTE", ide(r), RefCTE),
      LEAF_CASE("infCte/ide/cMunEmi", ide(r), CMunEmi),
      LEAF_CASE("infCte/ide/xMunEmi", ide(r), XMunEmi),
      LEAF_CASE("infCte/ide/UFEmi", ide(r), UFEmi),
      LEAF_CASE("infCte/ide/modal", ide(r), Modal),
      LEAF_CASE("infCte/ide/tpServ", ide(r), TpServ),
      LEAF_CASE("infCte/ide/cMunIni", ide(r), CMunIni),
      LEAF_CASE("infCte/ide/xMunIni", ide(r), XMunIni),
      LEAF_CASE("infCte/ide/UFIni", ide(r), UFIni),
      LEAF_CASE("infCte/ide/cMunFim", ide(r), CMunFim),
      LEAF_CASE("infCte/ide/xMunFim", ide(r), XMunFim),
      LEAF_CASE("infCte/ide/UFFim", ide(r), UFFim),
      LEAF_CASE("infCte/ide/retira", ide(r), Retira),
      LEAF_CASE("infCte/ide/xDetRetira", ide(r), XDetRetira),
      // Both taker groups at once, each with its own values.
      LEAF_CASE("infCte/ide/toma03/toma", ide(r).Get_Toma03(), Toma),
      LEAF_CASE("infCte/ide/toma4/toma", toma4(r), Toma),
      LEAF_CASE("infCte/ide/toma4/CNPJ", toma4(r), CNPJ),
      LEAF_CASE("infCte/ide/toma4/CPF", toma4(r), CPF),
      LEAF_CASE("infCte/ide/toma4/IE", toma4(r), IE),
      LEAF_CASE("infCte/ide/toma4/xNome", toma4(r), XNome),
      LEAF_CASE("infCte/ide/toma4/xFant", toma4(r), XFant),
      LEAF_CASE("infCte/ide/toma4/fone", toma4(r), Fone),
      LEAF_CASE("infCte/ide/toma4/enderToma/xLgr", enderToma(r), XLgr),
      LEAF_CASE("infCte/ide/toma4/enderToma/nro", enderToma(r), Nro),
      LEAF_CASE("infCte/ide/toma4/enderToma/xCpl", enderToma(r), XCpl),
      LEAF_CASE("infCte/ide/toma4/enderToma/xBairro", enderToma(r), XBairro),
      LEAF_CASE("infCte/ide/toma4/enderToma/cMun", enderToma(r), CMun),
      LEAF_CASE("infCte/ide/toma4/enderToma/xMun", enderToma(r), XMun),
      LEAF_CASE("infCte/ide/toma4/enderToma/CEP", enderToma(r), CEP),
      LEAF_CASE("infCte/ide/toma4/enderToma/UF", enderToma(r), UF),
      LEAF_CASE("infCte/ide/toma4/enderToma/cPais", enderToma(r), CPais),
      LEAF_CASE("infCte/ide/toma4/enderToma/xPais", enderToma(r), XPais),
      LEAF_CASE("infCte/compl/xCaracAd", compl_(r), XCaracAd),
      LEAF_CASE("infCte/compl/xCaracSer", compl_(r), XCaracSer),
      LEAF_CASE("infCte/compl/xEmi", compl_(r), XEmi),
      LEAF_CASE("infCte/compl/fluxo/xOrig", fluxo(r), XOrig),
      LEAF_CASE("infCte/compl/fluxo/pass[1]/xPass", fluxo(r).Get_Pass().Get_Item(1), XPass),
      LEAF_CASE("infCte/compl/fluxo/xDest", fluxo(r), XDest),
      LEAF_CASE("infCte/compl/fluxo/xRota", fluxo(r), XRota),
      LEAF_CASE("infCte/compl/Entrega/semData/tpPer", entrega(r).Get_SemData(), TpPer),
      LEAF_CASE("infCte/compl/Entrega/comData/tpPer", entrega(r).Get_ComData(), TpPer),
      LEAF_CASE("infCte/compl/Entrega/comData/dProg", entrega(r).Get_ComData(), DProg),
      LEAF_CASE("infCte/compl/Entrega/noPeriodo/tpPer", entrega(r).Get_NoPeriodo(), TpPer),
      LEAF_CASE("infCte/compl/Entrega/noPeriodo/dIni", entrega(r).Get_NoPeriodo(), DIni),
      LEAF_CASE("infCte/compl/Entrega/noPeriodo/dFim", entrega(r).Get_NoPeriodo(), DFim),
      LEAF_CASE("infCte/compl/Entrega/semHora/tpHor", entrega(r).Get_SemHora(), TpHor),
      LEAF_CASE("infCte/compl/Entrega/comHora/tpHor", entrega(r).Get_ComHora(), TpHor),
      LEAF_CASE("infCte/compl/Entrega/comHora/hProg", entrega(r).Get_ComHora(), HProg),
      LEAF_CASE("infCte/compl/Entrega/noInter/tphor", entrega(r).Get_NoInter(), Tphor),
      LEAF_CASE("infCte/compl/Entrega/noInter/hIni", entrega(r).Get_NoInter(), HIni),
      LEAF_CASE("infCte/compl/Entrega/noInter/hFim", entrega(r).Get_NoInter(), HFim),
      LEAF_CASE("infCte/compl/origCalc", compl_(r), OrigCalc),
      LEAF_CASE("infCte/compl/destCalc", compl_(r), DestCalc),
      LEAF_CASE("infCte/compl/xObs", compl_(r), XObs),
      LEAF_CASE("infCte/compl/ObsCont/@xCampo", compl_(r).Get_ObsCont(), XCampo),
      LEAF_CASE("infCte/compl/ObsCont/xTexto", compl_(r).Get_ObsCont(), XTexto),
      LEAF_CASE("infCte/compl/ObsFisco/@xCampo", compl_(r).Get_ObsFisco(), XCampo),
      LEAF_CASE("infCte/compl/ObsFisco/xTexto", compl_(r).Get_ObsFisco(), XTexto),
  });
}

// There are five observations, three ObsCont and two ObsFisco; each getter returns the first of
// its name, so the reads give "a" with "1" and "f" with "9".
TEST(CteV102Document, RepeatedObservationsOnlyTheFirstIsReachable) {
  TXMLTCTe cte = WithInfCte(
      "<compl><ObsCont xCampo=\"a\"><xTexto>1</xTexto></ObsCont><ObsCont xCampo=\"b\"><xTexto>2</xTexto></ObsCont>"
      "<ObsCont xCampo=\"c\"><xTexto>3</xTexto></ObsCont>"
      "<ObsFisco xCampo=\"f\"><xTexto>9</xTexto></ObsFisco><ObsFisco xCampo=\"g\"><xTexto>8</xTexto></ObsFisco>"
      "</compl>");
  TXMLCompl group = compl_(cte);
  EXPECT_EQ(group.Get_ObsCont().Get_XCampo(), "a");
  EXPECT_EQ(group.Get_ObsCont().Get_XTexto(), "1");
  EXPECT_EQ(group.Get_ObsFisco().Get_XCampo(), "f");
  EXPECT_EQ(group.Get_ObsFisco().Get_XTexto(), "9");
}

// A name that differs from the member's only in case is another element: the
// getter leaves it alone and adds the member's own, empty.
TEST(CteV102Document, TimeLeafIsTphorInNoInterAndTpHorElsewhere) {
  struct Case {
    const char* inner;
    std::string (*read)(const TXMLTCTe&);
    const char* added;
  };
  // The first case's file holds tpHor where noInter's member is tphor; the next two hold tphor
  // where tpHor is read; the last holds refCte where refCTE is read.
  const Case cases[] = {
      {"<compl><Entrega><noInter><tpHor>4</tpHor></noInter></Entrega></compl>",
       [](const TXMLTCTe& r) { return entrega(r).Get_NoInter().Get_Tphor(); },
       "infCte/compl/Entrega/noInter/tphor"},
      {"<compl><Entrega><semHora><tphor>1</tphor></semHora></Entrega></compl>",
       [](const TXMLTCTe& r) { return entrega(r).Get_SemHora().Get_TpHor(); },
       "infCte/compl/Entrega/semHora/tpHor"},
      {"<compl><Entrega><comHora><tphor>2</tphor></comHora></Entrega></compl>",
       [](const TXMLTCTe& r) { return entrega(r).Get_ComHora().Get_TpHor(); },
       "infCte/compl/Entrega/comHora/tpHor"},
      {"<ide><refCte>x</refCte></ide>", [](const TXMLTCTe& r) { return ide(r).Get_RefCTE(); },
       "infCte/ide/refCTE"},
  };
  for (const Case& c : cases) {
    TXMLTCTe cte = WithInfCte(c.inner);
    EXPECT_EQ(c.read(cte), "") << c.added;
    // TextAt returns "" and not nullopt, so the member's own element now exists, empty, at the
    // path given as added.
    EXPECT_EQ(TextAt(Saved(cte), c.added), "") << c.added;
  }
}

TEST(CteV102Document, ReadingAnAbsentTakerAddsItEmptyAtTheEndOfIde) {
  TXMLTCTe cte = WithInfCte("<ide><cUF>35</cUF><toma4><toma>4</toma></toma4></ide>");
  EXPECT_EQ(ide(cte).Get_Toma03().Get_Toma(), "");
  EXPECT_EQ(ide(cte).Get_Toma4().Get_Toma(), "4");
  std::string saved = Saved(cte);
  // The appended toma03 follows toma4 as the last child of ide, after every element already there.
  EXPECT_NE(saved.find("<ide><cUF>35</cUF><toma4><toma>4</toma></toma4><toma03><toma></toma></toma03></ide>"),
            std::string::npos)
      << saved;
}

TEST(CteV102Document, PassListCountsItsItemsAndRefusesOthers) {
  TXMLTCTe cte = WithInfCte(
      "<compl><fluxo><xOrig>A</xOrig><pass><xPass>B</xPass></pass><pass><xPass>C</xPass></pass>"
      "<xDest>D</xDest></fluxo></compl>");
  TXMLPassList pass = fluxo(cte).Get_Pass();
  ASSERT_EQ(pass.Get_Count(), 2);
  EXPECT_EQ(pass.Get_Item(0).Get_XPass(), "B");
  EXPECT_EQ(pass.Get_Item(1).Get_XPass(), "C");
  // Taken before the refused read, to show that a throwing Get_Item leaves the document unchanged.
  std::string before = Saved(cte);
  EXPECT_EQ(ErrorOf([&] { pass.Get_Item(2); }), "List index out of bounds (2)");
  EXPECT_EQ(Saved(cte), before);

  TXMLTCTe empty = WithInfCte("<compl><fluxo><xOrig>A</xOrig></fluxo></compl>");
  EXPECT_EQ(fluxo(empty).Get_Pass().Get_Count(), 0);
  // An empty list refuses index 0 as well.
  EXPECT_EQ(ErrorOf([&] { fluxo(empty).Get_Pass().Get_Item(0); }), "List index out of bounds (0)");

  // Add appends a new pass; the fresh Get_Pass calls below see it, with a count of 1 and item 0
  // reading "E".
  TXMLPass added = fluxo(empty).Get_Pass().Add();
  added.Set_XPass("E");
  EXPECT_EQ(fluxo(empty).Get_Pass().Get_Count(), 1);
  EXPECT_EQ(fluxo(empty).Get_Pass().Get_Item(0).Get_XPass(), "E");
}

TEST(CteV102Document, SettersAddAbsentAttributesAndElements) {
  TXMLTCTe cte = WithInfCte("<ide><cUF>35</cUF></ide>");
  // Set_Id adds the absent Id attribute beside versao, and Set_ForPag below adds forPag inside
  // ide.
  cte.Get_InfCte().Set_Id("CTe35");
  ide(cte).Set_ForPag("1");
  std::string saved = Saved(cte);
  EXPECT_EQ(TextAt(saved, "infCte/@Id"), "CTe35");
  // versao, written by WithInfCte, and cUF, from the inner text, both survive the setters.
  EXPECT_EQ(TextAt(saved, "infCte/@versao"), "1.04");
  EXPECT_EQ(TextAt(saved, "infCte/ide/forPag"), "1");
  EXPECT_EQ(TextAt(saved, "infCte/ide/cUF"), "35");
}

}  // namespace
