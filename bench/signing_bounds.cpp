// link: polvenir_core cte_test_support
// The costliest documents under the bounds a signing puts on what it reads,
// beside the plain signing of a real-shaped batch of the same size (copies
// of the sample CT-e inside a list): the parse and the canonical form cost
// the square of some counts and the bytes of the names they compare, which
// the bounds keep small, and every node costs its time and memory. Each
// case is signed (or refused) in memory, once per run, its peak memory
// taken too; the ratios of time and peak memory to the plain batch's are
// printed after the runs, and the target is that none passes the plain
// batch (on a quiet machine it takes about 5 s and 1 GB). The same plain
// batch in another encoding, or inside a SOAP envelope, is an ordinary
// document that is never refused: its ratio shows what that form of the
// batch costs (decoding it, looking its namespaces up), not a bound.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "signing/load_for_signing.h"
#include "signing/signing_form.h"
#include "tests/support/encoded.h"
#include "bench/plain_batch.h"
#include "tests/support/peak_memory.h"
#include "tests/support/test_pki.h"

namespace {

struct Fixture {
  testpki::Identity ca = testpki::MakeCA();
  testpki::Identity signer = testpki::Issue(ca, {});
};
Fixture& F() {
  static Fixture f;
  return f;
}

constexpr size_t kMiB = 1 << 20;
constexpr polvenir::ScanBudget kBudget = polvenir::kScanBudget;
constexpr int kInScope = static_cast<int>(kBudget.namespacesInScope);
constexpr int kAttributes = static_cast<int>(kBudget.attributesPerElement);

std::string Sample() {
  std::ifstream in(CTE_SOURCE_DIR "/tests/signing/fixtures/cte.xml", std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  std::string cte = all.str();
  return cte.substr(cte.find("<CTe "));
}

// The sample CT-e (the signed one first) and copies of it up to the size,
// each with an Id of its own.
std::string Batch(size_t size) { return bench::PlainBatch(Sample(), size); }

std::string Group(const std::string& onCte, const std::string& inGroup, const std::string& wrapOpen = "",
                  const std::string& wrapClose = "") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + wrapOpen + "<CTe xmlns=\"http://www.portalfiscal.inf.br/cte\"" +
         onCte + "><infCte versao=\"3.00\" Id=\"CTe1\"><ide/>" + inGroup + "</infCte></CTe>" + wrapClose;
}

std::string Repeat(const std::string& piece, size_t size) {
  std::string out;
  out.reserve(size + piece.size());
  while (out.size() + piece.size() < size) out += piece;
  return out;
}

std::string Attributes(int count) {
  std::string attrs;
  for (int i = 0; i < count; ++i) attrs += " a" + std::to_string(i) + "=\"\"";
  return attrs;
}

std::string Declarations(int count) {
  std::string attrs;
  for (int i = 0; i < count; ++i) attrs += " xmlns:n" + std::to_string(i) + "=\"urn:n" + std::to_string(i) + "\"";
  return attrs;
}

void Sign(benchmark::State& state, const std::string& data) {
  polvenir::SigningCredential credential{F().signer.cert, F().signer.key};
  bool signedIt = false;
  long peak = 0;
  for (auto _ : state) {
    peak = std::max(peak, cte::testing::PeakKiBDuring([&] {
      polvenir::TfrmMain form([&] { return credential; });
      form.LoadXML(data);
      try {
        signedIt = form.prcAssinaXML();
        if (signedIt) benchmark::DoNotOptimize(form.SaveXML());
      } catch (const std::exception&) {
        // refused: answered all the same
      }
    }));
  }
  state.counters["MiB"] = static_cast<double>(data.size()) / kMiB;
  state.counters["peak_MiB"] = static_cast<double>(peak) / 1024;
  state.counters["signed"] = signedIt;
}

#define CASE(name, data) \
  void name(benchmark::State& state) { Sign(state, data); } \
  BENCHMARK(name)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly()->Unit(benchmark::kMillisecond)

// What the others are measured against.
CASE(BM_PlainBatch64MiB, Batch(64 * kMiB - 4096));
// Empty elements up to the bound on elements and attributes.
CASE(BM_EmptyElementsAtTheNodeBound, Group("", Repeat("<a/>", 4 * (kBudget.elementsAndAttributes - 100))));
// Elements and texts in turn up to the bound on nodes.
CASE(BM_ElementsAndTextsAtTheNodeBound, Group("", Repeat("<b/>x", 5 * (kBudget.nodes / 2 - 100))));
// Comments between short texts, and instructions, up to the node bound
// (each of them counts twice).
CASE(BM_CommentsAndTextsAtTheNodeBound, Group("", Repeat("<!---->x", 8 * (kBudget.nodes / 3 - 100))));
CASE(BM_InstructionsAtTheNodeBound, Group("", Repeat("<?p?>", 5 * (kBudget.nodes / 2 - 100))));
// Empty elements of as many distinct names as their bound lets in (the
// document's own take a few), in turn, up to the bound on elements: the
// dictionary of names at its bound.
CASE(BM_DistinctNamesAtTheirBound, Group("", [] {
       std::string names;
       const size_t distinct = kBudget.distinctStrings - 10;
       for (size_t i = 0; i < distinct; ++i) names += "<e" + std::to_string(i) + "/>";
       return Repeat(names, kBudget.elementsAndAttributes / distinct * names.size());
     }()));
// Attributes of short names up to their bound on each of as many elements as
// the bound on ordering attributes lets in.
CASE(BM_AttributesAtTheOrderBound,
     Group("", Repeat("<x" + Attributes(kBudget.attributesPerElement) + "/>",
                      7'000 * (2 + Attributes(kBudget.attributesPerElement).size() + 2))));
// Prefixed attributes up to their bound with the two declarations, whose
// two namespace names share 7,500 bytes, on as many elements as the same
// bound lets in.
CASE(BM_LongNamespaceNamesAtTheOrderBound, Group("", [] {
       const std::string common = "urn:" + std::string(7'500, 'n');
       std::string e = "<e xmlns:p=\"" + common + "1\" xmlns:q=\"" + common + "2\"";
       for (int a = 0; a + 2 < kAttributes; ++a) e += std::string(a % 2 ? " p:a" : " q:a") + std::to_string(a) + "=\"\"";
       return Repeat(e + "/>", 5 * (e.size() + 2));
     }()));
// Namespaces in scope up to their bound, on as many empty elements as the
// namespace work bound lets in: short prefixes, then prefixes of 1,000
// bytes that differ at their end.
CASE(BM_NamespacesInScopeAtTheWorkBound, Group(Declarations(kInScope - 1), Repeat("<a/>", 270'000)));
CASE(BM_LongPrefixesAtTheWorkBound, Group([] {
       std::string attrs;
       for (int i = 0; i + 1 < kInScope; ++i)
         attrs += " xmlns:" + std::string(kBudget.nameBytes - 2, 'p') + std::to_string(10 + i) + "=\"urn:n" + std::to_string(i) + "\"";
       return attrs;
     }(), Repeat("<a/>", 4 * 280)));
// 250 levels of wrappers, then as many empty elements as the namespace work
// bound lets in: each looks the document's namespace up 250 levels above.
CASE(BM_DeepWrappersAtTheWorkBound,
     Group("", Repeat("<w>", 3 * 250 + 1) + Repeat("<a/>", 4 * 2'100'000) + Repeat("</w>", 4 * 250 + 1)));
// A batch at the size bound inside a SOAP envelope of three prefixes.
CASE(BM_PlainBatch64MiBInASoapEnvelope, [] {
  std::string b = Batch(64 * kMiB - 4096);
  b.replace(b.find("<lote>"), 6,
            "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\" "
            "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">"
            "<soap:Body><cteDadosMsg xmlns=\"http://www.portalfiscal.inf.br/cte/wsdl/CteRecepcao\">"
            "<enviCTe xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"3.00\"><idLote>1</idLote>");
  b.replace(b.rfind("</lote>"), 7, "</enviCTe></cteDadosMsg></soap:Body></soap:Envelope>");
  return b;
}());
// A batch inside 70 wrappers that each declare their namespace again.
CASE(BM_BatchInside70Wrappers, Batch(30 * kMiB).insert(38, Repeat("<erp xmlns=\"urn:erp\">", 70 * 21 + 1)) +
                                   Repeat("</erp>", 70 * 6 + 1));
// A document type of harmless declarations (no default, no entity) up to
// the bound on them, with comments and instructions between them.
CASE(BM_DocumentTypeDeclarationsAtTheirBound, [] {
  std::string subset;
  for (uint64_t i = 0; i < kBudget.documentTypeDeclarations; ++i) subset += "<!ATTLIST e" + std::to_string(i) + " a CDATA #IMPLIED><!--c--><?p?>";
  return "<!DOCTYPE CTe [" + subset + "]>" + Group("", "").substr(38);
}());
// The batch in the other encodings the parser decodes: UTF-16 (half the
// batch fills the size bound), EBCDIC by its code page, windows-1252, and
// Latin-1 texts whose every byte is two in UTF-8.
CASE(BM_Utf16Batch64MiB, [] {
  std::string batch = Batch(32 * kMiB - 4096);
  return cte::testing::Encoded(batch.replace(batch.find("UTF-8"), 5, "UTF-16"), "UTF-16");
}());
CASE(BM_PlainBatch64MiBInEbcdic, [] {
  std::string batch = Batch(64 * kMiB - 4096);
  return cte::testing::Encoded(batch.replace(batch.find("UTF-8"), 5, "IBM500"), "IBM500");
}());
CASE(BM_PlainBatch64MiBInWindows1252, [] {
  std::string batch = Batch(64 * kMiB - 4096);
  return cte::testing::Encoded(batch.replace(batch.find("UTF-8"), 5, "windows-1252"), "WINDOWS-1252");
}());
CASE(BM_Latin1TextsOfTwoByteCharacters64MiB, [] {
  std::string xml = Group("", Repeat("<t>" + std::string(4'900'000, '\xE7') + "</t>", 63 * kMiB));
  return xml.replace(xml.find("UTF-8"), 5, "ISO-8859-1");
}());
// Enumerations of as many values as one may hold, declared up to the size
// bound on the document type: the parse compares each value with those
// before it.
CASE(BM_EnumerationsAtTheDocumentTypeBound, [] {
  std::string values = "(v0";
  for (size_t i = 1; i < kBudget.enumerationValues; ++i) values += "|v" + std::to_string(i);
  values += ")";
  std::string subset;
  for (int i = 0; subset.size() + values.size() + 40 < kBudget.documentTypeBytes; ++i)
    subset += "<!ATTLIST e a" + std::to_string(i) + " " + values + " #IMPLIED>";
  return "<!DOCTYPE CTe [" + subset + "]>" + Group("", "").substr(38);
}());
// Content models of as many names as one may hold, up to the same bound.
CASE(BM_ContentModelsAtTheDocumentTypeBound, [] {
  std::string model = "(a0";
  for (size_t i = 1; i < kBudget.contentModelTokens; ++i) model += "|a" + std::to_string(i % 200);
  model += ")*";
  std::string subset;
  for (int i = 0; subset.size() + model.size() + 40 < kBudget.documentTypeBytes; ++i)
    subset += "<!ELEMENT e" + std::to_string(i) + " " + model + ">";
  return "<!DOCTYPE CTe [" + subset + "]>" + Group("", "").substr(38);
}());
// Under a document type that declares an ID, elements of prefixed names of
// 1,000 bytes with all the attributes they may have, up to the bound on the
// element names the attributes are looked up by.
CASE(BM_DeclaredAttributesAtTheirBound, [] {
  const std::string name = "p:" + std::string(kBudget.nameBytes - 2, 'e');
  const std::string element = "<" + name + Attributes(static_cast<int>(kBudget.attributesPerElement)) + "/>";
  const size_t count = kBudget.declaredAttributeLookups / (kBudget.attributesPerElement * (name.size() + 4)) - 10;
  return "<!DOCTYPE CTe [<!ATTLIST " + name + " a0 ID #IMPLIED a1 NMTOKEN #IMPLIED>]>" +
         Group(" xmlns:p=\"urn:p\"", Repeat(element, count * element.size())).substr(38);
}());
// Quotes in attribute values, and ">" in texts, each written at several
// bytes, up to the bound on the signed file's size.
CASE(BM_QuotesInValuesAtTheWrittenBound, [] {
  const std::string quotes(kBudget.writtenBytes / 6 / 2 - 4096, '"');
  return Group("", "<q a='" + quotes + "' b='" + quotes + "'/>");
}());
CASE(BM_GreaterThanInTextsAtTheWrittenBound, [] {
  const std::string closes(kBudget.writtenBytes / 4 / 2 - 4096, '>');
  return Group("", "<t>" + closes + "</t><t>" + closes + "</t>");
}());
// The floods the bounds refuse: answered at once.
CASE(BM_Refused100000Attributes, Group("", "<x" + Attributes(100'000) + "/>"));
CASE(BM_Refused300000Declarations, Group(Declarations(300'000), ""));
// What the scan does not read: a second byte-order mark before a UTF-16
// flood; an enumeration and a content model past their bounds.
CASE(BM_RefusedSecondMarkBefore100000Attributes, std::string("\xFF\xFE\xFF\xFE", 4) + [] {
  return cte::testing::Encoded(Group("", "<x" + Attributes(100'000) + "/>").replace(30, 5, "UTF-16"), "UTF-16LE");
}());
CASE(BM_RefusedEnumerationOf250000Values, [] {
  std::string values = "(v0";
  for (int i = 1; i < 250'000; ++i) values += "|v" + std::to_string(i);
  return "<!DOCTYPE CTe [<!ATTLIST x a " + values + ") #IMPLIED>]>" + Group("", "").substr(38);
}());
CASE(BM_RefusedContentModelOf1000000Names, [] {
  std::string model = "(a0";
  for (int i = 1; i < 1'000'000; ++i) model += "|a" + std::to_string(i);
  return "<!DOCTYPE CTe [<!ELEMENT x " + model + ")>]>" + Group("", Repeat("<a/>", 4 * 3'000'000)).substr(38);
}());
// Quotes whose signed file would pass the size cap.
CASE(BM_RefusedQuotesPastTheWrittenBound, Group("", "<q a='" + std::string(6'000'000, '"') + "' b='" +
                                                        std::string(6'000'000, '"') + "'/>"));
CASE(BM_Refused4000000Levels, Group("", Repeat("<a>", 3 * 4'000'000)));
CASE(BM_RefusedDefaultsOn100000Elements, [] {
  std::string defaults;
  for (int i = 0; i < 200; ++i) defaults += " xmlns:n" + std::to_string(i) + " CDATA \"urn:n" + std::to_string(i) + "\"";
  return "<!DOCTYPE CTe [<!ATTLIST e" + defaults + ">]>" + Group("", Repeat("<e/>", 4 * 100'000)).substr(38);
}());
// Aimed at the tables and walks a document picks the keys of, and at the
// bounds readers of the signed file hold it to. Tags past a few hundred
// bytes are held whole by libxml2's look-ahead until a long text lets it
// go: those below come in runs under the bound, each after such a text.
std::string LetGo() { return "<t>" + std::string(64 << 10, 't') + "</t>"; }
std::string Runs(const std::string& piece, size_t size) {
  const size_t perRun = (kBudget.lookAheadBytes - (64 << 10) - 4096) / piece.size();
  std::string out;
  out.reserve(size + piece.size());
  while (out.size() + piece.size() < size) {
    out += LetGo();
    for (size_t k = 0; k < perRun && out.size() + piece.size() < size; ++k) out += piece;
  }
  return out;
}
// Names whose FNV-1a with the fixed basis (as the tables hashed before)
// agree in their low 16 bits, the slots of a table at the bound on
// distinct strings: the low bits of each step depend only on the low bits
// before it, so a suffix of four letters is found for any state.
std::vector<std::string> FnvCollidingNames(size_t count, const std::string& after = "") {
  auto step = [](uint32_t h, unsigned char c) { return ((h ^ c) * 0x1B3u) & 0xFFFF; };
  uint32_t inverse = 1;  // of 0x1B3 modulo 2^16
  for (int k = 0; k < 16; ++k) inverse = (inverse * (2 - 0x1B3u * inverse)) & 0xFFFF;
  // The state each suffix (and what comes after it) needs to end at 0.
  std::vector<std::string> suffixFor(1 << 16);
  for (int a = 0; a < 26 * 26 * 26 * 26; ++a) {
    std::string suffix;
    for (int v = a, k = 0; k < 4; ++k, v /= 26) suffix += static_cast<char>('a' + v % 26);
    uint32_t h = 0;
    const std::string tail = suffix + after;
    for (auto it = tail.rbegin(); it != tail.rend(); ++it) h = ((h * inverse) & 0xFFFF) ^ static_cast<unsigned char>(*it);
    if (suffixFor[h].empty()) suffixFor[h] = suffix;
  }
  std::vector<std::string> names;
  for (size_t i = 0; names.size() < count; ++i) {
    std::string prefix = "k";
    for (size_t v = i, k = 0; k < 5; ++k, v /= 26) prefix += static_cast<char>('a' + v % 26);
    uint32_t h = 14695981039346656037ull & 0xFFFF;
    for (unsigned char c : prefix) h = step(h, c);
    if (!suffixFor[h].empty()) names.push_back(prefix + suffixFor[h]);
  }
  return names;
}
// 24,900 element names of one old slot, the last of them used up to the
// bound on elements.
CASE(BM_FnvCollidingNamesTheLastRepeated, Group("", [] {
       const std::vector<std::string> names = FnvCollidingNames(24'900);
       std::string out;
       for (const std::string& n : names) out += "<" + n + "/>";
       return out + Repeat("<" + names.back() + "/>", (kBudget.elementsAndAttributes - 30'000) * (names.back().size() + 3));
     }()));
// Attributes up to their bound, of names of one old slot of the attribute table (their
// FNV-1a, with the byte after each, agree in their low 10 bits), on as
// many elements as the bound on ordering attributes lets in.
CASE(BM_FnvCollidingAttributesAtTheOrderBound, Group("", [] {
       std::string attrs;
       for (const std::string& n : FnvCollidingNames(kBudget.attributesPerElement, "\xFF")) attrs += " " + n + "=\"\"";
       return Runs("<x" + attrs + "/>", 2'700 * (attrs.size() + 4));
     }()));
// A document type declaring attribute a an ID of 10,000 elements (its
// bound), then elements carrying a: of another name (the Id check looked
// each up among the 10,000), and of the declared names, each a value of
// its own (libxml2 and the scan keep every ID).
CASE(BM_DeclaredIdsLookedUpByUndeclaredElements, [] {
  std::string subset;
  for (uint64_t i = 0; i < kBudget.documentTypeDeclarations; ++i) subset += "<!ATTLIST e" + std::to_string(i) + " a ID #IMPLIED>";
  return "<!DOCTYPE CTe [" + subset + "]>" +
         Group("", Repeat("<x a=\"v\"/>", 10 * (kBudget.elementsAndAttributes / 2 - 100))).substr(38);
}());
// IDs up to their bound (libxml2 keeps each in a table and in its
// dictionary), among empty elements up to the bound on elements.
CASE(BM_DeclaredIdsAtTheirBound, [] {
  std::string subset;
  for (uint64_t i = 0; i < kBudget.documentTypeDeclarations; ++i) subset += "<!ATTLIST e" + std::to_string(i) + " a ID #IMPLIED>";
  std::string elements;
  for (uint64_t i = 0; i < kBudget.idValues; ++i)
    elements += "<e" + std::to_string(i % kBudget.documentTypeDeclarations) + " a=\"i" + std::to_string(i) + "\"/>";
  elements += Repeat("<a/>", 4 * (kBudget.elementsAndAttributes - 2 * kBudget.idValues - 100));
  return "<!DOCTYPE CTe [" + subset + "]>" + Group("", elements).substr(38);
}());
// Elements each carrying fifteen attributes declared IDREF, every value its
// own (libxml2 keeps each in its table of references and its dictionary):
// 60,000 of them, refused; and distinct references up to the bound they
// share with the IDs, among empty elements up to the bound on elements.
CASE(BM_RefusedIdReferencesOn60000Elements, [] {
  std::string declared;
  std::string elements;
  for (int a = 0; a < 15; ++a) declared += " r" + std::to_string(a) + " IDREF #IMPLIED";
  int value = 0;
  for (int e = 0; e < 60'000; ++e) {
    elements += "<x";
    for (int a = 0; a < 15; ++a) elements += " r" + std::to_string(a) + "=\"v" + std::to_string(value++) + "\"";
    elements += "/>";
  }
  return "<!DOCTYPE CTe [<!ATTLIST x" + declared + ">]>" + Group("", elements).substr(38);
}());
// libxml2 finds an attribute declared IDREF by the local names of element
// and attribute, and keeps a record, a link and a copy of the value for
// every one: fifteen declared for x, used on 60,000 and 240,000 elements
// <p:x> (11 and 44 MB), and as prefixed attributes of x; the value "a" on
// 3,600,000 such attributes (30 MB). Each refused; beside it its twin
// whose attributes are declared CDATA, which is signed. And one value on
// prefixed elements up to the bound, among empty elements up to the bound
// on elements.
std::string FifteenReferences(int elements, const std::string& element, const std::string& attributePrefix,
                              const std::string& type, bool oneValue) {
  // Names and values short enough that each tag is one libxml2 lets go of
  // (200 bytes at most), as in the files measured: single letters and
  // values of up to five base-36 digits, or r10 to r24 and "a".
  auto name = [&](int a) { return oneValue ? "r" + std::to_string(10 + a) : std::string(1, static_cast<char>('a' + a)); };
  auto base36 = [](int n) {
    std::string digits;
    do digits.insert(digits.begin(), "0123456789abcdefghijklmnopqrstuvwxyz"[n % 36]); while ((n /= 36) > 0);
    return digits;
  };
  std::string declared;
  for (int a = 0; a < 15; ++a) declared += " " + name(a) + " " + type + " #IMPLIED";
  std::string body;
  body.reserve(static_cast<size_t>(elements) * 200);
  int value = 0;
  for (int e = 0; e < elements; ++e) {
    body += "<" + element;
    for (int a = 0; a < 15; ++a)
      body += " " + attributePrefix + name(a) + "=\"" + (oneValue ? std::string("a") : "v" + base36(value++)) + "\"";
    body += "/>";
  }
  return "<!DOCTYPE CTe [<!ATTLIST x" + declared + ">]>" + Group(" xmlns:p=\"urn:p\"", body).substr(38);
}
CASE(BM_RefusedIdReferencesOn60000PrefixedElements, FifteenReferences(60'000, "p:x", "", "IDREF", false));
CASE(BM_IdReferencesOn60000PrefixedElementsCDataTwin, FifteenReferences(60'000, "p:x", "", "CDATA", false));
CASE(BM_RefusedIdReferencesOn240000PrefixedElements, FifteenReferences(240'000, "p:x", "", "IDREF", false));
CASE(BM_IdReferencesOn240000PrefixedElementsCDataTwin, FifteenReferences(240'000, "p:x", "", "CDATA", false));
CASE(BM_RefusedPrefixedIdReferencesOn60000Elements, FifteenReferences(60'000, "x", "p:", "IDREF", false));
CASE(BM_PrefixedIdReferencesOn60000ElementsCDataTwin, FifteenReferences(60'000, "x", "p:", "CDATA", false));
CASE(BM_RefusedOneValueOn3600000IdReferences, FifteenReferences(240'000, "p:x", "", "IDREF", true));
CASE(BM_OneValueOn3600000IdReferencesCDataTwin, FifteenReferences(240'000, "p:x", "", "CDATA", true));
CASE(BM_OneValueOnIdReferencesAtTheirBound, [] {
  std::string elements = Repeat("<p:x r=\"a\"/>", 12 * kBudget.idValues + 1);
  elements += Repeat("<a/>", 4 * (kBudget.elementsAndAttributes - 2 * kBudget.idValues - 100));
  return "<!DOCTYPE CTe [<!ATTLIST x r IDREF #IMPLIED>]>" + Group(" xmlns:p=\"urn:p\"", elements).substr(38);
}());
CASE(BM_IdReferencesAtTheirBound, [] {
  std::string elements;
  for (uint64_t i = 0; i < kBudget.idValues; ++i) elements += "<x r=\"v" + std::to_string(i) + "\"/>";
  elements += Repeat("<a/>", 4 * (kBudget.elementsAndAttributes - 2 * kBudget.idValues - 100));
  return "<!DOCTYPE CTe [<!ATTLIST x r IDREF #IMPLIED>]>" + Group("", elements).substr(38);
}());
CASE(BM_XmlIdsAtTheirBound, Group("", [] {
       std::string elements;
       for (uint64_t i = 0; i < kBudget.idValues; ++i) elements += "<e xml:id=\"i" + std::to_string(i) + "\"/>";
       return elements + Repeat("<a/>", 4 * (kBudget.elementsAndAttributes - 2 * kBudget.idValues - 100));
     }()));
// Distinct names a byte under the name bound, up to the dictionary's bound,
// used in turn up to the size cap.
CASE(BM_LongNamesAtTheDictionaryBound, Group("", [] {
       std::string names;
       for (uint64_t i = 0; i < kBudget.dictionaryBytes / kBudget.nameBytes - 100; ++i) {
         const std::string n = "n" + std::to_string(i);
         names += "<" + n + std::string(kBudget.nameBytes - 1 - n.size(), 'x') + "/>";
       }
       return Runs(names.substr(0, names.find("/>", 5 * kMiB) + 2), 62 * kMiB);
     }()));
// Start tags as large as the look-ahead lets them be, each after a text
// that lets it go, up to the size cap.
CASE(BM_StartTagsAtTheLookAheadBound, Group("", [] {
       const std::string value((kBudget.lookAheadBytes - (64 << 10) - 4096) / 2, 'v');
       return Repeat(LetGo() + "<v a=\"" + value + "\" b=\"" + value + "\"/>", 63 * kMiB);
     }()));
// The cases above that the look-ahead now refuses early, in runs it takes:
// all attributes at the order bound, declared attributes at their bound,
// quotes at the written bound; and prefixes as long as names may be.
CASE(BM_AttributesAtTheOrderBoundInRuns,
     Group("", Runs("<x" + Attributes(kAttributes) + "/>", 7'000 * (2 + Attributes(kAttributes).size() + 2))));
CASE(BM_DeclaredAttributesAtTheirBoundInRuns, [] {
  const std::string name = "p:" + std::string(kBudget.nameBytes - 2, 'e');
  const std::string element = "<" + name + Attributes(static_cast<int>(kBudget.attributesPerElement)) + "/>";
  const size_t count = kBudget.declaredAttributeLookups / (kBudget.attributesPerElement * (name.size() + 4)) - 10;
  return "<!DOCTYPE CTe [<!ATTLIST " + name + " a0 ID #IMPLIED a1 NMTOKEN #IMPLIED>]>" +
         Group(" xmlns:p=\"urn:p\"", Runs(element, count * element.size())).substr(38);
}());
CASE(BM_QuotesInValuesAtTheWrittenBoundInRuns, Group("", [] {
       const std::string quotes((kBudget.lookAheadBytes - (64 << 10) - 4096) / 6 / 2, '"');
       return Repeat(LetGo() + "<q a='" + quotes + "' b='" + quotes + "'/>", kBudget.writtenBytes / 6 - 4096);
     }()));
CASE(BM_NameLongPrefixesAtTheWorkBound, Group([] {
       std::string attrs;
       for (int i = 0; i + 1 < kInScope; ++i)
         attrs += " xmlns:" + std::string(kBudget.nameBytes - 8, 'p') + std::to_string(10 + i) + "=\"urn:n" +
                  std::to_string(i) + "\"";
       return attrs;
     }(), Repeat("<a/>", 4 * 280)));

}  // namespace

int main(int argc, char** argv) { return bench::RunBesidePlainBatch(argc, argv); }
