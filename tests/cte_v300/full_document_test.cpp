// A whole CT-e 3.00: the sample built by chaining setters saves to the bytes
// of a fixture written in the schema's element order, and an authorised file
// of the same document loads and reads back through the classes.
#include <unistd.h>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tests/cte_v300/binding_cases.h"
#include "tests/cte_v300/sample_cte.h"

namespace cte_v300_test {
namespace {

// This is the fixture directory from the build. File names are appended to it directly, so it must
// end with a path separator.
const std::string kFixtures = CTE_V300_FIXTURES;

std::string ReadFile(const std::string& path) {
  // Binary mode keeps line endings as written, so the byte comparison below sees the file exactly.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  // Streaming rdbuf copies the whole file into the string in one step.
  s << in.rdbuf();
  return s.str();
}

TEST(CteV300FullDocument, BuiltSampleSavesToTheFixtureBytes) {
  IXMLTCTe cte = cte_v300::NewCTe();
  FillSampleCTe(cte);
  const std::string path = ::testing::TempDir() + std::to_string(getpid()) + "_" + "cte_v300_built.xml";
  // The built document is saved through the library's file writer, not as a string, so the fixture
  // check covers what SaveToFile produces.
  cte.OwnerDocument().SaveToFile(path);
  const std::string saved = ReadFile(path);
  // The temporary file is removed before the comparison, so a failing check does not leave it
  // behind.
  std::remove(path.c_str());
  // The comparison is exact, so element order, whitespace and the declaration must all match the
  // fixture.
  EXPECT_EQ(saved, ReadFile(kFixtures + "cte_v300_built.xml"));
}

TEST(CteV300FullDocument, AuthorisedFileHoldsTheSameDocumentAsTheBuiltOne) {
  IXMLTCTe built = cte_v300::NewCTe();
  FillSampleCTe(built);
  IXMLTCTe loaded = cte_v300::LoadCTe(kFixtures + "cte_v300_signed.xml");
  // Only the infCte and infCTeSupl subtrees are compared, so nothing else the signed file holds
  // under the root takes part.
  EXPECT_EQ(Shape(loaded.Get_InfCte()), Shape(built.Get_InfCte()));
  EXPECT_EQ(Shape(loaded.Get_InfCTeSupl()), Shape(built.Get_InfCTeSupl()));
}

TEST(CteV300FullDocument, AuthorisedFileReadsBack) {
  IXMLTCTe cte = cte_v300::LoadCTe(kFixtures + "cte_v300_signed.xml");
  // This snapshot is taken before any read, so the check after the table can prove that the reads
  // changed nothing.
  const std::string before = cte.OwnerDocument().SaveToXML();
  auto inf = cte.Get_InfCte();
  auto norm = inf.Get_InfCTeNorm();
  struct Read {
    const char* what;
    // Each reader captures inf, norm and cte by reference and runs only inside the loop, while
    // they are still alive.
    std::function<std::string()> read;
    const char* want;
  } reads[] = {
      {"infCte/@Id", [&] { return inf.Get_Id(); }, "CTe35170511222333000181570010000001231000012344"},
      {"infCte/@versao", [&] { return inf.Get_Versao(); }, "3.00"},
      {"ide/cDV", [&] { return inf.Get_Ide().Get_CDV(); }, "4"},
      {"ide/dhEmi", [&] { return inf.Get_Ide().Get_DhEmi(); }, "2017-05-12T10:30:00-03:00"},
      {"ide/toma3/toma", [&] { return inf.Get_Ide().Get_Toma3().Get_Toma(); }, "0"},
      {"compl/fluxo/pass[0]/xPass", [&] { return inf.Get_Compl().Get_Fluxo().Get_Pass().Get_Item(0).Get_XPass(); }, "VCP"},
      {"compl/Entrega/comHora/hProg", [&] { return inf.Get_Compl().Get_Entrega().Get_ComHora().Get_HProg(); }, "10:00:00"},
      {"compl/xObs, entities decoded", [&] { return inf.Get_Compl().Get_XObs(); }, "CARGA FRAGIL & SECA, NAO EMPILHAR <3 CAIXAS>"},
      {"compl/ObsCont/@xCampo", [&] { return inf.Get_Compl().Get_ObsCont().Get_XCampo(); }, "PEDIDO"},
      {"compl/ObsFisco/xTexto", [&] { return inf.Get_Compl().Get_ObsFisco().Get_XTexto(); }, "NORMAL"},
      {"emit/enderEmit/fone", [&] { return inf.Get_Emit().Get_EnderEmit().Get_Fone(); }, "1133334444"},
      {"rem/enderReme/xMun", [&] { return inf.Get_Rem().Get_EnderReme().Get_XMun(); }, "GUARULHOS"},
      {"rem/email", [&] { return inf.Get_Rem().Get_Email(); }, "expedicao@eletro.com.br"},
      {"dest/CPF", [&] { return inf.Get_Dest().Get_CPF(); }, "12345678909"},
      {"dest/enderDest/CEP", [&] { return inf.Get_Dest().Get_EnderDest().Get_CEP(); }, "22220000"},
      {"vPrest/Comp[1]/xNome", [&] { return inf.Get_VPrest().Get_Comp().Get_Item(1).Get_XNome(); }, "PEDAGIO"},
      {"imp/ICMS/ICMS00/vICMS", [&] { return inf.Get_Imp().Get_ICMS().Get_ICMS00().Get_VICMS(); }, "144.00"},
      {"imp/vTotTrib", [&] { return inf.Get_Imp().Get_VTotTrib(); }, "200.00"},
      {"infCarga/infQ[1]/tpMed", [&] { return norm.Get_InfCarga().Get_InfQ().Get_Item(1).Get_TpMed(); }, "CAIXAS"},
      {"infCarga/vCargaAverb", [&] { return norm.Get_InfCarga().Get_VCargaAverb(); }, "15000.00"},
      {"infNFe[0]/chave", [&] { return norm.Get_InfDoc().Get_InfNFe().Get_Item(0).Get_Chave(); },
       "35170511444777000161550010000004561000045676"},
      {"infNFe[0]/infUnidTransp[0]/infUnidCarga[0]/lacUnidCarga[0]/nLacre",
       [&] {
         // Each list in the chain is read at index 0, its first item, down four levels to the
         // first seal of the first cargo unit.
         return norm.Get_InfDoc().Get_InfNFe().Get_Item(0).Get_InfUnidTransp().Get_Item(0)
             .Get_InfUnidCarga().Get_Item(0).Get_LacUnidCarga().Get_Item(0).Get_NLacre();
       },
       "L002"},
      {"infModal/@versaoModal", [&] { return norm.Get_InfModal().Get_VersaoModal(); }, "3.00"},
      {"infModal/rodo/occ/emiOcc/UF",
       [&] {
         // infModal is not typed to a modal here. The rodo child found by name is wrapped in the
         // road modal's own binding class before its occ is read.
         return cteModalRodoviario_v300::TXMLRodo(norm.Get_InfModal().ChildByName("rodo"))
             .Get_Occ().Get_EmiOcc().Get_UF();
       },
       "SP"},
      {"cobr/fat/vLiq", [&] { return norm.Get_Cobr().Get_Fat().Get_VLiq(); }, "1200.00"},
      {"cobr/dup[0]/dVenc", [&] { return norm.Get_Cobr().Get_Dup().Get_Item(0).Get_DVenc(); }, "2017-06-12"},
      {"autXML[1]/CPF", [&] { return inf.Get_AutXML().Get_Item(1).Get_CPF(); }, "12345678909"},
      {"infRespTec/xContato", [&] { return inf.Get_InfRespTec().Get_XContato(); }, "SUPORTE TECNICO"},
      {"infCTeSupl/qrCodCTe", [&] { return cte.Get_InfCTeSupl().Get_QrCodCTe(); },
       "https://homologacao.nfe.fazenda.sp.gov.br/CTeConsulta/qrCode?"
       "chCTe=35170511222333000181570010000001231000012344&tpAmb=2"},
  };
  for (const Read& r : reads) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(r.read(), r.want);
  }
  // Every member read was present, so reading left the document as it was.
  EXPECT_EQ(cte.OwnerDocument().SaveToXML(), before);
  // A group the file lacks is added, empty, when read.
  EXPECT_EQ(norm.Get_Cobr().Get_Dup().Get_Count(), 1);
  // The file has no infGlobalizado, so reading xObs appends an empty infGlobalizado holding an
  // empty xObs.
  EXPECT_EQ(norm.Get_InfGlobalizado().Get_XObs(), "");
  const std::string shape = Shape(norm);
  // The last 22 characters are " infGlobalizado(xObs))". The final parenthesis closes norm, which
  // shows the added group landed as the last child of infCTeNorm.
  EXPECT_EQ(shape.substr(shape.size() - 22), " infGlobalizado(xObs))");
}

}  // namespace
}  // namespace cte_v300_test
