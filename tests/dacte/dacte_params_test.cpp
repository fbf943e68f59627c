// The parameters the DACTE report receives, fixture by fixture: each CT-e
// file is printed through the C++ core with the recording seam in place of
// the windows, and the final parameter map is compared whole, so a missing,
// extra or wrong value fails. A group the document lacks never removes what
// an earlier group set (the rail substitute's UF, the air group's dPrev, the
// complement's VRec and the annulment's ChCte below).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "dacte/print_dacte.h"
#include "platform/hostdir.h"
#include "platform/report/report_output.h"
#include "tests/dacte/dacte_test_support.h"
#include "tests/report/test_support.h"

namespace dacte {
namespace {

using Map = std::map<std::string, std::string>;

constexpr const char* kRoadKey = "35090212345678000195570010000000011000000017";

// The host's texts, with UF and CEP as the document leaves them.
Map Header(const std::string& uf, const std::string& cep) {
  return {{"pFoto", "/logos/logo.png"}, {"Nome", "Transportes Exemplo"}, {"End", "Rua das Flores, 10"},
          {"Bairro", "Centro"}, {"Mun", "São Paulo"}, {"UF", uf}, {"Telefone", "1133334444"}, {"CEP", cep}};
}

Map Merge(Map a, const Map& b) {
  for (const auto& [k, v] : b) a[k] = v;
  return a;
}

Map Key(const std::string& key) { return {{"chave_acesso", "CTe" + key}, {"Barcode", key}}; }

Map Road() {
  Map m = Merge(Merge(Header("PR", "01001000"), Key(kRoadKey)), {
      {"CUF", "35"}, {"CFOP", "5353"}, {"natOp", "Prestação de serviço de transporte"}, {"Mod_", "57"},
      {"Serie", "1"}, {"NCT", "1"}, {"DhEmi", "2009-02-05T14:30:00"}, {"TpAmb", "2"}, {"TpCTe", "0"},
      {"Modal", "01"}, {"XMunIni", "São Paulo"}, {"UFIni", "SP"}, {"XMunFim", "Rio de Janeiro"}, {"UFFim", "RJ"},
      // toma4 with an empty CNPJ: the CPF is taken
      {"TOM_SERV", "4"}, {"CPF_CNPJ_TOM", "12345678909"}, {"XNome_TOM", "Tomador Pessoa"}, {"XLgr_TOM", "Rua A"},
      {"UF_TOM", "SP"},
      // no ObsFisco: the contributor's observation stays
      {"XObs", "Observação geral"}, {"Tphor", "4"}, {"HIni", "08:00:00"}, {"HFim", "12:00:00"},
      {"XCampo", "Contrib"}, {"XTexto", "Texto do contribuinte"},
      {"CNPJ_Emi", "12345678000195"}, {"IE_Emi", "111222333444"}, {"XNome_Emi", "Transportadora Ação Ltda"},
      {"XLgr_Emi", "Av. Paulista"}, {"Nro_Emi", "1000"}, {"XMun_Emi", "São Paulo"}, {"UF_Emi", "SP"},
      {"CEP_Emi", "01310100"}, {"Fone_Emi", "1133334444"},
      // CNPJ before CPF; the first of three invoices; the NF-e's PIN wins
      {"CPF_CNPJ_Rem", "11222333000181"}, {"XNome_Rem", "Remetente SA"}, {"NDoc_Rem", "1001"},
      {"PIN_Rem", "PIN-NFE"}, {"CNPJ_Rem_LocRet", "11222333000181"}, {"XNome_Rem_LocRet", "Depósito"},
      {"Chave_Rem", "35090211222333000181550010000010011000010010"},
      {"CPF_CNPJ_Dest", "12345678909"}, {"XNome_Dest", "Destinatário"}, {"CNPJ_Dest", "22333444000155"},
      {"XNome_Dest_LocEnt", "Local de entrega"},
      {"VTPrest", "1500.00"}, {"VRec", "1500.00"},
      {"CST_CST00", "00"}, {"VBC_CST00", "1500.00"}, {"PICMS_CST00", "12.00"}, {"VICMS_CST00", "180.00"},
      {"InfAdFisco", "Informação ao fisco"},
      // the insurance's VMerc replaces the cargo's
      {"VMerc", "48000.00"}, {"ProPred", "Eletrônicos"},
      {"NCont", "CONT1"}, {"dPrev", "2009-02-10"}, {"NLacre", "LR1"},
      // the owner has no CNPJ, so the previous issuer's is removed; the driver's CPF and name win
      {"CPF", "55566677788"}, {"IE", "ISENTO"}, {"XNome", "Motorista Um"},
      {"Chave_DocAnt", "31090233444555000166570010000000051000000059"},
      {"RespSeg", "4"}, {"XSeg", "Seguradora Brasil"}, {"NApol", "AP1"},
      {"RNTRC_Rodo", "12345678"}, {"DPrev_Rodo", "2009-02-10"}, {"Lota_Rodo", "1"},
      {"CInt", "V1"}, {"RENAVAM", "123456789"}, {"Placa", "ABC1234"}, {"Tara", "8000"}, {"CapKG", "20000"},
      {"CapM3", "80"}, {"TpProp", "0"}, {"TpVeic", "0"}, {"TpRod", "03"}, {"TpCar", "02"}, {"RNTRC", "87654321"},
      {"Clas", "3"}, {"NONU", "1000"}, {"Emb", "Tambor"}, {"XNomeAE", "Produto 0"}, {"QQuantLimite", "0"},
  });
  for (int i = 0; i < 8; ++i) m["NDoc_Rem" + std::to_string(i)] = "O" + std::to_string(i);  // 8 of 10
  for (int i = 0; i <= 12; ++i) {  // 13 of 15; the fourth has no value
    m["COMP_NOM_SERV" + std::to_string(i)] = "C" + std::to_string(i);
    if (i != 3) m["COMP_VAL_SERV" + std::to_string(i)] = std::to_string(i) + ".00";
  }
  for (int i = 0; i < 6; ++i) {  // 6 of 8
    m["CUnid" + std::to_string(i)] = "01";
    m["TpMed" + std::to_string(i)] = "PESO BRUTO";
    m["QCarga" + std::to_string(i)] = std::to_string(100 + i) + ".0000";
  }
  return m;
}

Map RailWithSubstitute() {
  return Merge(Merge(Header("RJ", "20000000"), Key("35090312345678000195570010000000021000000020")), {
      {"CUF", "35"}, {"Mod_", "57"}, {"NCT", "2"}, {"DhEmi", "2009-03-01T10:00:00"}, {"TpCTe", "0"},
      {"Modal", "04"}, {"Tomador03", "2"},
      {"XCampo", "Fisco"}, {"XTexto", "Do fisco"},  // the fiscal observation wins
      {"CNPJ_Emi", "12345678000195"}, {"XNome_Emi", "Ferrovia Norte"},
      {"CPF_CNPJ_Rem", "98765432100"}, {"XNome_Rem", "Remetente Pessoa"}, {"XNome_Exped", "Expedidor sem documento"},
      {"VTPrest", "900.00"}, {"VRec", "900.00"}, {"COMP_NOM_SERV0", "Frete"}, {"COMP_VAL_SERV0", "900.00"},
      {"CST_CST20", "20"}, {"PRedBC_CST20", "10.00"}, {"VBC_CST20", "810.00"}, {"PICMS_CST20", "12.00"},
      {"VICMS_CST20", "97.20"}, {"CST_CST90", "90"}, {"PRedBC_CST90", "5.00"}, {"VBC_CST90", "855.00"},
      {"PICMS_CST90", "7.00"}, {"VICMS_CST90", "59.85"}, {"VCred_CST90", "1.00"},
      {"VMerc", "70000.00"}, {"ProPred", "Minério"},
      {"CPF", "44455566677"},
      {"TpDoc_DocAnt", "07"}, {"Serie_DocAnt", "1"}, {"Subser_DocAnt", "2"}, {"NDoc_DocAnt", "555"},
      {"DEmi_DocAnt", "2009-02-20"},
      {"TpTraf", "1"}, {"Fluxo", "F1"}, {"IdTrem", "T100"},
      {"CNPJ", "66777888000199"}, {"CInt", "FS1"}, {"IE", "999888777"}, {"XNome", "Ferrovia Substituída"},
      {"XLgr", "Rua dos Trilhos"}, {"XMun", "Rio de Janeiro"},
      {"Serie_DCL", "1"}, {"NDCL_DCL", "77"}, {"DEmi_DCL", "2009-02-28"}, {"QVag_DCL", "2"}, {"PCalc_DCL", "60.000"},
      {"VTar_DCL", "10.00"}, {"VFrete_DCL", "600.00"}, {"VSAcess_DCL", "0.00"}, {"VTServ_DCL", "600.00"},
      {"IdTrem_DCL", "T100"},
      // the detVag wagon replaces the declaration's
      {"NVag", "W1"}, {"Cap", "70.00"}, {"TpVag", "GDE"}, {"PesoR", "65.000"}, {"PesoBC", "70.000"},
      {"NLacre", "LDV1"}, {"NCont", "CV1"}, {"DPrev", "2009-03-05"},
      {"Chassi", "9BWZZZ377VT004251"}, {"CCor", "01"}, {"XCor", "Prata"}, {"CMod", "ABC"}, {"VUnit", "30000.00"},
      {"VFrete", "123.45"},  // the new vehicle's
  });
}

// A normal CT-e without complement keeps its service total, VRec and
// InfAdFisco, and the air group's tariff and date.
Map AirNormal() {
  return Merge(Merge(Header("SP", "01001000"), Key("35090412345678000195570010000000031000000031")), {
      {"NCT", "3"}, {"TpCTe", "0"}, {"Modal", "02"}, {"CNPJ_Emi", "12345678000195"},
      {"VTPrest", "2500.00"}, {"VRec", "2400.00"}, {"CST_CST45", "45"}, {"InfAdFisco", "Isento conforme regulamento"},
      {"VMerc", "10000.00"}, {"NCont", "AIR1"}, {"DPrev", "2009-04-01"},
      {"NMinu", "123456789"}, {"NOCA", "OCA1"}, {"XLAgEmi", "Agência"}, {"CIATA", "IATA1"},
      {"Trecho", "GRU-GIG"}, {"CL", "G"}, {"CTar", "T1"}, {"VTar", "50.00"},
  });
}

Map Complement() {
  return Merge(Merge(Header("SP", "01001000"), Key("35090512345678000195570010000000041000000042")), {
      {"NCT", "4"}, {"TpCTe", "1"}, {"Modal", "01"}, {"CNPJ_Emi", "12345678000195"},
      {"VTPrest", "200.00"}, {"VRec", "1000.00"}, {"CST_CST00", "00"}, {"InfAdFisco", "Fisco complemento"},
      {"Chave", kRoadKey}, {"XNome", "Pedágio"}, {"VComp", "150.00"},
      {"CST", "90"}, {"PRedBC", "10.00"}, {"VBC", "180.00"}, {"PICMS", "12.00"}, {"VICMS", "21.60"}, {"VCred", "2.00"},
  });
}

// Without infCTeNorm: no cargo value and none of the conditional ones.
Map Annulment() {
  return Merge(Merge(Header("SP", "01001000"), Key("35090612345678000195570010000000051000000053")), {
      {"NCT", "5"}, {"TpCTe", "2"}, {"CNPJ_Emi", "12345678000195"}, {"VTPrest", "1500.00"},
      {"ChCte", kRoadKey}, {"DEmi", "2009-06-01"},
  });
}

class DacteParams : public ::testing::Test {
 protected:
  void SetUp() override {
    cte::testing::WriteFile(host.File(kPortraitProject), testing::TestProject(false));
    cte::testing::WriteFile(host.File(kLandscapeProject), testing::TestProject(true));
    cte::SetHostProgramFolderForTesting(host.Path().string() + "/");
    cte::report::SetReportOutputForTesting(&recorder);
  }
  void TearDown() override {
    cte::report::SetReportOutputForTesting(nullptr);
    cte::SetHostProgramFolderForTesting("");
  }
  // Prints the file; the parameters the report received.
  const cte::report::ReportParams& Print(const std::string& xml) {
    std::string result = ImprimeDacte(xml, testing::TestHeader(), false);
    EXPECT_EQ(result, "");
    static const cte::report::ReportParams none;
    return recorder.runs.empty() ? none : recorder.runs.back().params;
  }

