// What the signing writes, a reader that is not ours reads with its own
// defaults: xmllint (libxml2 without XML_PARSE_HUGE) reads the signed file
// at each bound the scan holds the document to, and one byte past it the
// document is refused before the parse. And the Id check looks each
// attribute up by its element and its name together.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "common/load/document_scan.h"
#include "common/load/refusals.h"
#include "signing/load_for_signing.h"
#include "signing/signing_form.h"
#include "tests/support/test_pki.h"

namespace {

using polvenir::kScanBudget;

struct Pki {
  testpki::Identity ca = testpki::MakeCA();
  testpki::Identity signer = testpki::Issue(ca, {});
};
const Pki& P() {
  static const Pki pki;
  return pki;
}

// The signed file, or why it was not signed.
struct Signed {
  std::string text, refusal;
};

Signed Sign(const std::string& xml) {
  polvenir::SigningCredential credential{P().signer.cert, P().signer.key};
  polvenir::TfrmMain form([&] { return credential; });
  Signed out;
  try {
    form.LoadXML(xml);
    if (form.prcAssinaXML()) out.text = form.SaveXML();
  } catch (const std::exception& e) {
    out.refusal = e.what();
  }
  return out;
}

// xmllint's verdict on the text as a file, with its defaults: "" when read.
std::string Xmllint(const std::string& text) {
  testpki::TempDir dir;
  const std::string file = dir.file("signed.xml"), errors = dir.file("errors.txt");
  std::ofstream(file, std::ios::binary) << text;
  const int status = std::system(("timeout 120 xmllint --noout '" + file + "' 2>'" + errors + "'").c_str());
  std::ifstream in(errors);
  std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return status == 0 ? "" : "xmllint: " + std::to_string(status) + " " + said.substr(0, 300);
}

std::string Cte(const std::string& inGroup, const std::string& prolog = "") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + prolog +
         "<CTe xmlns=\"http://www.portalfiscal.inf.br/cte\"><infCte versao=\"3.00\" Id=\"CTe1\"><ide/>" + inGroup +
         "</infCte></CTe>";
}

// The signing's words for a bound passed.
std::string Bound(cte::load::Refusal refusal, uint64_t limit) {
  return cte::load::RefusalText({refusal, {cte::load::Counted("limite", limit)}}, cte::load::Purpose::kSigning);
}

// At the bound, signed and read back by xmllint; past it, refused with the
// words of the bound.
void AtAndPast(const char* why, const std::string& at, const std::string& past, const std::string& refusal) {
  SCOPED_TRACE(why);
  const Signed s = Sign(at);
  ASSERT_EQ(s.refusal, "");
  ASSERT_FALSE(s.text.empty());
  EXPECT_EQ(Xmllint(s.text), "");
  const Signed refused = Sign(past);
  EXPECT_EQ(refused.refusal.substr(0, refusal.size()), refusal);
}

TEST(SignedReads, NamesOfTheirBoundAreSignedAndRead) {
  const size_t N = kScanBudget.nameBytes;
  const std::string n(N, 'n'), p(N / 2, 'p'), l(N - p.size() - 1, 'l');
  const std::string refusal = Bound(cte::load::Refusal::kNameTooLong, N);
  AtAndPast("an element and an attribute", Cte("<" + n + " " + n + "=\"v\"/>"),
            Cte("<" + n + " " + n + "x=\"v\"/>"), refusal);
  AtAndPast("a prefix and its local name", Cte("<" + p + ":" + l + " xmlns:" + p + "=\"urn:p\"/>"),
            Cte("<" + p + ":" + l + "x xmlns:" + p + "=\"urn:p\"/>"), refusal);
  AtAndPast("an instruction's target", Cte("<?" + n + " x?>"), Cte("<?" + n + "x x?>"), refusal);
}

// One start tag as large as the look-ahead lets it be, after a long text
// (which libxml2 lets go of as it reads it), its two values making up the
// rest: the largest the scan takes is signed, and read.
TEST(SignedReads, ATagOfTheLookAheadsBoundIsSignedAndRead) {
  const uint64_t L = kScanBudget.lookAheadBytes;
  const std::string before = "<t>" + std::string(256 << 10, 't') + "</t>";
  auto doc = [&](uint64_t tag) {  // <v a="..." b="..."/>
    const uint64_t values = tag - 14;
    return Cte(before + "<v a=\"" + std::string(values / 2, 'a') + "\" b=\"" + std::string(values - values / 2, 'b') +
               "\"/>");
  };
  // Taken and refused: the look-ahead holds with the tag only the few end
  // tags after it.
  uint64_t low = L - 64, high = L + 1;
  ASSERT_EQ(cte::load::RefusalBeforeParse(doc(low)), "");
  while (high - low > 1) {
    const uint64_t mid = (low + high) / 2;
    (cte::load::RefusalBeforeParse(doc(mid)).empty() ? low : high) = mid;
  }
  AtAndPast("a start tag", doc(low), doc(low + 1), Bound(cte::load::Refusal::kLookAhead, L));
}

