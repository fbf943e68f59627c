// link: cte_v300_units
// A whole CT-e 3.00 through the cte_v300 classes: built by chaining setters
// and saved, then loaded and read back value by value, beside libxml2's bare
// parse and save of the same bytes.
#include <benchmark/benchmark.h>

#include <libxml/parser.h>

#include "builders/cte/cte_v300.h"
#include "tests/cte_v300/sample_cte.h"

namespace {

// Built once through the same setters the build benchmark times, then saved, so the load benchmark
// and the libxml2 floor both start from the very same bytes.
std::string SampleBytes() {
  auto cte = cte_v300::NewCTe();
  cte_v300_test::FillSampleCTe(cte);
  return cte.OwnerDocument().SaveToXML();
}

// Reads every value the sample holds, as a program showing the document would.
size_t ReadSample(const cte_v300::IXMLTCTe& cte) {
  // Sums the lengths of every string read, so the result hangs on each getter's call and
  // DoNotOptimize cannot let the reads be dropped.
  size_t n = 0;
  auto add = [&n](const std::string& s) { n += s.size(); };
  auto inf = cte.Get_InfCte();
  add(inf.Get_Versao());
  add(inf.Get_Id());
  auto ide = inf.Get_Ide();
  // Pointers to TXMLIde getters, each called on ide in turn, read every ide value without a line
  // per call.
  for (auto get : {&cte_v300::TXMLIde::Get_CUF, &cte_v300::TXMLIde::Get_CCT, &cte_v300::TXMLIde::Get_CFOP,
                   &cte_v300::TXMLIde::Get_NatOp, &cte_v300::TXMLIde::Get_Mod, &cte_v300::TXMLIde::Get_Serie,
                   &cte_v300::TXMLIde::Get_NCT, &cte_v300::TXMLIde::Get_DhEmi, &cte_v300::TXMLIde::Get_TpImp,
                   &cte_v300::TXMLIde::Get_TpEmis, &cte_v300::TXMLIde::Get_CDV, &cte_v300::TXMLIde::Get_TpAmb,
                   &cte_v300::TXMLIde::Get_TpCTe, &cte_v300::TXMLIde::Get_ProcEmi, &cte_v300::TXMLIde::Get_VerProc,
                   &cte_v300::TXMLIde::Get_CMunEnv, &cte_v300::TXMLIde::Get_XMunEnv, &cte_v300::TXMLIde::Get_UFEnv,
                   &cte_v300::TXMLIde::Get_Modal, &cte_v300::TXMLIde::Get_TpServ, &cte_v300::TXMLIde::Get_CMunIni,
                   &cte_v300::TXMLIde::Get_XMunIni, &cte_v300::TXMLIde::Get_UFIni, &cte_v300::TXMLIde::Get_CMunFim,
                   &cte_v300::TXMLIde::Get_XMunFim, &cte_v300::TXMLIde::Get_UFFim, &cte_v300::TXMLIde::Get_Retira,
                   &cte_v300::TXMLIde::Get_IndIEToma})
    add((ide.*get)());
  add(ide.Get_Toma3().Get_Toma());

  auto compl_ = inf.Get_Compl();
  add(compl_.Get_XCaracAd());
  add(compl_.Get_XCaracSer());
  add(compl_.Get_XEmi());
  auto fluxo = compl_.Get_Fluxo();
  add(fluxo.Get_XOrig());
  // The Pass list is fetched again for both the bound and the item on every pass, as a caller
  // indexing the list directly would, so those lookups are timed too.
  for (int i = 0; i < fluxo.Get_Pass().Get_Count(); ++i) add(fluxo.Get_Pass().Get_Item(i).Get_XPass());
  add(fluxo.Get_XDest());
  add(fluxo.Get_XRota());
  add(compl_.Get_Entrega().Get_ComData().Get_DProg());
  add(compl_.Get_Entrega().Get_ComHora().Get_HProg());
  add(compl_.Get_OrigCalc());
  add(compl_.Get_DestCalc());
  add(compl_.Get_XObs());
  add(compl_.Get_ObsCont().Get_XCampo());
  add(compl_.Get_ObsCont().Get_XTexto());
  add(compl_.Get_ObsFisco().Get_XTexto());

  auto emit = inf.Get_Emit();
  add(emit.Get_CNPJ());
  add(emit.Get_IE());
  add(emit.Get_XNome());
  add(emit.Get_XFant());
  auto enderEmit = emit.Get_EnderEmit();
  add(enderEmit.Get_XLgr());
  add(enderEmit.Get_Nro());
  add(enderEmit.Get_XCpl());
  add(enderEmit.Get_XBairro());
  add(enderEmit.Get_CMun());
  add(enderEmit.Get_XMun());
  add(enderEmit.Get_CEP());
  add(enderEmit.Get_UF());
  add(enderEmit.Get_Fone());
  // One reader for both address types; complement is false for the remetente, whose address is
  // read without XCpl, and true for the destinatário.
  auto address = [&add](const cte_v300::IXMLTEndereco& e, bool complement) {
    add(e.Get_XLgr());
    add(e.Get_Nro());
    if (complement) add(e.Get_XCpl());
    add(e.Get_XBairro());
    add(e.Get_CMun());
    add(e.Get_XMun());
    add(e.Get_CEP());
    add(e.Get_UF());
    add(e.Get_CPais());
    add(e.Get_XPais());
  };
  auto rem = inf.Get_Rem();
  add(rem.Get_CNPJ());
  add(rem.Get_IE());
  add(rem.Get_XNome());
  add(rem.Get_XFant());
  add(rem.Get_Fone());
  address(rem.Get_EnderReme(), false);
  add(rem.Get_Email());
  auto dest = inf.Get_Dest();
  add(dest.Get_CPF());
  add(dest.Get_XNome());
  add(dest.Get_Fone());
  address(dest.Get_EnderDest(), true);
  add(dest.Get_Email());

  auto vPrest = inf.Get_VPrest();
  add(vPrest.Get_VTPrest());
  add(vPrest.Get_VRec());
  // Each component is fetched twice through Get_Comp(), once for its name and once for its value.
  for (int i = 0; i < vPrest.Get_Comp().Get_Count(); ++i) {
    add(vPrest.Get_Comp().Get_Item(i).Get_XNome());
    add(vPrest.Get_Comp().Get_Item(i).Get_VComp());
  }
  auto icms00 = inf.Get_Imp().Get_ICMS().Get_ICMS00();
  add(icms00.Get_CST());
  add(icms00.Get_VBC());
  add(icms00.Get_PICMS());
  add(icms00.Get_VICMS());
  add(inf.Get_Imp().Get_VTotTrib());

  auto norm = inf.Get_InfCTeNorm();
  auto carga = norm.Get_InfCarga();
  add(carga.Get_VCarga());
  add(carga.Get_ProPred());
  add(carga.Get_XOutCat());
  for (int i = 0; i < carga.Get_InfQ().Get_Count(); ++i) {
    auto q = carga.Get_InfQ().Get_Item(i);
    add(q.Get_CUnid());
    add(q.Get_TpMed());
    add(q.Get_QCarga());
  }
  add(carga.Get_VCargaAverb());
  auto nfes = norm.Get_InfDoc().Get_InfNFe();
  // Four levels deep: each NF-e, its transport units, their seals and cargo units, and the cargo
  // units' own seals; every count is read from the loaded tree.
  for (int i = 0; i < nfes.Get_Count(); ++i) {
    auto nfe = nfes.Get_Item(i);
    add(nfe.Get_Chave());
    add(nfe.Get_DPrev());
    for (int j = 0; j < nfe.Get_InfUnidTransp().Get_Count(); ++j) {
      auto t = nfe.Get_InfUnidTransp().Get_Item(j);
      add(t.Get_TpUnidTransp());
      add(t.Get_IdUnidTransp());
      for (int k = 0; k < t.Get_LacUnidTransp().Get_Count(); ++k) add(t.Get_LacUnidTransp().Get_Item(k).Get_NLacre());
      for (int k = 0; k < t.Get_InfUnidCarga().Get_Count(); ++k) {
        auto u = t.Get_InfUnidCarga().Get_Item(k);
        add(u.Get_TpUnidCarga());
        add(u.Get_IdUnidCarga());
        for (int m = 0; m < u.Get_LacUnidCarga().Get_Count(); ++m) add(u.Get_LacUnidCarga().Get_Item(m).Get_NLacre());
        add(u.Get_QtdRat());
      }
      add(t.Get_QtdRat());
    }
  }
  add(norm.Get_InfModal().Get_VersaoModal());
  auto fat = norm.Get_Cobr().Get_Fat();
  add(fat.Get_NFat());
  add(fat.Get_VOrig());
  add(fat.Get_VDesc());
  add(fat.Get_VLiq());
  for (int i = 0; i < norm.Get_Cobr().Get_Dup().Get_Count(); ++i) {
    auto dup = norm.Get_Cobr().Get_Dup().Get_Item(i);
    add(dup.Get_NDup());
    add(dup.Get_DVenc());
    add(dup.Get_VDup());
  }
  // Relies on the sample holding at least two autXML entries, the first with a CNPJ and the second
  // with a CPF.
  add(inf.Get_AutXML().Get_Item(0).Get_CNPJ());
  add(inf.Get_AutXML().Get_Item(1).Get_CPF());
  auto resp = inf.Get_InfRespTec();
  add(resp.Get_CNPJ());
  add(resp.Get_XContato());
  add(resp.Get_Email());
  add(resp.Get_Fone());
  add(cte.Get_InfCTeSupl().Get_QrCodCTe());
  return n;
}

// A new document is made on every iteration, so nothing built earlier carries into the next save.
void BM_CteV300_BuildAndSave(benchmark::State& state) {
  for (auto _ : state) {
    auto cte = cte_v300::NewCTe();
    cte_v300_test::FillSampleCTe(cte);
    benchmark::DoNotOptimize(cte.OwnerDocument().SaveToXML());
  }
}
BENCHMARK(BM_CteV300_BuildAndSave);

void BM_CteV300_LoadReadAndSave(benchmark::State& state) {
  // Made before the loop, so only the load, the reads and the save are timed.
  const std::string bytes = SampleBytes();
  for (auto _ : state) {
    // Binds the root, which must be a CTe element in the target namespace, to the typed wrapper
    // the reads go through.
    cte_v300::IXMLTCTe cte(xmlb::TXMLDocument::LoadDocumentXML(bytes).BindDocumentElement("CTe", cte_v300::TargetNamespace));
    benchmark::DoNotOptimize(ReadSample(cte));
    benchmark::DoNotOptimize(cte.OwnerDocument().SaveToXML());
  }
  // Iterations times input size gives a byte rate that compares directly with the libxml2 floor
  // below, which reports the same counter.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_CteV300_LoadReadAndSave);

// The floor: libxml2 alone parses and saves the same bytes.
void BM_CteV300_Libxml2ParseAndSave(benchmark::State& state) {
  const std::string bytes = SampleBytes();
  for (auto _ : state) {
    // XML_PARSE_NONET keeps the parser from fetching anything over the network.
    xmlDocPtr doc = xmlReadMemory(bytes.data(), int(bytes.size()), nullptr, nullptr, XML_PARSE_NONET);
    xmlChar* out = nullptr;
    int size = 0;
    // xmlDocDumpMemory allocates out; freeing it with xmlFree and the tree with xmlFreeDoc on
    // every pass keeps memory from growing across iterations.
    xmlDocDumpMemory(doc, &out, &size);
    benchmark::DoNotOptimize(out);
    xmlFree(out);
    xmlFreeDoc(doc);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_CteV300_Libxml2ParseAndSave);

}  // namespace