  cte::testing::TempDir host;
  cte::report::RecordingOutput recorder;
};

TEST_F(DacteParams, FixturesGiveTheirWholeParameterMap) {
  struct Case {
    const char* file;
    Map (*want)();
  } cases[] = {
      {"road.xml", Road},
      {"rail_substitute.xml", RailWithSubstitute},
      {"air_normal.xml", AirNormal},
      {"complement.xml", Complement},
      {"annulment.xml", Annulment},
  };
  for (const auto& c : cases) testing::ExpectSameParams(Print(std::string(DACTE_FIXTURES) + "/" + c.file), c.want(), c.file);
}

// The road CT-e with a thousand elements of another namespace, of the same
// local names and with values of their own, before its infCte and before
// its first invoice (enough that each parent is looked in through its
// index): the same parameters as the file without them.
TEST_F(DacteParams, ElementsOfAnotherNamespaceBeforeTheOwnAreNotRead) {
  std::ifstream in(std::string(DACTE_FIXTURES) + "/road.xml", std::ios::binary);
  std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  xml.insert(xml.find('>', xml.find("<CTe")), " xmlns:q=\"http://www.portalfiscal.inf.br/ctf\"");
  std::string infCte, infNF;
  for (int i = 0; i < 1000; ++i) {
    infCte += "<q:infCte versao=\"9\" Id=\"CTe9\"><q:ide><q:cUF>99</q:cUF></q:ide><q:rem><q:infNF/></q:rem></q:infCte>";
    infNF += "<q:infNF><q:nDoc>9</q:nDoc></q:infNF>";
  }
  xml.insert(xml.find("<infNF>"), infNF);
  xml.insert(xml.find("<infCte "), infCte);
  const std::string file = host.File("foreign.xml");
  cte::testing::WriteFile(file, xml);
  testing::ExpectSameParams(Print(file), Road(), "foreign siblings");
}

// Small documents for the edge cases the fixtures do not show.
TEST_F(DacteParams, EdgeDocuments) {
  struct Case {
    const char* label;
    const char* infCte;  // the content of CTe
    Map want;            // besides the host's header
  } cases[] = {
      {"no Id", "<infCte><ide><nCT>9</nCT></ide></infCte>", {{"NCT", "9"}}},
      {"Id of three characters", "<infCte Id=\"CTe\"/>", {{"chave_acesso", "CTe"}}},
      {"toma4 with neither CNPJ nor CPF",
       "<infCte><ide><toma4><toma>4</toma><CNPJ/><CPF/></toma4></ide></infCte>", {{"TOM_SERV", "4"}}},
      {"toma4 with both", "<infCte><ide><toma4><CNPJ>1</CNPJ><CPF>2</CPF></toma4></ide></infCte>",
       {{"CPF_CNPJ_TOM", "1"}}},
      {"annulment and substitution: the substitution's key",
       "<infCte><infCteAnuEnt><chCte>A</chCte></infCteAnuEnt><infAdCteSub><chCTe>S</chCTe><refNFe>N</refNFe>"
       "<refNF><CNPJ>C</CNPJ><valor>1.00</valor><dEmi>2009-01-01</dEmi></refNF></infAdCteSub></infCte>",
       {{"ChCte", "S"}, {"RefNFe_RefNF", "N"}, {"CNPJ_RefNF", "C"}, {"Valor_RefNF", "1.00"},
        {"DEmi_RefNF", "2009-01-01"}}},
      {"annulment key spelled chCTe is not read", "<infCte><infCteAnuEnt><chCTe>A</chCTe></infCteAnuEnt></infCte>", {}},
      {"three infOutros: suffixes 0 to 2",
       "<infCte><rem><infOutros><tpDoc>99</tpDoc></infOutros><infOutros><tpDoc>98</tpDoc></infOutros>"
       "<infOutros><tpDoc>97</tpDoc></infOutros></rem></infCte>",
       {{"TpDoc_Rem0", "99"}, {"TpDoc_Rem1", "98"}, {"TpDoc_Rem2", "97"}}},
      {"road seal without vehicle; driver without vehicle is not read",
       "<infCte><infCTeNorm><rodo><lacRodo><nLacre>L1</nLacre></lacRodo><moto><xNome>M</xNome><CPF>1</CPF></moto>"
       "</rodo></infCTeNorm></infCte>",
       {{"NLacre", "L1"}}},
      {"vehicle without driver",
       "<infCte><infCTeNorm><rodo><veic><placa>P</placa><prop><xNome>Dono</xNome><CPF>7</CPF></prop></veic>"
       "</rodo></infCTeNorm></infCte>",
       {{"Placa", "P"}, {"XNome", "Dono"}, {"CPF", "7"}, {"UF", ""}}},  // the vehicle has no UF
      {"declaration wagon without seal or container",
       "<infCte><infCTeNorm><contQt><nCont>C</nCont><dPrev>D</dPrev></contQt><ferrov><DCL><nDCL>1</nDCL>"
       "<detVagDCL><nVag>V</nVag></detVagDCL></DCL></ferrov></infCTeNorm></infCte>",
       {{"NDCL_DCL", "1"}, {"NVag", "V"}, {"NCont", "C"}, {"dPrev", "D"}}},
      {"previous document with only a paper reference",
       "<infCte><infCTeNorm><docAnt><emiDocAnt><idDocAnt><idDocAntPap><nDoc>5</nDoc></idDocAntPap></idDocAnt>"
       "</emiDocAnt><emiDocAnt><xNome>Segundo</xNome></emiDocAnt></docAnt></infCTeNorm></infCte>",
       {{"NDoc_DocAnt", "5"}, {"UF", ""}}},  // the first issuer has no UF
      {"rail group without substitute keeps the host's UF and CEP",
       "<infCte><infCTeNorm><ferrov><tpTraf>2</tpTraf></ferrov></infCTeNorm></infCte>", {{"TpTraf", "2"}}},
  };
  for (auto& c : cases) {
    std::string xml = host.File("edge.xml");
    cte::testing::WriteFile(xml, std::string("<CTe xmlns=\"http://www.portalfiscal.inf.br/cte\">") + c.infCte +
                                     "</CTe>");
    testing::ExpectSameParams(Print(xml), Merge(Header("SP", "01001000"), c.want), c.label);
  }
}

}  // namespace
}  // namespace dacte