// Distinct names whose bytes (with one each) make up the dictionary's
// bound, with the CT-e's own.
TEST(SignedReads, DistinctNamesOfTheDictionarysBoundAreSignedAndRead) {
  const uint64_t D = kScanBudget.dictionaryBytes;
  // The CT-e's own strings, counted by finding the least bound it passes
  // (the text made long enough that strings are kept at all).
  const std::string shell = Cte("<!--" + std::string(kScanBudget.distinctStrings, 'c') + "-->");
  uint64_t low = 0, high = 1 << 16;
  while (low < high) {
    polvenir::ScanBudget budget = kScanBudget;
    budget.dictionaryBytes = (low + high) / 2;
    if (cte::load::RefusalBeforeParse(shell, budget).empty())
      high = budget.dictionaryBytes;
    else
      low = budget.dictionaryBytes + 1;
  }
  ASSERT_GT(low, 0u);
  ASSERT_LT(low, 1u << 16);
  // Names a byte under the name bound (kept with one more), distinct by
  // their first bytes, and two that share what is left.
  uint64_t left = D - low;
  auto name = [](uint64_t i, uint64_t bytes) {
    std::string n = "n" + std::to_string(i);
    return n + std::string(bytes - n.size(), 'x');
  };
  std::string names;
  uint64_t i = 0;
  for (; left > 2 * kScanBudget.nameBytes; left -= kScanBudget.nameBytes) names += "<" + name(i++, kScanBudget.nameBytes - 1) + "/>";
  const uint64_t first = left / 2 - 1;
  const std::string one = name(i, first), other = name(i + 1, left - (first + 1) - 1);
  const std::string at = Cte("<!--c-->" + names + "<" + one + "/><" + other + "/>");
  const std::string past = Cte("<!--c-->" + names + "<" + one + "/><" + other + "x/>");
  AtAndPast("element names", at, past, Bound(cte::load::Refusal::kDictionary, D));
}

// Bytes the declared encoding's decoder refuses refuse the document for
// every reader, whichever decoder libxml2 reaches for the name (ICU's for
// HZ-GB-2312, iconv's for ISO-2022-JP), as xmllint refuses them: the
// sample's UTF-8 is never signed with the bytes those decoders refuse
// dropped. The same decoders still read what is theirs.
TEST(SignedReads, BytesTheDecoderRefusesRefuseTheDocument) {
  std::ifstream in(SIGNING_FIXTURES "/cte.xml", std::ios::binary);
  const std::string sample((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string utf8 = "encoding=\"UTF-8\"";
  ASSERT_NE(sample.find(utf8), std::string::npos);
  ASSERT_NE(sample.find("S\xC3\xA3o Paulo"), std::string::npos);
  for (const std::string encoding : {"HZ-GB-2312", "ISO-2022-JP"}) {
    SCOPED_TRACE(encoding);
    std::string xml = sample;
    xml.replace(xml.find(utf8), utf8.size(), "encoding=\"" + encoding + "\"");
    const std::string refusal = "bytes que não formam um caractere em " + encoding + " (a codificação";
    const Signed s = Sign(xml);
    EXPECT_EQ(s.text, "");
    EXPECT_NE(s.refusal.find(refusal), std::string::npos) << s.refusal;
    EXPECT_NE(cte::load::RefusalBeforeParse(xml).find(refusal), std::string::npos);
    EXPECT_NE(Xmllint(xml), "");

    std::string ascii = Cte("<xObs>Sao Paulo</xObs>");
    ascii.replace(ascii.find(utf8), utf8.size(), "encoding=\"" + encoding + "\"");
    const Signed read = Sign(ascii);
    EXPECT_EQ(read.refusal, "");
    EXPECT_NE(read.text.find("<xObs>Sao Paulo</xObs>"), std::string::npos);
  }
}

// An ID declared for one element is not one of another element that has an
// attribute of the same name; the prefixed names are matched as written.
TEST(SignedReads, DeclaredIdsAreLookedUpByElementAndAttribute) {
  const std::string declaredElsewhere = "O valor \"CTe1\" do Id do grupo <infCte> aparece também no atributo";
  struct Case { const char* why; std::string xml; std::string refusal; } cases[] = {
      {"declared on x, carried by y", Cte("<y ref=\"CTe1\"/>", "<!DOCTYPE CTe [<!ATTLIST x ref ID #IMPLIED>]>"), ""},
      {"declared on x, carried by x", Cte("<x ref=\"CTe1\"/>", "<!DOCTYPE CTe [<!ATTLIST x ref ID #IMPLIED>]>"),
       declaredElsewhere},
      {"declared on y after x", Cte("<x ref=\"CTe1\"/>", "<!DOCTYPE CTe [<!ATTLIST y ref ID #IMPLIED>]>"), ""},
      {"many declared, one of them carried",
       Cte("<e" + std::to_string(kScanBudget.documentTypeDeclarations - 1) + " ref=\"CTe1\"/>", "<!DOCTYPE CTe [" + [] {
             std::string d;
             for (size_t i = 0; i < kScanBudget.documentTypeDeclarations; ++i)
               d += "<!ATTLIST e" + std::to_string(i) + " ref ID #IMPLIED>";
             return d;
           }() + "]>"),
       declaredElsewhere},
      {"a prefixed element's declaration under another prefix",
       Cte("<q:x xmlns:q=\"urn:p\" q:ref=\"CTe1\"/>", "<!DOCTYPE CTe [<!ATTLIST p:x p:ref ID #IMPLIED>]>"), ""},
      {"an attribute declared ID first and CDATA after",
       Cte("<x ref=\"CTe1\"/>", "<!DOCTYPE CTe [<!ATTLIST x ref ID #IMPLIED><!ATTLIST x ref CDATA #IMPLIED>]>"),
       declaredElsewhere},
      {"an attribute declared CDATA first and ID after",
       Cte("<x ref=\"CTe1\"/>", "<!DOCTYPE CTe [<!ATTLIST x ref CDATA #IMPLIED><!ATTLIST x ref ID #IMPLIED>]>"), ""},
  };
  for (const Case& c : cases) {
    const Signed s = Sign(c.xml);
    EXPECT_EQ(s.refusal.substr(0, c.refusal.size()), c.refusal) << c.why;
    if (c.refusal.empty()) {
      EXPECT_FALSE(s.text.empty()) << c.why;
    }
  }
}

}  // namespace
