// link: cte_common LibXml2::LibXml2
// The node layer against bare libxml2 on the same bytes, in one run: load,
// read every member and save a CT-e-sized document and a document of 2,000
// repeated items; beside them libxml2's own parse and save of those bytes,
// and the building of a CT-e by chained setters.
#include <benchmark/benchmark.h>

#include <string>

#include <libxml/parser.h>
#include <libxml/xmlsave.h>

#include "bench/xml_bench_unit.h"

namespace {

using namespace bench_cte;

// Used as every infNFe chave, and with the prefixes "CTe" and "#CTe" as the infCte Id and the
// signature Reference URI, so the URI names the Id.
constexpr const char* kKey = "35130612345678000190570010000001231000001234";

void FillAddress(const TXMLTEndereco& e, const std::string& tag) {
// The literals "-" and elem join at compile time before the std::string concatenation, so with tag
// "emit" the CEP leaf becomes "emit-CEP".
#define SET(Name, elem) e.Set_##Name(tag + "-" elem);
  BENCH_ADDRESS_LEAVES(SET)
#undef SET
}

// CNPJ, IE and phone are constant, while the name, the address leaves and the email carry the tag,
// so rem and dest differ only in tagged text. The name holds an ampersand and a non-ASCII letter,
// which saving has to escape or encode.
void FillParty(const TXMLParty& p, const std::string& tag) {
  p.Set_CNPJ("12345678000190");
  p.Set_IE("123456789");
  p.Set_XNome(tag + " Transportes & Logística Ltda");
  p.Set_Fone("1133334444");
  FillAddress(p.Get_Ender(), tag);
  p.Set_Email(tag + "@example.com.br");
}

// A CT-e with every member of the unit and `nfes` documents of cargo.
TXMLTCTe BuildCTe(int nfes) {
  // The builder fills the tree from the root down, getting each group and then setting its leaves.
  auto cte = NewCTe();
  auto inf = cte.Get_InfCte();
  inf.Set_Versao("3.00");
  inf.Set_Id(std::string("CTe") + kKey);
  auto ide = inf.Get_Ide();
// Each identification leaf gets its element name plus "-value", for example CUF gets "cUF-value".
#define SET(Name, elem) ide.Set_##Name(elem "-value");
  BENCH_IDE_LEAVES(SET)
#undef SET
  auto emit = inf.Get_Emit();
  emit.Set_CNPJ("12345678000190");
  emit.Set_IE("123456789");
  emit.Set_XNome("Emitente Transportes S.A.");
  emit.Set_XFant("Emitente");
  FillAddress(emit.Get_EnderEmit(), "emit");
  FillParty(inf.Get_Rem(), "rem");
  FillParty(inf.Get_Dest(), "dest");
  auto v = inf.Get_VPrest();
  v.Set_VTPrest("1500.00");
  v.Set_VRec("1500.00");
  // Five components of 300.00 add up to the 1500.00 set as VTPrest.
  for (int i = 0; i < 5; ++i) {
    auto c = v.Get_Comp().Add();
    c.Set_XNome("Componente " + std::to_string(i));
    c.Set_VComp("300.00");
  }
  // The tax figures agree with one another: a base of 1500.00 at 12.00 percent gives the 180.00
  // set as VICMS.
  auto icms = inf.Get_Imp().Get_ICMS00();
  icms.Set_CST("00");
  icms.Set_VBC("1500.00");
  icms.Set_PICMS("12.00");
  icms.Set_VICMS("180.00");
  inf.Get_Imp().Set_VTotTrib("250.00");
  auto carga = inf.Get_InfCTeNorm().Get_InfCarga();
  carga.Set_VCarga("50000.00");
  carga.Set_ProPred("Produtos diversos");
  for (int i = 0; i < 3; ++i) {
    auto q = carga.Get_InfQ().Add();
    q.Set_CUnid("01");
    q.Set_TpMed("PESO BRUTO");
    q.Set_QCarga("1000.0000");
  }
  auto docs = inf.Get_InfCTeNorm().Get_InfDoc().Get_InfNFe();
  // PINs count up from 100000, so 10 documents run from 100000 to 100009 and 2000 documents run
  // from 100000 to 101999.
  for (int i = 0; i < nfes; ++i) {
    auto n = docs.Add();
    n.Set_Chave(kKey);
    n.Set_PIN(std::to_string(100000 + i));
    n.Set_DPrev("2013-06-30");
  }
  for (int i = 0; i < 2; ++i) inf.Get_AutXML().Add().Set_CNPJ("98765432000198");
  auto sig = cte.Get_Signature();
  auto si = sig.Get_SignedInfo();
  si.Get_CanonicalizationMethod().Set_Algorithm("http://www.w3.org/TR/2001/REC-xml-c14n-20010315");
  si.Get_SignatureMethod().Set_Algorithm("http://www.w3.org/2000/09/xmldsig#rsa-sha1");
  auto ref = si.Get_Reference();
  ref.Set_URI(std::string("#CTe") + kKey);
  // The two transforms are appended in this order: enveloped-signature first, then c14n.
  ref.Get_Transforms().Add().Set_Algorithm("http://www.w3.org/2000/09/xmldsig#enveloped-signature");
  ref.Get_Transforms().Add().Set_Algorithm("http://www.w3.org/TR/2001/REC-xml-c14n-20010315");
  ref.Get_DigestMethod().Set_Algorithm("http://www.w3.org/2000/09/xmldsig#sha1");
  ref.Set_DigestValue("PEt7TZhM0a2qgydzmPaDyDXyqyo=");
  // These fixed lengths (344 and 1800 characters) keep the signature part the same size whatever
  // nfes is.
  sig.Get_SignatureValue().SetNodeText(std::string(344, 'S'));
  sig.Get_KeyInfo().Get_X509Data().Set_X509Certificate(std::string(1800, 'C'));
  return cte;
}

// Reads every member the way a reader of a loaded document does; returns
// the number of bytes read so nothing is optimised away.
size_t ReadAll(const TXMLTCTe& cte) {
  // The total is the sum of string sizes, one read per member.
  size_t n = 0;
  auto inf = cte.Get_InfCte();
  n += inf.Get_Versao().size() + inf.Get_Id().size();
  auto ide = inf.Get_Ide();
#define GET(Name, elem) n += ide.Get_##Name().size();
  BENCH_IDE_LEAVES(GET)
#undef GET
  auto address = [&n](const TXMLTEndereco& e) {
#define GET(Name, elem) n += e.Get_##Name().size();
    BENCH_ADDRESS_LEAVES(GET)
#undef GET
  };
  auto emit = inf.Get_Emit();
  n += emit.Get_CNPJ().size() + emit.Get_IE().size() + emit.Get_XNome().size() + emit.Get_XFant().size();
  address(emit.Get_EnderEmit());
  // Both parties are read through one loop over a braced list of the two objects, with the same
  // member order as FillParty.
  for (const auto& p : {inf.Get_Rem(), inf.Get_Dest()}) {
    n += p.Get_CNPJ().size() + p.Get_IE().size() + p.Get_XNome().size() + p.Get_Fone().size();
    address(p.Get_Ender());
    n += p.Get_Email().size();
  }
  auto v = inf.Get_VPrest();
  n += v.Get_VTPrest().size() + v.Get_VRec().size();
  auto comps = v.Get_Comp();
  // The bound is fetched again on every step, and each item is fetched twice.
  for (int i = 0; i < comps.Get_Count(); ++i) n += comps.Get_Item(i).Get_XNome().size() + comps.Get_Item(i).Get_VComp().size();
  auto icms = inf.Get_Imp().Get_ICMS00();
  n += icms.Get_CST().size() + icms.Get_VBC().size() + icms.Get_PICMS().size() + icms.Get_VICMS().size();
  n += inf.Get_Imp().Get_VTotTrib().size();
  auto carga = inf.Get_InfCTeNorm().Get_InfCarga();
  n += carga.Get_VCarga().size() + carga.Get_ProPred().size();
  for (int i = 0; i < carga.Get_InfQ().Get_Count(); ++i) {
    auto q = carga.Get_InfQ().Get_Item(i);
    n += q.Get_CUnid().size() + q.Get_TpMed().size() + q.Get_QCarga().size();
  }
  // As a form reads a list: the list getter on every step.
  for (int i = 0; i < inf.Get_InfCTeNorm().Get_InfDoc().Get_InfNFe().Get_Count(); ++i) {
    // The four-getter chain runs once for each bound check and once for each item, so 2·nfes+1
    // chain walks in all; for 2000 documents that is 4001.
    auto d = inf.Get_InfCTeNorm().Get_InfDoc().Get_InfNFe().Get_Item(i);
    n += d.Get_Chave().size() + d.Get_PIN().size() + d.Get_DPrev().size();
  }
  for (int i = 0; i < inf.Get_AutXML().Get_Count(); ++i) n += inf.Get_AutXML().Get_Item(i).Get_CNPJ().size();
  auto sig = cte.Get_Signature();
  auto si = sig.Get_SignedInfo();
  // Among the reads are attributes that BuildCTe never sets, such as the signature, SignedInfo and
  // Reference Id attributes and Type.
  n += sig.Get_Id().size() + si.Get_Id().size() + si.Get_CanonicalizationMethod().Get_Algorithm().size();
  n += si.Get_SignatureMethod().Get_Algorithm().size();
  auto ref = si.Get_Reference();
  n += ref.Get_Id().size() + ref.Get_URI().size() + ref.Get_Type().size();
  auto transforms = ref.Get_Transforms();
  // Transform entries are read through Get_Transform(i), not Get_Item.
  for (int i = 0; i < transforms.Get_Count(); ++i) n += transforms.Get_Transform(i).Get_Algorithm().size();
  n += ref.Get_DigestMethod().Get_Algorithm().size() + ref.Get_DigestValue().size();
  n += sig.Get_SignatureValue().Get_Id().size() + sig.Get_SignatureValue().NodeText().size();
  n += sig.Get_KeyInfo().Get_Id().size() + sig.Get_KeyInfo().Get_X509Data().Get_X509Certificate().size();
  return n;
}

// Bytes as they come from a file: the document built, filled, read once (so
// every member the reader touches is present) and saved.
std::string DocumentBytes(int nfes) {
  auto cte = BuildCTe(nfes);
  // Reading before saving means the saved bytes already hold whatever the reader touches, and the
  // size check in BindLoadReadSave depends on this.
  ReadAll(cte);
  return cte.OwnerDocument().SaveToXML();
}

const std::string& CteBytes() {
  // It is built once on the first call, outside any timed loop, and shared by the binding and
  // libxml2 benchmarks, so both see identical bytes.
  static const std::string bytes = DocumentBytes(10);
  return bytes;
}
const std::string& ItemsBytes() {
  static const std::string bytes = DocumentBytes(2000);
  return bytes;
}

void BindLoadReadSave(benchmark::State& state, const std::string& bytes) {
  for (auto _ : state) {
    // Each iteration parses from the string again and binds the root by name and namespace, so
    // load, read and save are all timed.
    auto doc = xmlb::TXMLDocument::LoadDocumentXML(bytes);
    TXMLTCTe cte(doc.BindDocumentElement("CTe", xmlb::kCteNamespace));
    benchmark::DoNotOptimize(ReadAll(cte));
    auto out = doc.SaveToXML();
    // Only lengths are compared: a read that added content to the document would lengthen the
    // output and mark the run as failed.
    if (out.size() != bytes.size()) state.SkipWithError("reading every member changed the document");
    benchmark::DoNotOptimize(out);
  }
  // Throughput is counted from input bytes, which makes the binding and bare libxml2 figures for
  // the same document comparable.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
  state.counters["doc_bytes"] = static_cast<double>(bytes.size());
}

void BareParseSave(benchmark::State& state, const std::string& bytes) {
  for (auto _ : state) {
    // XML_PARSE_NONET stops libxml2 from fetching anything over the network during the parse.
    xmlDocPtr doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr, XML_PARSE_NONET);
    xmlBufferPtr buffer = xmlBufferCreate();
    xmlSaveCtxtPtr save = xmlSaveToBuffer(buffer, nullptr, 0);
    xmlSaveDoc(save, doc);
    // Closing the save context flushes the output into the buffer, so it must come before the
    // buffer content is read.
    xmlSaveClose(save);
    benchmark::DoNotOptimize(xmlBufferContent(buffer));
    xmlBufferFree(buffer);
    xmlFreeDoc(doc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
  state.counters["doc_bytes"] = static_cast<double>(bytes.size());
}

// Each document size has a binding run and a bare run on the same cached bytes.
void BM_Cte_Binding_LoadReadSave(benchmark::State& state) { BindLoadReadSave(state, CteBytes()); }
void BM_Cte_Libxml2_ParseSave(benchmark::State& state) { BareParseSave(state, CteBytes()); }
void BM_Items2000_Binding_LoadReadSave(benchmark::State& state) { BindLoadReadSave(state, ItemsBytes()); }
void BM_Items2000_Libxml2_ParseSave(benchmark::State& state) { BareParseSave(state, ItemsBytes()); }

void BM_Cte_Binding_BuildAndSave(benchmark::State& state) {
  // Building and saving a 10-document CT-e are timed together, with no read pass and no
  // bytes-processed figure.
  for (auto _ : state) benchmark::DoNotOptimize(BuildCTe(10).OwnerDocument().SaveToXML());
}

BENCHMARK(BM_Cte_Binding_LoadReadSave)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Cte_Libxml2_ParseSave)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Items2000_Binding_LoadReadSave)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Items2000_Libxml2_ParseSave)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Cte_Binding_BuildAndSave)->Unit(benchmark::kMicrosecond);

}  // namespace
