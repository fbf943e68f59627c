// The enveloped signature: what the signing form writes verifies with the
// xmlsec1 command against the test CA, breaks when the signed group changes,
// and keeps everything else of the document.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <libxml/globals.h>
#include <libxml/parser.h>
#include <sys/inotify.h>
#include <unistd.h>
#include <sys/stat.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/errors.h>
#include <xmlsec/openssl/app.h>
#include <xmlsec/openssl/crypto.h>
#include <xmlsec/openssl/evp.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmltree.h>

#include "common/files/regular_file.h"
#include "common/text/quoted_text.h"
#include "platform/gui/dialogs.h"
#include "platform/hostdir.h"
#include "polvenir.h"
#include "common/load/refusals.h"
#include "signing/load_for_signing.h"
#include "signing/signable_checks.h"
#include "signing/signing_form.h"
#include "tests/files/replace_test_support.h"
#include "tests/support/encoded.h"
#include "tests/support/large_files.h"
#include "tests/support/peak_memory.h"
#include "tests/support/special_files.h"
#include "tests/support/test_pki.h"
#include "tests/gui/host_application.h"

namespace {

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

constexpr const char* kKey = "35261211222333000181570010000001231123456788";

// The bounds the cases below are built at, from the signing's budget.
const int kInScope = static_cast<int>(polvenir::kScanBudget.namespacesInScope);
const std::string kInScopeRefusal = "O arquivo liga mais de " + cte::Thousands(polvenir::kScanBudget.namespacesInScope) +
                                    " namespaces distintos";
const int kDepth = static_cast<int>(polvenir::kScanBudget.depth);
const size_t kValueBytes = polvenir::kScanBudget.valueBytes;

std::string CteXml(const std::string& tail = "") {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><CTe xmlns=\"http://www.portalfiscal.inf.br/cte\">"
                     "<infCte versao=\"3.00\" Id=\"CTe") +
         kKey + "\"><ide><cUF>35</cUF><xMunIni>S\xC3\xA3o Paulo</xMunIni></ide><compl><xObs>a &amp; b &lt; c</xObs>"
                "</compl></infCte>" + tail + "</CTe>";
}

// The UTF-8 text in UTF-16 behind its byte-order mark, little-endian unless
// told otherwise.
std::string Utf16(const std::string& utf8, bool bigEndian = false) {
  std::string out;
  const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  for (char16_t u : u"\uFEFF" + text.toStdU16String()) {
    char high = static_cast<char>(u >> 8), low = static_cast<char>(u & 0xFF);
    out += bigEndian ? std::string{high, low} : std::string{low, high};
  }
  return out;
}

// Answers every window at once and remembers the messages shown.
class RecordingDialogs : public cte::gui::Dialogs {
 public:
  std::vector<QString> messages;
  cte::gui::MsgResult Message(QWidget*, cte::gui::MsgKind, const QString&, const QString& text,
                              cte::gui::MsgButtons) override {
    messages.push_back(text);
    return cte::gui::MsgResult::Ok;
  }
  QString OpenFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
  QString SaveFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
  std::optional<QString> Passphrase(QWidget*, const QString&) override { return std::nullopt; }
  bool OpenUrl(const QString&) override { return false; }
};

class Signing : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    cte::gui::testing::MakeHostApplication();  // the error box is answered in this host's application
    ca = new testpki::Identity(testpki::MakeCA());
    testpki::CertOptions o;
    signer = new testpki::Identity(testpki::Issue(*ca, o));
  }
  static void TearDownTestSuite() {
    delete signer;
    delete ca;
  }

  void SetUp() override {
    testpki::WriteFile(dir.file("ca.pem"), testpki::CertPem(ca->cert), 0644);
    cte::SetHostProgramFolderForTesting(dir.path());
    cte::gui::SetDialogsForTesting(&dialogs);
  }
  void TearDown() override {
    cte::SetHostProgramFolderForTesting("");
    cte::gui::SetDialogsForTesting(nullptr);
  }

  static polvenir::CredentialChooser Chooser() {
    return [] { return polvenir::SigningCredential{signer->cert, signer->key}; };
  }
  static polvenir::CredentialChooser Cancel() {
    return [] { return std::optional<polvenir::SigningCredential>(); };
  }

  // Signs the file in place through the signing form; 0 or -1.
  int SignFile(const std::string& path, polvenir::CredentialChooser chooser) {
    polvenir::TfrmMain form(std::move(chooser));
    return form.SignFile(path);
  }

  // Runs the xmlsec1 command; true when the signature verifies against the CA.
  bool Verifies(const std::string& path, const std::string& idElement = "infCte") {
    std::string cmd = "xmlsec1 --verify --trusted-pem " + dir.file("ca.pem") +
                      " --id-attr:Id http://www.portalfiscal.inf.br/cte:" + idElement + " " + path +
                      " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
  }

  std::string WriteDoc(const std::string& name, const std::string& xml) {
    std::string path = dir.file(name);
    testpki::WriteFile(path, xml, 0644);
    return path;
  }

  static inline testpki::Identity* ca = nullptr;
  static inline testpki::Identity* signer = nullptr;
  testpki::TempDir dir;
  RecordingDialogs dialogs;
};

TEST_F(Signing, SignedCteVerifiesAndKeepsEverythingElse) {
  std::string path = WriteDoc("cte.xml", CteXml());
  ASSERT_EQ(SignFile(path, Chooser()), 0);
  std::string out = Read(path);
  EXPECT_TRUE(Verifies(path));

  // The document before the signature is unchanged (declaration aside), and
  // the signature is the last child of CTe.
  std::string original = CteXml();
  std::string body = original.substr(original.find("?>") + 2);
  size_t sigAt = out.find("<Signature ");
  ASSERT_NE(sigAt, std::string::npos);
  EXPECT_EQ(out.substr(0, sigAt),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>" + body.substr(0, body.size() - std::string("</CTe>").size()));
  EXPECT_EQ(out.substr(out.size() - 6), "</CTe>");

  // The exact shape: default XML-DSig namespace, URI of the group, one-line
  // values, only the certificate as key information.
  std::string sig = out.substr(sigAt);
  EXPECT_EQ(sig.find("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
                     "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
                     "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>"
                     "<Reference URI=\"#CTe" + std::string(kKey) + "\"><Transforms>"
                     "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
                     "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/></Transforms>"
                     "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/><DigestValue>"),
            0u);
  EXPECT_EQ(sig.find('\n'), std::string::npos);
  EXPECT_NE(sig.find("</SignatureValue><KeyInfo><X509Data><X509Certificate>"), std::string::npos);
  EXPECT_NE(sig.find("</X509Certificate></X509Data></KeyInfo></Signature>"), std::string::npos);
  EXPECT_EQ(sig.find("KeyValue"), std::string::npos);
  EXPECT_EQ(sig.find("X509IssuerSerial"), std::string::npos);

  // One byte of the signed group changed: the signature no longer verifies.
  std::string tampered = out;
  tampered.replace(tampered.find("<cUF>35"), 7, "<cUF>36");
  std::string tamperedPath = WriteDoc("tampered.xml", tampered);
  EXPECT_FALSE(Verifies(tamperedPath));
}

// A fixed key and fixed documents: the signed bytes are those the signing has
// always written (PKCS #1 v1.5 is deterministic), and xmlsec1 accepts them.
TEST_F(Signing, SignedBytesStayTheSame) {
  std::string fixtures = SIGNING_FIXTURES;
  std::string pem = Read(fixtures + "/signer.pem");
  std::shared_ptr<BIO> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
  std::shared_ptr<X509> cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr), X509_free);
  std::shared_ptr<EVP_PKEY> key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr), EVP_PKEY_free);
  ASSERT_TRUE(cert && key);
  struct Case { const char* name; const char* group; } cases[] = {{"cte", "infCte"}, {"event", "infEvento"}};
  for (const auto& c : cases) {
    std::string path = WriteDoc(std::string(c.name) + ".xml", Read(fixtures + "/" + c.name + ".xml"));
    ASSERT_EQ(SignFile(path, [&] { return polvenir::SigningCredential{cert, key}; }), 0) << c.name;
    EXPECT_EQ(Read(path), Read(fixtures + "/" + c.name + ".signed.xml")) << c.name;
    std::string cmd = "xmlsec1 --verify --trusted-pem " + fixtures + "/signer.pem --id-attr:Id "
                      "http://www.portalfiscal.inf.br/cte:" + c.group + " " + path + " >/dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << c.name;
  }
}

// xmlsec's own signer, given our template with its values emptied, computes
// the same digest and signature as ours on documents that exercise
// canonicalisation: namespaces and xml: attributes inherited from ancestors,
// comments and processing instructions inside the group (dropped), CDATA,
// characters escaped in text and attributes, a group deeper in the tree, a
// document already signed, other declared encodings (UTF-16 in both byte
// orders, one with a character whose high byte is zero after an ASCII one).
TEST_F(Signing, SameValuesAsXmlsecOnAwkwardDocuments) {
  static std::once_flag once;
  std::call_once(once, [] {
    ASSERT_TRUE(xmlSecInit() >= 0 && xmlSecOpenSSLAppInit(nullptr) >= 0 && xmlSecOpenSSLInit() >= 0);
    xmlSecErrorsSetCallback([](const char*, int, const char*, const char*, const char*, int, const char*) {});
  });
  const std::string ns = "xmlns=\"http://www.portalfiscal.inf.br/cte\"";
  const std::string id = std::string("Id=\"CTe") + kKey + "\"";
  struct Case {
    const char* name;
    std::string xml;
  } cases[] = {
      {"namespaces", "<CTe " + ns + " xmlns:a=\"urn:a\" xmlns:unused=\"urn:u\" xml:lang=\"pt-BR\"><infCte " + id +
                         " versao=\"3.00\"><a:x a:k=\"1\">v</a:x><ide xmlns:b=\"urn:b\"><b:y/></ide></infCte></CTe>"},
      {"awkward-text", "<CTe " + ns + "><infCte " + id + " b=\"2\" a=\"&quot;&lt;&#9;&#10;&amp;\"><!-- c -->"
                           "<?pi data?><x>a &amp; b &gt; c&#13;</x><y><![CDATA[<z> & ]]></y>\n  <e/></infCte></CTe>"},
      {"deeper", "<cteProc " + ns + " versao=\"3.00\">\n  <CTe>\n    <infCte " + id +
                     "><ide><cUF>35</cUF></ide></infCte>\n  </CTe>\n  <protCTe/>\n</cteProc>\n"},
      {"event", "<eventoCTe " + ns + " versao=\"3.00\"><infEvento Id=\"ID1101113526121122233300018157001000000123"
                    "1123456788001\"><cOrgao>35</cOrgao></infEvento></eventoCTe>"},
      {"cp1252", "<?xml version=\"1.0\" encoding=\"windows-1252\"?><CTe " + ns + "><infCte " + id +
                     "><xObs>S\xE3o Jo\xE3o \x80</xObs></infCte></CTe>"},
      {"utf-16be", Utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?><CTe " + ns + "><infCte " + id +
                             "><xObs>S\xC3\xA3o Paulo</xObs></infCte></CTe>", true)},
      // Little-endian "a\u0100" is 61 00 00 01: zero bytes side by side, but
      // in two characters.
      {"utf-16le", Utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?><CTe " + ns + "><infCte " + id +
                             "><xObs>a\xC4\x80" "b</xObs></infCte></CTe>")},
  };
  std::string signedOnce;
  for (const auto& c : cases) {
    std::string path = WriteDoc(std::string(c.name) + ".xml", c.xml);
    ASSERT_EQ(SignFile(path, Chooser()), 0) << c.name;
    EXPECT_TRUE(Verifies(path, c.name == std::string("event") ? "infEvento" : "infCte")) << c.name;
    if (c.name == std::string("namespaces")) signedOnce = Read(path);
  }
  // Signed again: the new signature goes beside the first.
  std::string twice = WriteDoc("twice.xml", signedOnce);
  ASSERT_EQ(SignFile(twice, Chooser()), 0);
  EXPECT_TRUE(Verifies(twice));

  std::vector<std::string> paths;
  for (const auto& c : cases) paths.push_back(dir.file(std::string(c.name) + ".xml"));
  paths.push_back(twice);
  for (const std::string& path : paths) {
    std::string ours = Read(path);
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
        xmlReadMemory(ours.data(), static_cast<int>(ours.size()), nullptr, nullptr, 0), xmlFreeDoc);
    ASSERT_TRUE(doc) << path;
    // The last signature in document order is the one just made; its group
    // is the element its reference names.
    xmlNodePtr sig = nullptr;
    std::function<void(xmlNodePtr)> walk = [&](xmlNodePtr n) {
      for (; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE) continue;
        if (xmlStrEqual(n->name, BAD_CAST "Signature")) sig = n;
        if (xmlHasProp(n, BAD_CAST "Id"))
          xmlAddID(nullptr, doc.get(), xmlHasProp(n, BAD_CAST "Id")->children->content, xmlHasProp(n, BAD_CAST "Id"));
        walk(n->children);
      }
    };
    walk(xmlDocGetRootElement(doc.get()));
    ASSERT_TRUE(sig) << path;
    xmlNodePtr digest = xmlSecFindNode(sig, xmlSecNodeDigestValue, xmlSecDSigNs);
    xmlNodePtr value = xmlSecFindChild(sig, xmlSecNodeSignatureValue, xmlSecDSigNs);
    xmlNodePtr keyInfo = xmlSecFindChild(sig, xmlSecNodeKeyInfo, xmlSecDSigNs);
    ASSERT_TRUE(digest && value && keyInfo) << path;
    std::string ourDigest = reinterpret_cast<const char*>(digest->children->content);
    std::string ourValue = reinterpret_cast<const char*>(value->children->content);
    xmlNodeSetContent(digest, nullptr);
    xmlNodeSetContent(value, nullptr);
    xmlUnlinkNode(keyInfo);
    xmlFreeNode(keyInfo);

    xmlSecDSigCtxPtr ctx = xmlSecDSigCtxCreate(nullptr);
    EVP_PKEY_up_ref(signer->key.get());
    ctx->signKey = xmlSecKeyCreate();
    xmlSecKeySetValue(ctx->signKey, xmlSecOpenSSLEvpKeyAdopt(signer->key.get()));
    EXPECT_EQ(xmlSecDSigCtxSign(ctx, sig), 0) << path;
    xmlSecDSigCtxDestroy(ctx);
    auto oneLine = [](const xmlChar* t) {
      std::string s = reinterpret_cast<const char*>(t);
      s.erase(std::remove_if(s.begin(), s.end(), [](char ch) { return ch == '\n' || ch == '\r'; }), s.end());
      return s;
    };
    EXPECT_EQ(oneLine(digest->children->content), ourDigest) << path;
    EXPECT_EQ(oneLine(value->children->content), ourValue) << path;
  }
}

// The mirror's positions: attributes beneath their element, blank text and
// processing instructions left out, prefixes in the names; and a removal is
// seen by the next lookup.
TEST_F(Signing, MirrorPositionsAndRemoval) {
  std::string path = WriteDoc("mirror.xml", "<?xml version=\"1.0\"?><!-- c --><?pi x?><r a=\"1\" p:b=\"2\" "
                                            "xmlns:p=\"u\"> <e>t</e><![CDATA[x]]><!-- k --><p:f/></r>");
  polvenir::TfrmMain form(Chooser());
  form.XMLFileName = path;
  form.prcCarregaXML();
  struct Case { const char* name; int start; int want; } cases[] = {
      {"#comment", 0, 1}, {"r", 0, 2},      {"a", 0, 3},         {"p:b", 0, 4}, {"b", 0, 0},
      {"e", 0, 5},        {"#text", 0, 6},  {"#cdata-section", 0, 7}, {"#comment", 2, 8}, {"p:f", 0, 9},
      {"f", 0, 0},        {"e", 6, 0},      {"r", -3, 2},        {"r", 99, 0},  {"#document", 0, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(form.fncgetNode(c.name, c.start), c.want) << c.name << " " << c.start;

  form.prcremoveNode("a");
  form.prcremoveNode("e");
  form.prcremoveNode("#comment");  // comments stay
  EXPECT_EQ(form.fncgetNode("p:b", 0), 3);
  EXPECT_EQ(form.fncgetNode("#text", 0), 0);
  EXPECT_EQ(form.fncgetNode("#comment", 2), 5);
  EXPECT_EQ(form.fncgetNode("p:f", 0), 6);
  form.prcSalvaXML();
  EXPECT_EQ(Read(path), "<?xml version=\"1.0\" encoding=\"utf-8\"?><!-- c --><?pi x?><r xmlns:p=\"u\" p:b=\"2\"> "
                        "<![CDATA[x]]><!-- k --><p:f/></r>");
}

TEST_F(Signing, EachSignedGroupKind) {
  struct Case { const char* why; std::string xml; const char* group; std::string uri; } cases[] = {
      {"cancellation", "<cancCTe xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"1.04\"><infCanc Id=\"ID1\">"
                       "<tpAmb>2</tpAmb></infCanc></cancCTe>", "infCanc", "#ID1"},
      {"voiding", "<inutCTe xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"3.00\"><infInut Id=\"ID2\">"
                  "<tpAmb>2</tpAmb></infInut></inutCTe>", "infInut", "#ID2"},
      {"event", "<eventoCTe xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"3.00\"><infEvento Id=\"ID3\">"
                "<tpAmb>2</tpAmb></infEvento></eventoCTe>", "infEvento", "#ID3"},
      {"cancellation before an event", "<x xmlns=\"http://www.portalfiscal.inf.br/cte\"><infEvento Id=\"E\"/>"
                                       "<infCanc Id=\"C\"/></x>", "infCanc", "#C"},
  };
  for (auto& c : cases) {
    std::string path = WriteDoc("doc.xml", c.xml);
    ASSERT_EQ(SignFile(path, Chooser()), 0) << c.why;
    std::string out = Read(path);
    EXPECT_NE(out.find("<Reference URI=\"" + c.uri + "\">"), std::string::npos) << c.why;
    EXPECT_TRUE(Verifies(path, c.group)) << c.why;
  }
}

TEST_F(Signing, BatchSignsTheFirstCteInsideThatCte) {
  std::string one = CteXml().substr(CteXml().find("?>") + 2);
  std::string two = one;
  two.replace(two.find(kKey), 44, "35261211222333000181570010000001241123456780");
  std::string batch = "<enviCTe xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"3.00\"><idLote>1</idLote>" +
                      one + two + "</enviCTe>";
  std::string path = WriteDoc("batch.xml", batch);
  ASSERT_EQ(SignFile(path, Chooser()), 0);
  std::string out = Read(path);
  size_t firstEnd = out.find("</CTe>");
  size_t sigAt = out.find("<Signature ");
  EXPECT_LT(sigAt, firstEnd);  // inside the first CT-e
  EXPECT_GT(sigAt, out.find("</infCte>"));
  EXPECT_EQ(out.find("<Signature ", sigAt + 1), std::string::npos);
  EXPECT_TRUE(Verifies(path));
}

// Groups of the signed name in two namespaces, or in one and in none, are
// refused naming both, whether the other stands before the document's own
// group (where it would be taken) or after it, and nothing is written: a
// reader by namespace and a reader by name would take different groups.
// Groups all in one namespace, prefixed or not, or all in none, sign.
TEST_F(Signing, GroupsOfTheSignedNameInTwoNamespacesAreRefusedNamingBoth) {
  const std::string cte = "http://www.portalfiscal.inf.br/cte";
  const std::string own = std::string("<infCte versao=\"3.00\" Id=\"CTe") + kKey + "\"><ide><cUF>35</cUF></ide></infCte>";
  auto document = [&](const std::string& before, const std::string& after, const std::string& root = "") {
    return "<CTe xmlns=\"" + cte + "\"" + root + ">" + before + own + after + "</CTe>";
  };
  const std::string readings = "; quem lesse o arquivo pelo namespace e quem o lesse só pelo nome tomariam grupos "
                               "diferentes, e a assinatura não pode valer para os dois. O arquivo não foi gerado como "
                               "deve ser um documento do CT-e: gere-o novamente no sistema emissor e assine o novo "
                               "arquivo.";
  auto two = [&](const std::string& taken, const std::string& other) {
    return "Error: O arquivo tem grupos <infCte> em dois namespaces, \"" + taken + "\" e \"" + other + "\"" + readings;
  };
  auto andNone = [&](const std::string& ns) {
    return "Error: O arquivo tem grupos <infCte> no namespace \"" + ns + "\" e outros sem namespace" + readings;
  };
  const std::string longNs = "urn:" + std::string(100, 'n');
  struct Refused { const char* why; std::string xml, box; } refused[] = {
      {"another namespace before", document("<infCte xmlns=\"urn:outro\" Id=\"OUTRO1\"/>", ""), two("urn:outro", cte)},
      {"another namespace after", document("", "<infCte xmlns=\"urn:outro\" Id=\"OUTRO1\"/>"), two(cte, "urn:outro")},
      {"another namespace, prefixed", document("<o:infCte xmlns:o=\"urn:outro\" Id=\"OUTRO1\"/>", ""),
       two(cte, "urn:outro")},
      {"another namespace deep inside", document("", "<x><y><infCte xmlns=\"urn:outro\"/></y></x>"),
       two(cte, "urn:outro")},
      {"no namespace before", document("<infCte xmlns=\"\" Id=\"OUTRO1\"/>", ""), andNone(cte)},
      {"a namespace after, the document in none",
       std::string("<CTe><infCte Id=\"CTe") + kKey + "\"/><infCte xmlns=\"urn:outro\"/></CTe>", andNone("urn:outro")},
      {"a long namespace, quoted cut", document("", "<infCte xmlns=\"" + longNs + "\"/>"),
       two(cte, longNs.substr(0, 60) + "...")},
  };
  for (const Refused& c : refused) {
    dialogs.messages.clear();
    const std::string path = WriteDoc("doc.xml", c.xml);
    int chosen = 0;
    EXPECT_EQ(SignFile(path, [&] { return ++chosen, polvenir::SigningCredential{signer->cert, signer->key}; }), -1)
        << c.why;
    EXPECT_EQ(chosen, 0) << c.why;  // refused before the picker
    EXPECT_EQ(Read(path), c.xml) << c.why;
    EXPECT_EQ(dialogs.messages, std::vector<QString>{QString::fromStdString(c.box)}) << c.why;
  }

  struct Signed { const char* why; std::string xml, idAttr; } signs[] = {
      {"a second group in the same namespace, prefixed",
       document("", "<c:infCte Id=\"CTe2\"/>", " xmlns:c=\"" + cte + "\""), cte + ":infCte"},
      {"the same namespace declared again", document("", "<x xmlns=\"" + cte + "\"><infCte Id=\"CTe2\"/></x>"),
       cte + ":infCte"},
      {"every group in no namespace",
       std::string("<CTe><infCte Id=\"CTe") + kKey + "\"><ide/></infCte><x><infCte Id=\"CTe2\"/></x></CTe>", "infCte"},
  };
  for (const Signed& c : signs) {
    dialogs.messages.clear();
    const std::string path = WriteDoc("doc.xml", c.xml);
    ASSERT_EQ(SignFile(path, Chooser()), 0) << c.why;
    EXPECT_NE(Read(path).find(std::string("<Reference URI=\"#CTe") + kKey + "\">"), std::string::npos) << c.why;
    const std::string verify = "xmlsec1 --verify --trusted-pem " + dir.file("ca.pem") + " --id-attr:Id " + c.idAttr +
                               " " + path + " >/dev/null 2>&1";
    EXPECT_EQ(std::system(verify.c_str()), 0) << c.why;
    EXPECT_TRUE(dialogs.messages.empty()) << c.why;
  }
}

TEST_F(Signing, SignatureGoesBeforeTrailingWhitespace) {
  std::string xml = CteXml();
  xml.replace(xml.rfind("</CTe>"), 6, "\n  </CTe>");
  std::string path = WriteDoc("ws.xml", xml);
  ASSERT_EQ(SignFile(path, Chooser()), 0);
  std::string out = Read(path);
  EXPECT_NE(out.find("</Signature>\n  </CTe>"), std::string::npos);
  EXPECT_TRUE(Verifies(path));
}

TEST_F(Signing, FailuresAndCancelLeaveTheFileUntouched) {
  // Every failure the clerk can mend is told in a box; a chooser's own
  // failure was told by the chooser, and a cancel is no failure.
  std::shared_ptr<EVP_PKEY> ecKey(EVP_EC_gen("P-256"), EVP_PKEY_free);
  ASSERT_TRUE(ecKey);
  struct Case { const char* why; std::string xml; polvenir::CredentialChooser chooser; const char* box; } cases[] = {
      {"picker cancelled", CteXml(), Cancel(), nullptr},
      {"no signed group", "<CTe xmlns=\"http://www.portalfiscal.inf.br/cte\"><outro Id=\"1\"/></CTe>", Chooser(),
       "Error: O arquivo não tem nenhum dos grupos que a assinatura cobre (<infCte>, <infCanc>, <infInut> ou "
       "<infEvento>); não é um documento do CT-e que se assine. Verifique se é o arquivo certo ou gere-o novamente no "
       "sistema emissor."},
      {"no Id anywhere", "<CTe xmlns=\"http://www.portalfiscal.inf.br/cte\"><infCte versao=\"3.00\"/></CTe>",
       Chooser(), "Error: O grupo <infCte> não tem o atributo Id, pelo qual a assinatura aponta para ele (em um CT-e, "
       "\"CTe\" seguido da chave de acesso), e o arquivo não tem nenhum outro Id. O arquivo não foi gerado"},
      {"only a prefixed Id",
       "<CTe xmlns=\"http://www.portalfiscal.inf.br/cte\" xmlns:x=\"urn:x\"><infCte x:Id=\"CTe1\"/></CTe>", Chooser(),
       "Error: O grupo <infCte> não tem o atributo Id"},
      {"not well-formed", "<CTe><infCte Id=\"1\">", Chooser(), "Error: O arquivo não é um XML bem formado"},
      {"chooser fails", CteXml(), [] () -> std::optional<polvenir::SigningCredential> {
         throw std::runtime_error("no certificate"); }, nullptr},
      {"certificate without key", CteXml(), [] {
         return std::optional<polvenir::SigningCredential>(polvenir::SigningCredential{signer->cert, nullptr}); },
       "Error: O certificado escolhido veio sem a sua chave privada, sem a qual não se assina, e o documento não foi "
       "assinado. Ponha na pasta de certificados o arquivo do certificado com a sua chave (o .pfx, ou um .pem com a "
       "chave) ou escolha outro certificado."},
      {"key not RSA", CteXml(), [ecKey] {
         return std::optional<polvenir::SigningCredential>(polvenir::SigningCredential{signer->cert, ecKey}); },
       "Error: A chave do certificado escolhido não é uma chave RSA"},
  };
  for (auto& c : cases) {
    dialogs.messages.clear();
    std::string path = WriteDoc("doc.xml", c.xml);
    EXPECT_EQ(SignFile(path, c.chooser), -1) << c.why;
    EXPECT_EQ(Read(path), c.xml) << c.why;
    if (!c.box) {
      EXPECT_TRUE(dialogs.messages.empty()) << c.why;
      continue;
    }
    ASSERT_EQ(dialogs.messages.size(), 1u) << c.why;  // one box: a failed load is not told twice
    EXPECT_EQ(dialogs.messages[0].toStdString().rfind(c.box, 0), 0u) << c.why << ": " << dialogs.messages[0].toStdString();
  }
  std::string missing = dir.file("missing.xml");
  EXPECT_EQ(SignFile(missing, Chooser()), -1);
  EXPECT_FALSE(std::filesystem::exists(missing));
}

// A document another user put in a sticky folder open to all is not signed
// in place, by root either: the call fails and the file stays the planter's,
// as it was. The folder owner's document there is signed.
TEST_F(Signing, AStrangersDocumentInAStickyFolderOpenToAllIsNotWritten) {
  if (::geteuid() != 0) GTEST_SKIP() << "files of other users need root";
  const std::string open = dir.file("open");
  std::filesystem::create_directory(open);
  ASSERT_EQ(::chmod(open.c_str(), 01777), 0);
  const std::string planted = open + "/planted.xml", owners = open + "/owners.xml";
  testpki::WriteFile(planted, CteXml(), 0666);
  ASSERT_EQ(::chown(planted.c_str(), 1002, 1002), 0);
  testpki::WriteFile(owners, CteXml(), 0644);
  struct stat before {}, after {};
  ASSERT_EQ(::stat(planted.c_str(), &before), 0);
  EXPECT_EQ(SignFile(planted, Chooser()), -1);
  ASSERT_EQ(::stat(planted.c_str(), &after), 0);
  EXPECT_EQ(Read(planted), CteXml());
  EXPECT_TRUE(after.st_ino == before.st_ino && after.st_uid == 1002u && after.st_mode == before.st_mode);
  EXPECT_EQ(SignFile(owners, Chooser()), 0);
  EXPECT_TRUE(Verifies(owners));
}

// A document past the size bound is not read: one of 1 TiB, far more than
// memory could hold, and one that never ends. The load fails as a document
// that does not parse does, the bound named in its "Error: " box; no
// certificate is asked for and the file stays as it was.
TEST_F(Signing, DocumentPastTheSizeBoundIsNotReadAndTheBoundIsShown) {
  const std::string huge = dir.file("huge.xml"), endless = dir.file("endless.xml");
  ASSERT_TRUE(cte::testing::MakeSparseFile(huge, cte::testing::kTiB, CteXml()));
  std::filesystem::create_symlink("/proc/self/pagemap", endless);
  for (const std::string& path : {huge, endless}) {
    dialogs.messages.clear();
    bool asked = false;
    int result = 0;
    {
      cte::testing::Watchdog watchdog("signing " + path);
      result = SignFile(path, [&] {
        asked = true;
        return std::optional<polvenir::SigningCredential>();
      });
    }
    EXPECT_EQ(result, -1) << path;
    EXPECT_FALSE(asked) << path;
    ASSERT_EQ(dialogs.messages.size(), 1u) << path;
    EXPECT_EQ(dialogs.messages[0].toStdString(),
              "Error: Não foi possível ler o arquivo \"" + path + "\": ele tem mais de 64 MiB, muito além do que um arquivo desse tipo tem. Verifique se é o arquivo certo.");
  }
  EXPECT_EQ(std::filesystem::file_size(huge), static_cast<std::uintmax_t>(cte::testing::kTiB));
}

TEST_F(Signing, ExternalEntitiesAndDtdsAreNeverLoaded) {
  // A DTD and an entity pointing outside: refused before the parse, so
  // nothing is fetched or expanded.
  testpki::WriteFile(dir.file("secret.txt"), "SEGREDO", 0644);
  std::string xml = "<?xml version=\"1.0\"?><!DOCTYPE CTe SYSTEM \"http://127.0.0.1:9/x.dtd\" [<!ENTITY e SYSTEM \"" +
                    dir.file("secret.txt") + "\">]><CTe xmlns=\"http://www.portalfiscal.inf.br/cte\">"
                    "<infCte Id=\"CTe1\"><xObs>&e;</xObs></infCte></CTe>";
  std::string path = WriteDoc("dtd.xml", xml);
  polvenir::TfrmMain form(Chooser());
  form.XMLFileName = path;
  form.prcCarregaXML();
  EXPECT_EQ(form.SaveXML().find("SEGREDO"), std::string::npos);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_TRUE(dialogs.messages[0].startsWith("Error: O arquivo traz um DOCTYPE que aponta para o DTD externo "
                                             "\"http://127.0.0.1:9/x.dtd\""));
  EXPECT_EQ(SignFile(path, Chooser()), -1);
  EXPECT_EQ(Read(path), xml);
}

// Documents whose signature a standard verifier would reject though libxml2's
// canonical form (ours and xmlsec's) agrees with itself, or that cannot be
// signed as they stand: refused before the certificate is chosen, the file
// untouched, one "Error: " box naming what in the file stands in the way and
// telling to generate it again (the exact texts: SigningExports). The reason
// is also the failure's, unless the load already failed.
TEST_F(Signing, DocumentsAVerifierWouldReadDifferentlyAreRefusedBeforeThePicker) {
  auto cte = [](const std::string& prolog, const std::string& rootAttrs, const std::string& groupAttrs,
                const std::string& inGroup, const std::string& afterGroup = "") {
    return prolog + "<CTe xmlns=\"http://www.portalfiscal.inf.br/cte\"" + rootAttrs + "><infCte Id=\"CTe1\"" +
           groupAttrs + "><ide><cUF>35</cUF>" + inGroup + "</ide></infCte>" + afterGroup + "</CTe>";
  };
  auto withId = [&](const std::string& id) {
    std::string xml = cte("", "", "", "");
    return xml.replace(xml.find("Id=\"CTe1\""), 9, "Id=\"" + id + "\"");
  };
  auto notNcName = [](const std::string& id) {
    return "O Id \"" + id + "\" do grupo <infCte> não é um identificador válido";
  };
  auto alsoIn = [](const std::string& attribute, const std::string& where) {
    return "O valor \"CTe1\" do Id do grupo <infCte> aparece também no atributo \"" + attribute + "\" " + where;
  };
  auto declaredIn = [&](const std::string& attribute, const std::string& where) {
    return alsoIn(attribute, where) + ", que o DOCTYPE do arquivo declara como identificador (ID);";
  };
  auto ns = [](const std::string& name, const std::string& prefix, const std::string& character) {
    return (prefix.empty() ? "O namespace padrão \"" + name + "\""
                           : "O namespace \"" + name + "\", declarado para o prefixo \"" + prefix + "\",") +
           " contém " + character + ";";
  };
  // The byte the NUL starts at, counted from 1, in the file made of this
  // ASCII text: as it stands, or in UTF-16 behind its byte-order mark.
  auto nulAt = [](const std::string& ascii, bool utf16 = false) {
    size_t at = utf16 ? 2 + 2 * ascii.find('\0') : ascii.find('\0');
    return "um caractere nulo (código 0) no byte " + std::to_string(at + 1) + ",";
  };
  const std::string nul(1, '\0');
  const std::string nulAfter = cte("", "", "", "") + nul + "<!-- depois -->";
  const std::string nulInText = cte("", "", "", "<xObs>a" + nul + "b</xObs>");
  const std::string nulInComment = cte("", "", "", "<!-- a" + nul + " -->");
  const std::string utf16Decl = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>";
  const std::string nulAfterUtf16 = utf16Decl + cte("", "", "", "") + nul + "<!--x-->";
  const std::string nulInUtf16Text = utf16Decl + cte("", "", "", "<xObs>a" + nul + "</xObs>");
  const std::string relative = "O namespace \"rel\" declarado no elemento ";
  const std::string twoNuls = cte("", "", "", "<xObs>a" + nul + "b" + nul + "</xObs>");
  const std::string twoNulsUtf16 = utf16Decl + cte("", "", "", "<xObs>" + nul + "b" + nul + "</xObs>");
  auto declarations = [](int count, const std::string& prefix = "n") {
    std::string attrs;
    for (int i = 0; i < count; ++i)
      attrs += " xmlns:" + prefix + std::to_string(i) + "=\"urn:" + prefix + std::to_string(i) + "\"";
    return attrs;
  };
  auto xmlAbove = [](const std::string& outer, const std::string& middle, const std::string& parent) {
    return "<cteProc xmlns=\"http://www.portalfiscal.inf.br/cte\"" + outer + "><lote" + middle + "><CTe" + parent +
           "><infCte Id=\"CTe1\"><ide/></infCte></CTe></lote></cteProc>";
  };
  const std::string differ = " tem valores diferentes em dois elementos acima do grupo <infCte>: ";
  struct Case { const char* why; std::string xml; std::string shown; } cases[] = {
      // The reference names the group by its Id: none of its own, or an
      // empty one, leaves nothing to point at.
      {"empty Id", withId(""), "O atributo Id do grupo <infCte> está vazio;"},
      {"Id elsewhere only", "<CTe xmlns=\"http://www.portalfiscal.inf.br/cte\"><infCte versao=\"3.00\"><ide Id=\"CTe1\"/>"
                            "</infCte></CTe>",
       "O grupo <infCte> não tem o atributo Id, pelo qual a assinatura aponta para ele"},
      {"an element named Id elsewhere", "<CTe xmlns=\"http://www.portalfiscal.inf.br/cte\"><infCte><ide/></infCte>"
                                        "<Id>CTe1</Id></CTe>",
       "o Id que o arquivo traz, no elemento <Id>,"},
      // Each ancestor's xml: attribute is inherited; verifiers differ on which
      // value wins when two give different ones.
      {"xml:lang on two ancestors", xmlAbove(" xml:lang=\"en\"", "", " xml:lang=\"pt-BR\""),
       "O atributo \"xml:lang\"" + differ + "\"pt-BR\" em <CTe> e \"en\" em <cteProc>;"},
      {"xml:space two levels apart", xmlAbove("", " xml:space=\"preserve\"", " xml:space=\"default\""),
       "O atributo \"xml:space\"" + differ + "\"default\" em <CTe> e \"preserve\" em <lote>;"},
      {"xml:base on three ancestors, the middle one differing",
       xmlAbove(" xml:base=\"http://a/\"", " xml:base=\"http://b/\"", " xml:base=\"http://a/\""),
       "O atributo \"xml:base\"" + differ + "\"http://a/\" em <CTe> e \"http://b/\" em <lote>;"},
      // Each declaration in scope costs the canonical form at every element.
      {"one namespace declaration above the group past the bound in scope", cte("", declarations(kInScope), "", ""),
       kInScopeRefusal + " (atributos xmlns; a declaração que repete para um prefixo o "
       "namespace que ele já tem não conta) que valem dentro do grupo <infCte>;"},
      {"one namespace past the bound in scope deep inside the group",
       cte("", declarations(kInScope / 2), "", "<a" + declarations(kInScope / 4, "m") + "><b" +
                                                   declarations(kInScope - kInScope / 2 - kInScope / 4, "k") + "/></a>"),
       kInScopeRefusal},
      // A standard canonicaliser expands entities and adds attribute defaults;
      // ours reads the document as written.
      {"general entity", cte("<!DOCTYPE CTe [<!ENTITY e \"x\">]>", "", "", "<xObs>&e;</xObs>"),
       "O DOCTYPE do arquivo declara a entidade \"e\";"},
      {"parameter entity", cte("<!DOCTYPE CTe [<!ENTITY % p \"\">]>", "", "", ""),
       "O DOCTYPE do arquivo declara a entidade de parâmetro \"p\";"},
      {"attribute default", cte("<!DOCTYPE CTe [<!ATTLIST ide x CDATA \"d\">]>", "", "", ""),
       "O DOCTYPE do arquivo dá ao atributo \"x\" do elemento <ide> o valor padrão \"d\";"},
      {"fixed attribute",
       cte("<!DOCTYPE CTe [<!ATTLIST infCte p:v CDATA #FIXED \"f\">]>", " xmlns:p=\"urn:p\"", "", ""),
       "O DOCTYPE do arquivo dá ao atributo \"p:v\" do elemento <infCte> o valor padrão \"f\";"},
      // Its declarations are unknown here; a verifier that loads it applies them.
      {"external subset", cte("<!DOCTYPE CTe SYSTEM \"cte.dtd\">", "", "", ""),
       "O arquivo traz um DOCTYPE que aponta para o DTD externo \"cte.dtd\";"},
      // The file is what the clerk can look for, not the public name.
      {"external subset with a public identifier",
       cte("<!DOCTYPE CTe PUBLIC \"-//Portal//DTD CTe 3.00//PT\" \"dtd/cte.dtd\">", "", "", ""),
       "O arquivo traz um DOCTYPE que aponta para o DTD externo \"dtd/cte.dtd\";"},
      // libxml2 writes "&#38;" where the standard writes "&amp;".
      {"& in a namespace of the group", cte("", "", " xmlns:a=\"urn:a&amp;b\"", ""),
       ns("urn:a&b", "a", "o caractere &")},
      {"& in a default namespace inside the group", cte("", "", "", "<x xmlns=\"urn:&#38;\"/>"),
       ns("urn:&", "", "o caractere &")},
      {"& in a namespace above the group", cte("", " xmlns:a=\"urn:a&amp;b\"", "", ""),
       ns("urn:a&b", "a", "o caractere &")},
      {"& in the default namespace the group inherits",
       "<CTe xmlns=\"urn:a&amp;b\"><infCte Id=\"CTe1\"><ide/></infCte></CTe>", ns("urn:a&b", "", "o caractere &")},
      {"& in a namespace only SignedInfo inherits", cte("", " xmlns:a=\"urn:a&amp;b\"", " xmlns:a=\"urn:a\"", ""),
       ns("urn:a&b", "a", "o caractere &")},
      // One verifier takes the first element, another the last; and xmlsec1
      // cannot even load a group that carries its Id twice.
      {"Id repeated inside the group", cte("", "", "", "<x Id=\"CTe1\"/>"), alsoIn("Id", "do elemento <x>;")},
      {"Id repeated after the group", cte("", "", "", "", "<y Id=\"CTe1\"/>"), alsoIn("Id", "do elemento <y>;")},
      {"Id repeated in another namespace", cte("", " xmlns:p=\"urn:p\"", "", "", "<y p:Id=\"CTe1\"/>"),
       alsoIn("p:Id", "do elemento <y>;")},
      {"Id repeated as xml:id", cte("", "", "", "<x xml:id=\"CTe1\"/>"), alsoIn("xml:id", "do elemento <x>;")},
      {"the group's own xml:id", cte("", "", " xml:id=\"CTe1\"", ""), alsoIn("xml:id", "do próprio grupo;")},
      {"the group's own Id again in another namespace", cte("", " xmlns:p=\"urn:p\"", " p:Id=\"CTe1\"", ""),
       alsoIn("p:Id", "do próprio grupo;")},
      // An attribute the document type makes an ID, whatever its name, is
      // what a verifier reading the declaration looks the reference up by.
      {"ID-typed ref after the group", cte("<!DOCTYPE CTe [<!ATTLIST x ref ID #IMPLIED>]>", "", "", "",
                                           "<x ref=\"CTe1\"/>"), declaredIn("ref", "do elemento <x>")},
      {"ID-typed ID inside the group", cte("<!DOCTYPE CTe [<!ATTLIST x ID ID #IMPLIED>]>", "", "",
                                           "<x ID=\"CTe1\"/>"), declaredIn("ID", "do elemento <x>")},
      {"ID-typed prefixed id", cte("<!DOCTYPE CTe [<!ATTLIST p:x p:id ID #IMPLIED>]>", " xmlns:p=\"urn:p\"", "", "",
                                   "<p:x p:id=\"CTe1\"/>"), declaredIn("p:id", "do elemento <p:x>")},
      {"ID-typed value with spaces a reader strips",
       cte("<!DOCTYPE CTe [<!ATTLIST x ref ID #IMPLIED>]>", "", "", "", "<x ref=\"  CTe1 \"/>"),
       declaredIn("ref", "do elemento <x>")},
      {"ID-typed second attribute of the group",
       cte("<!DOCTYPE CTe [<!ATTLIST infCte chave ID #IMPLIED>]>", "", " chave=\"CTe1\"", ""),
       declaredIn("chave", "do próprio grupo")},
      // "#" + Id is a bare name only for an NCName.
      {"Id of two names", withId("CTe1 CTe2"), notNcName("CTe1 CTe2")},
      {"Id between spaces", withId(" CTe1 "), notNcName(" CTe1 ")},
      {"Id with #", withId("CTe#1"), notNcName("CTe#1")},
      {"Id as a pointer", withId("xpointer(/)"), notNcName("xpointer(/)")},
      {"Id with a colon: a name, not an NCName", withId("CTe:1"), notNcName("CTe:1")},
      // Read under 1.1 a verifier sees other characters (NEL is a line end).
      {"version 1.1", cte("<?xml version=\"1.1\"?>", "", "", "<xObs>a\xC2\x85" "b</xObs>"),
       "A declaração XML do arquivo indica a versão \"1.1\";"},
      // The parser stops at a NUL: what follows would be dropped, or the parse
      // fail. Found before the parse, in UTF-16 by whole units.
      {"NUL after the document", nulAfter, nulAt(nulAfter)},
      {"NUL inside a text", nulInText, nulAt(nulInText)},
      {"NUL inside a comment", nulInComment, nulAt(nulInComment)},
      {"NUL after a UTF-16 document", Utf16(nulAfterUtf16), nulAt(nulAfterUtf16, true)},
      {"NUL inside a UTF-16BE text", Utf16(nulInUtf16Text, true), nulAt(nulInUtf16Text, true)},
      // Where the damage starts: the first of two.
      {"two NULs", twoNuls, nulAt(twoNuls)},
      {"two NULs in UTF-16", Utf16(twoNulsUtf16), nulAt(twoNulsUtf16, true)},
      // No place for the signature, or no canonical form to sign: found before
      // the picker too.
      {"group as the root", "<infCte xmlns=\"http://www.portalfiscal.inf.br/cte\" Id=\"CTe1\"><ide/></infCte>",
       "O grupo <infCte> é o elemento raiz do arquivo;"},
      {"relative namespace in scope of the group", cte("", " xmlns:r=\"rel\"", "", ""), relative + "<CTe>"},
      {"relative namespace outside the group", cte("", "", "", "", "<b xmlns=\"rel\"/>"), relative + "<b>"},
  };
  for (const auto& c : cases) {
    int pickerShown = 0;
    polvenir::CredentialChooser chooser = [&] {
      ++pickerShown;
      return std::optional<polvenir::SigningCredential>(polvenir::SigningCredential{signer->cert, signer->key});
    };
    std::string path = WriteDoc("doc.xml", c.xml);
    dialogs.messages.clear();
    EXPECT_EQ(SignFile(path, chooser), -1) << c.why;
    EXPECT_EQ(Read(path), c.xml) << c.why;
    EXPECT_EQ(pickerShown, 0) << c.why;
    ASSERT_EQ(dialogs.messages.size(), 1u) << c.why;
    const std::string box = dialogs.messages[0].toStdString();
    EXPECT_EQ(box.rfind("Error: ", 0), 0u) << c.why;
    EXPECT_NE(box.find(c.shown), std::string::npos) << c.why << ": " << box;
    EXPECT_NE(box.find("gere-o novamente no sistema emissor"), std::string::npos) << c.why << ": " << box;

    dialogs.messages.clear();
    polvenir::TfrmMain form(chooser);
    form.XMLFileName = path;
    form.prcCarregaXML();
    try {
      form.prcAssinaXML();
      ADD_FAILURE() << c.why << ": signed";
    } catch (const std::runtime_error& e) {
      // A document refused at its load fails the signing with that reason,
      // not as an empty document with nothing to sign.
      EXPECT_EQ("Error: " + std::string(e.what()), box) << c.why;
    }
    EXPECT_EQ(pickerShown, 0) << c.why;
    EXPECT_EQ(dialogs.messages, std::vector<QString>{QString::fromStdString(box)}) << c.why;
  }
}

// A refusal quotes what the document holds cut at 60 bytes, however long it
// is there: an Id of 2 MB, a version of 4 MB, an Id of 2 MB given twice. A
// name of exactly 60 bytes is quoted whole.
TEST_F(Signing, RefusalsQuoteTheDocumentCutAtSixtyBytes) {
  const std::string ns = "xmlns=\"http://www.portalfiscal.inf.br/cte\"";
  const std::string huge(2 << 20, 'a'), sixty = "CTe " + std::string(56, '1'), cut = "CTe " + std::string(56, '2');
  struct Case { const char* why; std::string xml, shown; } cases[] = {
      {"an Id of 2 MB that is no name", "<CTe " + ns + "><infCte Id=\"1" + huge + "\"/></CTe>",
       "O Id \"1" + huge.substr(0, 59) + "...\" do grupo <infCte> não é um identificador válido"},
      {"a version of 4 MB", "<?xml version=\"1." + std::string(4 << 20, '1') + "\"?><CTe " + ns + "><infCte Id=\"CTe" +
       kKey + "\"/></CTe>",
       "indica a versão \"1." + std::string(58, '1') + "...\"; um documento do CT-e é XML da versão 1.0, e quem "
       "conferisse a assinatura pela versão \"1." + std::string(58, '1') + "...\""},
      {"an Id of 2 MB given twice", "<CTe " + ns + "><infCte Id=\"" + huge + "\"/><outro Id=\"" + huge + "\"/></CTe>",
       "O valor \"" + huge.substr(0, 60) + "...\" do Id do grupo <infCte> aparece também no atributo \"Id\" do "
       "elemento <outro>"},
      {"an Id of exactly 60 bytes", "<CTe " + ns + "><infCte Id=\"" + sixty + "\"/></CTe>", "O Id \"" + sixty + "\" do"},
      {"an Id of 61 bytes", "<CTe " + ns + "><infCte Id=\"" + cut + "3\"/></CTe>", "O Id \"" + cut + "...\" do"},
  };
  for (const auto& c : cases) {
    dialogs.messages.clear();
    EXPECT_EQ(SignFile(WriteDoc("doc.xml", c.xml), Chooser()), -1) << c.why;
    ASSERT_EQ(dialogs.messages.size(), 1u) << c.why;
    const std::string box = dialogs.messages[0].toStdString();
    EXPECT_NE(box.find(c.shown), std::string::npos) << c.why << ": " << box.substr(0, 2000);
    EXPECT_LT(box.size(), 1000u) << c.why;
  }
}

// A namespace name holding any character the canonical form would write
// wrongly is refused, with that character named. libxml2 2.9's parser lets
// only the "&" through (it refuses the others as not valid URIs), so the tree a
// parser that lets them through would give is built by hand.
TEST_F(Signing, NamespaceNameWithACharacterTheCanonicalFormMisprintsIsRefused) {
  const std::string again = " O arquivo não foi gerado como deve ser um documento do CT-e: gere-o novamente no "
                            "sistema emissor e assine o novo arquivo.";
  struct Case { const char* name; const char* prefix; std::string want; } cases[] = {
      {"urn:a&#38;b", "a", "O namespace \"urn:a&b\", declarado para o prefixo \"a\", contém o caractere &;"},
      {"urn:a<b", "a", "O namespace \"urn:a<b\", declarado para o prefixo \"a\", contém o caractere <;"},
      {"urn:a\"b", "a", "O namespace \"urn:a\"b\", declarado para o prefixo \"a\", contém aspas (\");"},
      {"urn:a\tb", "t", "O namespace \"urn:a\tb\", declarado para o prefixo \"t\", contém uma tabulação;"},
      {"urn:a\nb", nullptr, "O namespace padrão \"urn:a\nb\" contém uma quebra de linha;"},
      {"urn:a\rb", nullptr, "O namespace padrão \"urn:a\rb\" contém uma quebra de linha;"},
  };
  for (const auto& c : cases) {
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(xmlReadDoc(BAD_CAST CteXml().c_str(), nullptr, nullptr, 0),
                                                       xmlFreeDoc);
    xmlNodePtr group = xmlDocGetRootElement(doc.get())->children;
    ASSERT_TRUE(xmlNewNs(group, BAD_CAST c.name, BAD_CAST c.prefix)) << c.name;
    EXPECT_EQ(polvenir::WhyNotSignable(doc.get(), group, std::string("CTe") + kKey),
              c.want + " com esse caractere, quem conferir a assinatura a recusaria." + again)
        << c.name;
  }
}

// The reference names the group's own Id (in no namespace), and what the
// refusals look for outside the signature's reach, or in real documents, does
// not stop a signing. xmlsec1 finds the Id through a DTD, which, unlike its
// --id-attr, tells a prefixed Id from the group's own.
TEST_F(Signing, GroupsOwnIdIsReferencedAndHarmlessDeclarationsStillSign) {
  const std::string ns = "xmlns=\"http://www.portalfiscal.inf.br/cte\"";
  std::string road300 = Read(DACTE_FIXTURES "/road_300.xml");  // its placeholder signature taken out
  road300.erase(road300.find("<Signature "), road300.find("</Signature>") + 12 - road300.find("<Signature "));
  struct Case { const char* why; std::string xml; std::string uri = "#CTe1"; } cases[] = {
      {"prefixed Id before the group's own", "<CTe " + ns + " xmlns:x=\"urn:x\"><infCte x:Id=\"WRONG\" Id=\"CTe1\">"
                                             "<ide><cUF>35</cUF></ide></infCte></CTe>"},
      {"document type without defaults or entities",
       "<!DOCTYPE CTe [<!ELEMENT ide ANY><!ATTLIST infCte Id ID #REQUIRED versao CDATA #IMPLIED>]><CTe " + ns +
           "><infCte Id=\"CTe1\"><ide><cUF>35</cUF></ide></infCte></CTe>"},
      // The default namespace above is the group's and the signature's to
      // replace; protCTe is outside both.
      {"& in namespaces out of the signature's scope, Id values elsewhere",
       "<cteProc xmlns:a=\"urn:a\"><CTe xmlns=\"urn:&amp;\"><infCte " + ns + " Id=\"CTe1\" a:ref=\"CTe1\"><ide/>"
       "</infCte></CTe><protCTe " + ns + " xmlns:b=\"urn:b&amp;\"><infProt Id=\"CTe2\"/></protCTe></cteProc>"},
      {"the group's xml:id with another value", "<CTe " + ns + "><infCte Id=\"CTe1\" xml:id=\"outro\"><ide/>"
                                                 "</infCte></CTe>"},
      {"other ID-typed attributes with other values",
       "<!DOCTYPE CTe [<!ATTLIST infCte Id ID #REQUIRED><!ATTLIST x ref ID #IMPLIED>]><CTe " + ns +
           "><infCte Id=\"CTe1\"><ide><x ref=\"CTe2\"/></ide></infCte><x ref=\"CTe3\"/></CTe>"},
      // The xml: attributes a verifier inherits the same way whichever
      // ancestor it reads them from.
      {"one xml:lang on two ancestors, one xml:space on a third",
       "<cteProc " + ns + " xml:lang=\"pt-BR\"><lote xml:space=\"preserve\"><CTe xml:lang=\"pt-BR\"><infCte Id=\"CTe1\">"
       "<ide/></infCte></CTe></lote></cteProc>"},
      {"the group's own xml:lang over its parent's", "<CTe " + ns + " xml:lang=\"en\"><infCte Id=\"CTe1\" "
                                                     "xml:lang=\"pt-BR\"><ide/></infCte></CTe>"},
      // As many namespace declarations in scope as are taken.
      {"namespace declarations in scope to the bound", [] {
         std::string attrs;
         for (int i = 0; i + 1 < kInScope; ++i) attrs += " xmlns:n" + std::to_string(i) + "=\"urn:n" + std::to_string(i) + "\"";
         return "<CTe xmlns=\"http://www.portalfiscal.inf.br/cte\"" + attrs + "><infCte Id=\"CTe1\"><ide/></infCte></CTe>";
       }()},
      {"CT-e of layout 1.04", Read(DACTE_FIXTURES "/mt_road_104.xml"),
       "#CTe51110708765432000103570010000045211004521872"},
      {"CT-e of layout 3.00", road300, "#CTe41190303214567000159570010000876131087613423"},
  };
  testpki::WriteFile(dir.file("id.dtd"), "<!ATTLIST infCte Id ID #IMPLIED>\n", 0644);
  for (const auto& c : cases) {
    std::string path = WriteDoc("doc.xml", c.xml);
    ASSERT_EQ(SignFile(path, Chooser()), 0) << c.why;
    EXPECT_NE(Read(path).find("<Reference URI=\"" + c.uri + "\">"), std::string::npos) << c.why;
    std::string cmd = "xmlsec1 --verify --trusted-pem " + dir.file("ca.pem") + " --dtd-file " + dir.file("id.dtd") +
                      " " + path + " >/dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << c.why;
    // Loaded with every attribute named Id made an ID (--id-attr), as the other
    // tables verify: a second ID of the group's value fails the load there,
    // where the DTD lets the first one win.
    std::string load = "xmlsec1 --verify --trusted-pem " + dir.file("ca.pem") +
                       " --id-attr:Id http://www.portalfiscal.inf.br/cte:infCte " + path +
                       " 2>&1 | grep -q 'failed to load document'";
    EXPECT_NE(std::system(load.c_str()), 0) << c.why;
  }
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(Signing, StringListSignedAndCancelled) {
  polvenir::TStrings list;
  list.SetText(CteXml());
  std::string result;
  {
    polvenir::TfrmMain form(Chooser());
    form.SignStrings(list, result);
  }
  EXPECT_EQ(result, list.Text());
  EXPECT_EQ(result.substr(result.size() - 2), "\r\n");
  std::string signedPath = WriteDoc("fromlist.xml", list.Text());
  EXPECT_TRUE(Verifies(signedPath));

  list.SetText(CteXml());
  {
    polvenir::TfrmMain form(Cancel());
    form.SignStrings(list, result);
  }
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Lines[0], "-2  Usu\xE1rio cancelou a opera\xE7\xE3o de assinatura");
  EXPECT_EQ(result, list.Lines[0] + "\r\n");

  list.SetText("<nada/>");
  {
    polvenir::TfrmMain form(Chooser());
    form.SignStrings(list, result);
  }
  EXPECT_EQ(result, "-1  Erro durante assinatura da CTe");
  EXPECT_EQ(list.Text(), "<nada/>\r\n");  // failures come before the list is reloaded

  // No temporary file is left in the host program's folder.
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    EXPECT_EQ(e.path().filename().string().rfind("cte~", 0), std::string::npos) << e.path();
}

// The bound on namespaces in scope counts distinct bindings: one
// declared again with the namespace it already has costs the canonical form
// nothing and is not counted; each element's own are taken back when the
// walk leaves it.
TEST_F(Signing, NamespacesInScopeAreCountedByDistinctBinding) {
  const std::string cteNs = "http://www.portalfiscal.inf.br/cte";
  auto declarations = [](int from, int count) {
    std::string attrs;
    for (int i = from; i < from + count; ++i) attrs += " xmlns:n" + std::to_string(i) + "=\"urn:n" + std::to_string(i) + "\"";
    return attrs;
  };
  auto cte = [&](const std::string& onCte, const std::string& inGroup) {
    return "<CTe xmlns=\"" + cteNs + "\"" + onCte + "><infCte versao=\"3.00\" Id=\"CTe1\"><ide/>" + inGroup +
           "</infCte></CTe>";
  };
  std::string wrapped = cte("", "<ide/>");  // inside 70 ERP wrappers, each declaring its namespace again
  for (int i = 0; i < 70; ++i) wrapped = "<erp xmlns=\"urn:erp\">" + wrapped + "</erp>";
  const std::string soap5 = " xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\" xmlns:xsi=\"http://www.w3.org/2001/"
                            "XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:a=\"urn:a\" "
                            "xmlns:b=\"urn:b\"";
  std::string nested = "<ide/>";  // the CT-e namespace declared again down a nested group
  for (int i = 0; i < 100; ++i) nested = "<g xmlns=\"" + cteNs + "\">" + nested + "</g>";
  const std::string soap = "<soap:Envelope" + soap5 + "><soap:Body" + soap5 + "><cteDadosMsg" + soap5 +
                           " xmlns=\"" + cteNs + "\"><CTe" + soap5 + "><infCte" + soap5 + " Id=\"CTe1\"><ide" + soap5 +
                           "/><compl" + soap5 + "><xObs" + soap5 +
                           ">x</xObs></compl></infCte></CTe></cteDadosMsg></soap:Body></soap:Envelope>";
  struct Case { const char* why; std::string xml; bool signs; } cases[] = {
      {"inside 70 wrappers each declaring urn:erp", wrapped, true},
      {"the same five declarations on every element", soap, true},
      {"the CT-e namespace declared again 100 levels down", cte("", nested), true},
      {"the bound's less one declared again on every element of the group",
       cte(declarations(0, kInScope - 1),
           "<a" + declarations(0, kInScope - 1) + "><b" + declarations(0, kInScope - 1) + "/></a>"), true},
      // The count taken back on leaving an element: siblings do not add up.
      {"more than half the bound on each of two sibling elements",
       cte("", "<a" + declarations(0, kInScope * 2 / 3) + "/><b" + declarations(kInScope, kInScope * 2 / 3) + "/>"),
       true},
      {"to the bound in scope", cte(declarations(0, kInScope - 1), ""), true},
      // The walk goes on past the bound: one more, one element further down.
      {"one past the bound, one element down",
       cte(declarations(0, kInScope - 1), "<a><b><c" + declarations(kInScope - 1, 1) + "/></b></a>"), false},
      {"one distinct past the bound", cte(declarations(0, kInScope), ""), false},
      // A prefix bound to another namespace is another binding.
      {"to the bound in scope and one prefix rebound",
       cte(declarations(0, kInScope - 1), "<a xmlns:n0=\"urn:other\"/>"), false},
  };
  for (const auto& c : cases) {
    dialogs.messages.clear();
    const std::string path = WriteDoc("cte.xml", c.xml);
    EXPECT_EQ(SignFile(path, Chooser()), c.signs ? 0 : -1) << c.why;
    if (c.signs) {
      EXPECT_TRUE(dialogs.messages.empty()) << c.why << ": " << (dialogs.messages.empty() ? "" : dialogs.messages[0].toStdString());
      EXPECT_TRUE(Verifies(path)) << c.why;
    } else {
      EXPECT_EQ(Read(path), c.xml) << c.why;
      ASSERT_EQ(dialogs.messages.size(), 1u) << c.why;
      EXPECT_TRUE(dialogs.messages[0].startsWith(
          QString::fromStdString("Error: " + kInScopeRefusal + " (atributos xmlns; a declaração que repete para um "
                                 "prefixo o namespace que ele já tem não conta) que valem dentro do grupo <infCte>;")))
          << c.why << ": " << dialogs.messages[0].toStdString();
    }
  }
}

}  // namespace

namespace {

// Through the exports, with the real personal store and the remembered
// certificate: no window is shown.
class SigningExports : public Signing {
 protected:
  void SetUp() override {
    Signing::SetUp();
    testpki::WriteFile(store.file("empresa.pem"), testpki::CertPem(signer->cert) + testpki::KeyPem(signer->key));
    setenv("CTE_CERT_STORE", store.path().c_str(), 1);
  }
  void TearDown() override {
    unsetenv("CTE_CERT_STORE");
    Signing::TearDown();
  }
  void Remember(const std::string& line) { testpki::WriteFile(dir.file("DefCertificado.res"), line + "\r\n", 0644); }

  testpki::TempDir store;
};

TEST_F(SigningExports, FileSignedWithTheRememberedCertificate) {
  Remember("0");
  std::string path = WriteDoc("cte.xml", CteXml());
  int32_t result = 99;
  ASSERT_EQ(fncAssinarXML_(path.c_str(), &result), 0);
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(Verifies(path));
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(SigningExports, RememberedLineThatIsNotANumberFailsWithoutAWindow) {
  for (const char* line : {"abc", "5", "-1"}) {
    Remember(line);
    std::string path = WriteDoc("cte.xml", CteXml());
    int32_t result = 99;
    ASSERT_EQ(fncAssinarXML_(path.c_str(), &result), 0) << line;
    EXPECT_EQ(result, -1) << line;
    EXPECT_EQ(Read(path), CteXml()) << line;

    polvenir::TStrings list;
    list.SetText(CteXml());
    std::string text = "x";
    ASSERT_EQ(fncAssinarXML(&list, &text), 0);
    EXPECT_EQ(text, "-1  Erro durante assinatura da CTe") << line;
  }
}

// The remembered choice is read as any named file: a FIFO, a device or an
// endless file of /proc in its place fails both exports at once.
TEST_F(SigningExports, RememberedChoiceThatIsNotARegularFileFailsAtOnce) {
  const std::string remembered = dir.file("DefCertificado.res");
  struct Case {
    const char* what;
    std::function<void()> make;
  } cases[] = {
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(remembered.c_str(), 0600), 0); }},
      {"a link to /dev/zero", [&] { std::filesystem::create_symlink("/dev/zero", remembered); }},
      {"a link to /proc/self/pagemap", [&] { std::filesystem::create_symlink("/proc/self/pagemap", remembered); }},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(remembered);
    c.make();
    std::string path = WriteDoc("cte.xml", CteXml());
    polvenir::TStrings list;
    list.SetText(CteXml());
    std::string text;
    int32_t result = 99;
    {
      cte::testing::Watchdog watchdog(std::string("signing with a remembered choice that is ") + c.what);
      ASSERT_EQ(fncAssinarXML_(path.c_str(), &result), 0) << c.what;
      ASSERT_EQ(fncAssinarXML(&list, &text), 0) << c.what;
    }
    EXPECT_EQ(result, -1) << c.what;
    EXPECT_EQ(Read(path), CteXml()) << c.what;
    EXPECT_EQ(text, "-1  Erro durante assinatura da CTe") << c.what;
  }
  std::filesystem::remove(remembered);
}

// Every refusal of a document, as the clerk reads it in the box: Portuguese,
// what in the file stands in the way and what to do. Both exports fail, the
// file and the host's list untouched.
TEST_F(SigningExports, RefusedDocumentFailsBothExportsWithItsReasonShown) {
  Remember("0");
  const std::string ns = "xmlns=\"http://www.portalfiscal.inf.br/cte\"";
  auto cte = [&](const std::string& prolog, const std::string& groupAttrs, const std::string& inGroup = "<ide/>",
                 const std::string& afterGroup = "") {
    return prolog + "<CTe " + ns + "><infCte Id=\"CTe1\"" + groupAttrs + ">" + inGroup + "</infCte>" + afterGroup +
           "</CTe>";
  };
  const std::string again = " O arquivo não foi gerado como deve ser um documento do CT-e: gere-o novamente no "
                            "sistema emissor e assine o novo arquivo.";
  const std::string damaged = ", e o conteúdo a partir dele não seria lido. O arquivo está danificado: gere-o "
                              "novamente no sistema emissor ou obtenha uma cópia íntegra dele.";
  const std::string nul(1, '\0');
  struct Case { std::string xml; std::string box; } cases[] = {
      {cte("<!DOCTYPE CTe [<!ENTITY e \"x\">]>", ""),
       "O DOCTYPE do arquivo declara a entidade \"e\"; quem conferir a assinatura a expandiria e leria um "
       "conteúdo diferente do que foi assinado." + again},
      {cte("<!DOCTYPE CTe [<!ENTITY % p \"\">]>", ""),
       "O DOCTYPE do arquivo declara a entidade de parâmetro \"p\"; quem conferir a assinatura a expandiria e "
       "leria um conteúdo diferente do que foi assinado." + again},
      {cte("<!DOCTYPE CTe [<!ATTLIST ide x CDATA \"d\">]>", ""),
       "O DOCTYPE do arquivo dá ao atributo \"x\" do elemento <ide> o valor padrão \"d\"; quem conferir a "
       "assinatura acrescentaria esse atributo e leria um conteúdo diferente do que foi assinado." + again},
      {cte("<!DOCTYPE CTe SYSTEM \"cte.dtd\">", ""),
       "O arquivo traz um DOCTYPE que aponta para o DTD externo \"cte.dtd\"; quem conferir a assinatura pode "
       "aplicar as declarações desse DTD e ler um conteúdo diferente do que foi assinado." + again},
      {cte("<!DOCTYPE CTe PUBLIC \"-//Portal//DTD CTe//PT\" \"cte.dtd\">", ""),
       "O arquivo traz um DOCTYPE que aponta para o DTD externo \"cte.dtd\"; quem conferir a assinatura pode "
       "aplicar as declarações desse DTD e ler um conteúdo diferente do que foi assinado." + again},
      {"<CTe " + ns + "><infCte versao=\"3.00\" Id=\"\"><ide/></infCte></CTe>",
       "O atributo Id do grupo <infCte> está vazio; a assinatura aponta para o grupo pelo Id (em um CT-e, \"CTe\" "
       "seguido da chave de acesso), e sem ele não teria para onde apontar." + again},
      {"<eventoCTe " + ns + "><infEvento Id=\"\"><tpAmb>2</tpAmb></infEvento></eventoCTe>",
       "O atributo Id do grupo <infEvento> está vazio; a assinatura aponta para o grupo pelo Id (em um CT-e, "
       "\"CTe\" seguido da chave de acesso), e sem ele não teria para onde apontar." + again},
      {"<CTe " + ns + "><infCte versao=\"3.00\"><ide Id=\"CTe1\"/></infCte></CTe>",
       "O grupo <infCte> não tem o atributo Id, pelo qual a assinatura aponta para ele (em um CT-e, \"CTe\" "
       "seguido da chave de acesso); o Id que o arquivo traz, no elemento <ide>, faria a assinatura apontar para "
       "outro elemento." + again},
      {"<cteProc " + ns + " xml:lang=\"en\"><CTe xml:lang=\"pt-BR\"><infCte Id=\"CTe1\"><ide/></infCte></CTe></cteProc>",
       "O atributo \"xml:lang\" tem valores diferentes em dois elementos acima do grupo <infCte>: \"pt-BR\" em "
       "<CTe> e \"en\" em <cteProc>; quem conferir a assinatura pode dar ao grupo um ou outro valor e ler um "
       "conteúdo diferente do que foi assinado." + again},
      {cte("", " xmlns:a=\"urn:a\"", "<ide" + [] {
         std::string attrs;
         for (int i = 0; i < kInScope; ++i) attrs += " xmlns:n" + std::to_string(i) + "=\"urn:n\"";
         return attrs;
       }() + "/>"),
       kInScopeRefusal + " (atributos xmlns; a declaração que repete para um prefixo o "
       "namespace que ele já tem não conta) que valem dentro do grupo <infCte>; um documento do CT-e declara poucos, e com tantos a assinatura ficaria lenta para ser feita e conferida." +
           again},
      {cte("", " xmlns:a=\"urn:a&amp;b\""),
       "O namespace \"urn:a&b\", declarado para o prefixo \"a\", contém o caractere &; com esse caractere, quem "
       "conferir a assinatura a recusaria." + again},
      {cte("", "", "<ide xmlns=\"urn:a&amp;b\"/>"),
       "O namespace padrão \"urn:a&b\" contém o caractere &; com esse caractere, quem conferir a assinatura a "
       "recusaria." + again},
      {cte("", "", "<ide/>", "<x Id=\"CTe1\"/>"),
       "O valor \"CTe1\" do Id do grupo <infCte> aparece também no atributo \"Id\" do elemento <x>; com dois "
       "identificadores iguais, quem conferir a assinatura a recusaria." + again},
      {"<eventoCTe " + ns + "><infEvento Id=\"ID1\" xml:id=\"ID1\"><tpAmb>2</tpAmb></infEvento></eventoCTe>",
       "O valor \"ID1\" do Id do grupo <infEvento> aparece também no atributo \"xml:id\" do próprio grupo; com "
       "dois identificadores iguais, quem conferir a assinatura a recusaria." + again},
      {cte("<!DOCTYPE CTe [<!ATTLIST x ref ID #IMPLIED>]>", "", "<ide/>", "<x ref=\"CTe1\"/>"),
       "O valor \"CTe1\" do Id do grupo <infCte> aparece também no atributo \"ref\" do elemento <x>, que o DOCTYPE "
       "do arquivo declara como identificador (ID); com dois identificadores iguais, quem conferir a assinatura a "
       "recusaria." + again},
      {cte("<!DOCTYPE CTe [<!ATTLIST infCte chave ID #IMPLIED>]>", " chave=\"CTe1\""),
       "O valor \"CTe1\" do Id do grupo <infCte> aparece também no atributo \"chave\" do próprio grupo, que o "
       "DOCTYPE do arquivo declara como identificador (ID); com dois identificadores iguais, quem conferir a "
       "assinatura a recusaria." + again},
      {"<?xml version=\"1.1\"?>" + cte("", ""),
       "A declaração XML do arquivo indica a versão \"1.1\"; um documento do CT-e é XML da versão 1.0, e quem "
       "conferisse a assinatura pela versão \"1.1\" poderia ler caracteres diferentes dos que foram assinados." +
           again},
      {"<CTe " + ns + "><infCte Id=\"CTe:1\"/></CTe>",
       "O Id \"CTe:1\" do grupo <infCte> não é um identificador válido: deve começar por letra ou \"_\" e ter só "
       "letras, dígitos, \"_\", \"-\" e \".\", sem espaços nem \":\" (em um CT-e, \"CTe\" seguido da chave de "
       "acesso). Com ele a assinatura não apontaria para o grupo." + again},
      // The authorities refuse prefixes; ours would not find the group.
      {"<cte:CTe xmlns:cte=\"http://www.portalfiscal.inf.br/cte\"><cte:infCte Id=\"CTe1\"><cte:ide/></cte:infCte>"
       "</cte:CTe>",
       "O grupo <cte:infCte> do arquivo tem o prefixo de namespace \"cte\"; os elementos de um documento do CT-e "
       "não levam prefixo, e as autoridades recusam o documento que os usa (\"Uso de prefixo de namespace não "
       "permitido\")." + again},
      {"<ev:eventoCTe xmlns:ev=\"http://www.portalfiscal.inf.br/cte\"><ev:infEvento Id=\"ID1\"/></ev:eventoCTe>",
       "O grupo <ev:infEvento> do arquivo tem o prefixo de namespace \"ev\"; os elementos de um documento do CT-e "
       "não levam prefixo, e as autoridades recusam o documento que os usa (\"Uso de prefixo de namespace não "
       "permitido\")." + again},
      {"<infCte " + ns + " Id=\"CTe1\"/>",
       "O grupo <infCte> é o elemento raiz do arquivo; a assinatura é gravada fora do grupo, dentro do elemento "
       "que o contém (em um CT-e, <CTe>), e o arquivo não tem esse elemento." + again},
      {"<CTe xmlns=\"cte\"><infCte Id=\"CTe1\"/></CTe>",
       "O namespace \"cte\" declarado no elemento <CTe> não é um endereço completo (como "
       "\"http://www.portalfiscal.inf.br/cte\"), e com ele o XML não pode ser preparado para a assinatura." + again},
      // A NUL after the document, inside a text, inside a comment: our text,
      // not the parser's.
      {cte("", "", "<ide/>") + nul + "<!-- depois -->",
       "O arquivo contém um caractere nulo (código 0) no byte 88" + damaged},
      {cte("", "", "<xObs>" + nul + "</xObs>"), "O arquivo contém um caractere nulo (código 0) no byte 73" + damaged},
      {cte("", "", "<!--" + nul + "-->"), "O arquivo contém um caractere nulo (código 0) no byte 71" + damaged},
  };
  for (const auto& c : cases) {
    dialogs.messages.clear();
    std::string path = WriteDoc("cte.xml", c.xml);
    int32_t result = 99;
    ASSERT_EQ(fncAssinarXML_(path.c_str(), &result), 0) << c.box;
    EXPECT_EQ(result, -1) << c.box;
    EXPECT_EQ(Read(path), c.xml) << c.box;

    polvenir::TStrings list;
    list.SetText(c.xml);
    std::string text;
    ASSERT_EQ(fncAssinarXML(&list, &text), 0) << c.box;
    EXPECT_EQ(text, "-1  Erro durante assinatura da CTe") << c.box;
    EXPECT_EQ(list.Text(), c.xml + "\r\n") << c.box;
    const QString box = QString::fromStdString("Error: " + c.box);
    EXPECT_EQ(dialogs.messages, (std::vector<QString>{box, box})) << c.box;
  }
}

// Well-formed documents past the parser's limits are refused in our words,
// as the size bound is, with no line of the parser's after them, each bound
// where its words put it: one byte or level past it is refused, a document
// at every bound signs. A document that is not well-formed keeps the
// parser's own text and line.
TEST_F(SigningExports, DocumentsPastTheParsersLimitsAreRefusedInOurWords) {
  Remember("0");
  // The group is the second level: its content starts at the third.
  auto cte = [](const std::string& inGroup) {
    return "<CTe xmlns=\"http://www.portalfiscal.inf.br/cte\"><infCte Id=\"CTe1\"><ide/>" + inGroup +
           "</infCte></CTe>";
  };
  auto nested = [](int levels) {
    std::string open, close;
    for (int i = 0; i < levels; ++i) open += "<a>", close += "</a>";
    return open + close;
  };
  const std::string name(polvenir::kScanBudget.nameBytes + 1, 'n'), value(kValueBytes + 1, 'v');
  std::string cedillas, pieced;  // one byte past the value bound once read
  for (size_t i = 0; i < kValueBytes / 2; ++i) cedillas += "\xC3\xA7";
  if (kValueBytes % 2) cedillas += 'v';
  for (size_t i = 0; i < kValueBytes / 100; ++i) pieced += std::string(98, 'v') + "&#xD;&#xA;";
  pieced += std::string(kValueBytes % 100, 'v');
  auto bytes = [](uint64_t limit) {
    return " com mais de " + cte::Thousands(limit) + " bytes (contados em UTF-8), muito além de qualquer documento desse tipo, e "
           "não foi lido. Verifique se é o arquivo certo ou gere-o novamente.";
  };
  const std::string beyond = ", muito além de qualquer documento desse tipo, e não foi lido. Verifique se é o "
                             "arquivo certo ou gere-o novamente.";
  // Names are refused from far shorter ones on, as readers of the signed
  // file would not read them.
  const std::string tooLongName = cte::load::RefusalText(
      {cte::load::Refusal::kNameTooLong, {cte::load::Counted("limite", polvenir::kScanBudget.nameBytes)}},
      cte::load::Purpose::kSigning);
  struct Case { const char* why; std::string xml; std::string box; } cases[] = {
      {"one level past the depth bound", cte(nested(kDepth - 1)),
       "O documento tem elementos aninhados em mais de " + cte::Thousands(kDepth) + " níveis" + beyond},
      {"an element name past the name bound", cte("<" + name + "/>"), tooLongName},
      {"an attribute name past the name bound", cte("<x " + name + "=\"1\"/>"), tooLongName},
      {"a prefix past the name bound", cte("<" + name + ":x xmlns:" + name + "=\"urn:x\"/>"), tooLongName},
      {"an attribute value one byte past the value bound", cte("<x a=\"" + value + "\"/>"),
       "O documento tem um valor de atributo" + bytes(kValueBytes)},
      // The bound counts bytes, and the words say so: two-byte characters
      // and one more byte, one byte past it.
      {"two-byte characters and one more byte in an attribute", cte("<x a=\"v" + cedillas + "\"/>"),
       "O documento tem um valor de atributo" + bytes(kValueBytes)},
      {"a comment one byte past the value bound", cte("<!--" + value + "-->"),
       "O documento tem um comentário" + bytes(kValueBytes)},
      {"a CDATA section one byte past the value bound", cte("<x><![CDATA[" + value + "]]></x>"),
       "O documento tem uma seção CDATA" + bytes(kValueBytes)},
      {"an instruction one byte past the value bound", cte("<?pi " + value + "?>"),
       "O documento tem uma instrução de processamento" + bytes(kValueBytes)},
      // A text reaches the parser in one piece, or in several around
      // references: refused alike, in our words.
      {"a text one byte past the value bound", cte("<x>" + value + "</x>"), "O documento tem um texto" + bytes(kValueBytes)},
      {"a text one byte past the value bound once its references are read", cte("<x>v" + pieced + "</x>"),
       "O documento tem um texto" + bytes(kValueBytes)},
  };
  for (const auto& c : cases) {
    dialogs.messages.clear();
    const std::string path = WriteDoc("cte.xml", c.xml);
    int32_t result = 99;
    ASSERT_EQ(fncAssinarXML_(path.c_str(), &result), 0) << c.why;
    EXPECT_EQ(result, -1) << c.why;
    polvenir::TStrings list;
    list.SetText(c.xml);
    std::string text;
    ASSERT_EQ(fncAssinarXML(&list, &text), 0) << c.why;
    EXPECT_EQ(text, "-1  Erro durante assinatura da CTe") << c.why;
    const QString box = QString::fromStdString("Error: " + c.box);
    EXPECT_EQ(dialogs.messages, (std::vector<QString>{box, box})) << c.why;
  }
  // At every bound: signed. A line end is one byte however it is written.
  const std::string atBound(kValueBytes, 'v');
  const std::string within =
      cte(nested(kDepth - 2) + "<" + std::string(polvenir::kScanBudget.nameBytes, 'n') + " a=\"" +
          atBound.substr(0, polvenir::kScanBudget.lookAheadBytes / 2) + "\r\n\"/><!--" + atBound +
          "--><x><![CDATA[" + atBound + "]]></x><?pi " + atBound + "?><t>" + pieced + "</t>");
  const std::string signable = WriteDoc("within.xml", within);
  int32_t result = 99;
  ASSERT_EQ(fncAssinarXML_(signable.c_str(), &result), 0);
  EXPECT_EQ(result, 0) << (dialogs.messages.empty() ? "" : dialogs.messages.back().toStdString());
  EXPECT_TRUE(Verifies(signable));

  dialogs.messages.clear();
  const std::string broken = WriteDoc("broken.xml", "<CTe>\n<infCte Id=\"CTe1\"><ide></infCte></CTe>");
  ASSERT_EQ(fncAssinarXML_(broken.c_str(), &result), 0);
  EXPECT_EQ(result, -1);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].toStdString(),
            "Error: O arquivo não é um XML bem formado: a marca de fim </infCte> não fecha o elemento <ide>, aberto "
            "na linha 2. Verifique se é o arquivo certo ou gere-o novamente.\nLine: 2\n"
            "<infCte Id=\"CTe1\"><ide></infCte></CTe>");
}

// Floods whose parse and canonical form cost the square of a count are
// refused before either starts, on the text the parser reads (UTF-16 too):
// each answered at once, the file as it was.
TEST_F(SigningExports, FloodsAreRefusedBeforeTheParse) {
  Remember("0");
  constexpr polvenir::ScanBudget kBudget = polvenir::kScanBudget;
  using cte::Thousands;
  const std::string fixture = Read(std::string(SIGNING_FIXTURES) + "/cte.xml");
  auto onRoot = [&](const std::string& attrs) {
    std::string xml = fixture;
    return xml.insert(xml.find("<CTe ") + 4, attrs);
  };
  auto inGroup = [&](const std::string& content) {
    std::string xml = fixture;
    return xml.insert(xml.find("</infCte>"), content);
  };
  auto attributes = [](int count, const std::string& prefix = "a", const std::string& value = "") {
    std::string attrs;
    for (int i = 0; i < count; ++i) attrs += " " + prefix + std::to_string(i) + "=\"" + value + "\"";
    return attrs;
  };
  auto declarations = [](int count, int from = 0) {
    std::string attrs;
    for (int i = from; i < from + count; ++i)
      attrs += " xmlns:p" + std::to_string(i) + "=\"http://example.com/" + std::to_string(i) + "\"";
    return attrs;
  };
  auto afterGroup = [&](const std::string& content) {
    std::string xml = fixture;
    return xml.insert(xml.find("</CTe>"), content);
  };
  // The fixture's declaration, of UTF-8, would contradict the UTF-16 mark.
  auto asUtf16 = [](std::string xml) { return xml.replace(xml.find("UTF-8"), 5, "UTF-16"); };
  // Declarations past their bound, fewer to an element than its bound on
  // attributes; 300,000 elements.
  std::string spread, leaves;
  const int perElement = static_cast<int>(kBudget.attributesPerElement) - 6;
  for (uint64_t i = 0; i < kBudget.namespaceDeclarations / perElement + 1; ++i)
    spread += "<e" + declarations(perElement) + "/>";
  for (int i = 0; i < 300'000; ++i) leaves += "<a/>";
  std::string manyLeaves;
  for (uint64_t i = 0; i < kBudget.elementsAndAttributes; ++i) manyLeaves += "<a/>";
  std::string withLeaves = onRoot(declarations(kInScope - 1));  // the bound in scope with the document's own
  std::string longPrefixes, longNames, commentsAndTexts, instructions;
  for (int i = 0; i + 1 < kInScope; ++i)
    longPrefixes += " xmlns:" + std::string(polvenir::kScanBudget.nameBytes - 8, 'p') + std::to_string(10 + i) + "=\"urn:" +
                    std::to_string(i) + "\"";
  longPrefixes = onRoot(longPrefixes);
  longPrefixes.insert(longPrefixes.find("</infCte>"), leaves.substr(0, 4 * 1'000));
  for (int i = 0; i < 3; ++i) {
    longNames += "<e xmlns:p=\"urn:" + std::string(1 << 20, 'n') + "1\" xmlns:q=\"urn:" + std::string(1 << 20, 'n') + "2\"";
    for (size_t a = 0; a + 2 < kBudget.attributesPerElement; ++a)  // the two declarations and the rest
      longNames += std::string(a % 2 ? " p:a" : " q:a") + std::to_string(a) + "=\"\"";
    longNames += "/>";
  }
  // Three nodes each (a comment counts twice), and two.
  for (uint64_t i = 0; i < kBudget.nodes / 3 + 1; ++i) commentsAndTexts += "x<!---->";
  for (uint64_t i = 0; i < kBudget.nodes / 2 + 1; ++i) instructions += "<?p?>";
  withLeaves.insert(withLeaves.find("</infCte>"), leaves);
  const std::string again =
      " O arquivo não foi gerado como deve ser um documento do CT-e: gere-o novamente no sistema emissor e assine o "
      "novo arquivo.";
  const std::string namespaceWork =
      "O arquivo tem declarações de namespace (atributos xmlns) que valem em elementos demais, ou prefixos longos "
      "demais: para ler o arquivo e preparar a assinatura, cada elemento procura cada declaração que vale nele (as "
      "repetidas também), e cada atributo com prefixo a do seu prefixo, subindo até o elemento que a faz e "
      "comparando os prefixos byte a byte; somados os passos e os bytes comparados de todos os elementos, o arquivo "
      "passa de " + Thousands(kBudget.namespaceWork) +
      ", e mesmo um lote grande de documentos do CT-e fica abaixo disso. Com tanto, a assinatura ficaria lenta "
      "demais." + again;
  const std::string attributeOrder =
      "O arquivo tem elementos com atributos demais, ou de nomes longos demais: para preparar a assinatura, os "
      "atributos de cada elemento são postos em ordem comparando os seus nomes (e os namespaces dos que têm "
      "prefixo) byte a byte, e, somados os bytes comparados de todos os elementos, o arquivo passa de " +
      Thousands(kBudget.attributeOrder) +
      "; mesmo um lote grande de documentos do CT-e fica muito abaixo disso, e com tanto a assinatura ficaria "
      "lenta demais." + again;
  const std::string tooManyNodes =
      "O arquivo tem mais de " + Thousands(kBudget.nodes) +
      " nós (elementos, atributos, textos, comentários, instruções de processamento, seções CDATA e declarações "
      "do DOCTYPE; cada atributo, comentário, instrução e seção CDATA conta por dois), somados os de todo o "
      "arquivo; mesmo "
      "um lote de documentos do CT-e do tamanho máximo aceito (64 MiB) tem menos, e com tantos a leitura e a "
      "assinatura do arquivo ficariam lentas demais." + again;
  const std::string tooMany = " do arquivo tem mais de " + Thousands(kBudget.attributesPerElement) +
                              " atributos (contadas as declarações xmlns); um elemento de um documento do CT-e tem "
                              "poucos, e com tantos a leitura e a assinatura do arquivo ficariam lentas demais." +
                              again;
  struct Case { const char* why; std::string xml; std::string box; } cases[] = {
      {"100,000 attributes in the group", inGroup("<x" + attributes(100'000) + "/>"), "O elemento <x>" + tooMany},
      {"100,000 attributes after the group", afterGroup("<y" + attributes(100'000, "b", "1") + "/>"),
       "O elemento <y>" + tooMany},
      {"one attribute past the bound", inGroup("<x" + attributes(kBudget.attributesPerElement + 1) + "/>"),
       "O elemento <x>" + tooMany},
      {"300,000 declarations on the root", onRoot(declarations(300'000)), "O elemento <CTe>" + tooMany},
      {"declarations past the bound, on many elements", inGroup(spread),
       "O arquivo tem mais de " + Thousands(kBudget.namespaceDeclarations) +
           " declarações de namespace (atributos xmlns), somadas as de todos os elementos; mesmo um lote grande de "
           "documentos do CT-e tem muito menos, e com tantas a leitura e a assinatura do arquivo ficariam lentas "
           "demais." + again},
      {"63 namespaces in scope of 300,000 elements", withLeaves,
       namespaceWork},
      {"empty elements up to the bound, past it with the document's own", inGroup(manyLeaves),
       "O arquivo tem mais de " + Thousands(kBudget.elementsAndAttributes) +
           " elementos e atributos, somados os de todo o arquivo; mesmo um lote de documentos do CT-e do tamanho "
           "máximo aceito (64 MiB) tem menos, e com tantos a leitura e a assinatura do arquivo ficariam lentas "
           "demais." + again},
      {"100,000 attributes in UTF-16", Utf16(asUtf16(inGroup("<x" + attributes(100'000) + "/>"))),
       "O elemento <x>" + tooMany},
      // The scan reads on past an instruction of the document type that holds
      // a quote, as the parser does.
      {"an instruction with a quote in the document type, then 300 attributes",
       inGroup("<x" + attributes(300) + "/>").insert(fixture.find("<CTe "), "<!DOCTYPE CTe [<?x ' ?>]>"),
       "O elemento <x>" + tooMany},
      // A mark of UTF-16, then a declaration of Latin-1 and ASCII markup: the
      // parser reads the rest as Latin-1.
      {"a UTF-16 mark contradicted by the declaration",
       Utf16("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>") +
           inGroup("<x" + attributes(300) + "/>").substr(fixture.find("?>") + 2),
       "O arquivo começa com a marca de ordem de bytes (BOM) de UTF-16, mas a sua declaração XML indica a "
       "codificação \"ISO-8859-1\"; o leitor de XML passaria a ler o arquivo por essa codificação no meio dele; "
       "quem conferir a assinatura poderia ler um conteúdo diferente do que foi assinado." + again},
      // Prefixes and namespace names are compared byte by byte.
      {"63 prefixes as long as names are, that differ at their end, on 1,000 elements", longPrefixes, namespaceWork},
      {"two namespace names of 1 MB on three elements of as many attributes as they take", inGroup(longNames), attributeOrder},
      {"comments between texts past the node bound", inGroup(commentsAndTexts), tooManyNodes},
      {"instructions past the node bound", inGroup(instructions), tooManyNodes},
  };
  for (const auto& c : cases) {
    dialogs.messages.clear();
    const std::string path = WriteDoc("cte.xml", c.xml);
    int32_t result = 99;
    {
      cte::testing::Watchdog watchdog(std::string("signing a file with ") + c.why, std::chrono::seconds(10));
      ASSERT_EQ(fncAssinarXML_(path.c_str(), &result), 0) << c.why;
    }
    EXPECT_EQ(result, -1) << c.why;
    EXPECT_EQ(Read(path), c.xml) << c.why;
    ASSERT_EQ(dialogs.messages.size(), 1u) << c.why;
    EXPECT_EQ(dialogs.messages[0].toStdString(), "Error: " + c.box) << c.why;
  }
  // At the bounds, and a 15 MB batch inside 70 wrappers that each declare
  // their namespace again: signed, and the signature verifies.
  std::string batch = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  for (int i = 0; i < 70; ++i) batch += "<erp xmlns=\"urn:erp\">";
  batch += "<lote>";
  std::string copy = fixture.substr(fixture.find("<CTe "));
  const size_t id = copy.find("Id=\"CTe") + 7;
  for (int n = 0; n < 6000; ++n) {
    char number[11];
    std::snprintf(number, sizeof number, "%010d", n);
    batch += copy.replace(id + 34, 10, number);
  }
  batch += "</lote>";
  for (int i = 0; i < 70; ++i) batch += "</erp>";
  for (const std::string& xml : {inGroup("<x" + attributes(kBudget.attributesPerElement) + "/>"), batch}) {
    dialogs.messages.clear();
    const std::string at = WriteDoc("at.xml", xml);
    int32_t result = 99;
    ASSERT_EQ(fncAssinarXML_(at.c_str(), &result), 0);
    EXPECT_EQ(result, 0) << (dialogs.messages.empty() ? "" : dialogs.messages[0].toStdString());
    EXPECT_TRUE(Verifies(at));
  }
}

// What the parse would apply from the document type, and the signing
// refuses, is refused before the parse: a small file that the parse would
// blow up (defaults on every element, references to an entity) is answered
// within a second, the memory as it was.
TEST_F(SigningExports, DocumentTypeDeclarationsAreRefusedBeforeTheParse) {
  Remember("0");
  std::string defaults = "<!DOCTYPE CTe [<!ATTLIST e";
  for (int i = 0; i < 200; ++i) defaults += " xmlns:p" + std::to_string(i) + " CDATA \"urn:" + std::to_string(i) + "\"";
  defaults += ">]>";
  std::string elements, references;
  for (int i = 0; i < 100'000; ++i) elements += "<e/>";
  for (int i = 0; i < 1'000'000; ++i) references += "&e;";
  auto cte = [](const std::string& prolog, const std::string& inGroup) {
    return prolog + "<CTe xmlns=\"http://www.portalfiscal.inf.br/cte\"><infCte Id=\"CTe1\"><ide/>" + inGroup +
           "</infCte></CTe>";
  };
  const std::string again = " O arquivo não foi gerado como deve ser um documento do CT-e: gere-o novamente no "
                            "sistema emissor e assine o novo arquivo.";
  struct Case { const char* why; std::string xml; std::string box; } cases[] = {
      {"200 defaulted declarations on 100,000 elements", cte(defaults, elements),
       "O DOCTYPE do arquivo dá ao atributo \"xmlns:p0\" do elemento <e> o valor padrão \"urn:0\"; quem conferir "
       "a assinatura acrescentaria esse atributo e leria um conteúdo diferente do que foi assinado." + again},
      {"an entity referred to 1,000,000 times", cte("<!DOCTYPE CTe [<!ENTITY e \"<x a='1'/>\">]>", references),
       "O DOCTYPE do arquivo declara a entidade \"e\"; quem conferir a assinatura a expandiria e leria um conteúdo "
       "diferente do que foi assinado." + again},
  };
  for (const auto& c : cases) {
    dialogs.messages.clear();
    const std::string path = WriteDoc("cte.xml", c.xml);
    int32_t result = 99;
    const auto start = std::chrono::steady_clock::now();
    const long peak = cte::testing::PeakKiBDuring([&] {
      cte::testing::Watchdog watchdog(std::string("signing a file with ") + c.why, std::chrono::seconds(10));
      ASSERT_EQ(fncAssinarXML_(path.c_str(), &result), 0) << c.why;
    });
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << c.why;
    EXPECT_LT(peak, 50 * 1024) << c.why;
    EXPECT_EQ(result, -1) << c.why;
    EXPECT_EQ(dialogs.messages, (std::vector<QString>{QString::fromStdString("Error: " + c.box)})) << c.why;
  }
}

// A character the parser cannot decode would end its reading there, the
// rest dropped: refused in Portuguese, and libxml2 writes no line of its own
// on standard error meanwhile.
TEST_F(SigningExports, UndecodableCharacterIsRefusedInOurWordsAlone) {
  Remember("0");
  const std::string cte = "<?xml version=\"1.0\" encoding=\"UTF-16\"?><CTe xmlns=\"http://www.portalfiscal.inf.br/cte\">"
                          "<infCte Id=\"CTe1\"><ide/></infCte></CTe>";
  // A high surrogate without its low half right after the root, then a comment.
  const std::string xml = Utf16(cte) + std::string("\x00\xD8\x41\x00", 4) + Utf16("<!-- fim -->").substr(2);
  const std::string path = WriteDoc("cte.xml", xml);
  std::FILE* captured = std::tmpfile();
  ASSERT_NE(captured, nullptr);
  std::fflush(stderr);
  const int saved = ::dup(2);
  ::dup2(::fileno(captured), 2);
  int32_t result = 99;
  const int32_t hr = fncAssinarXML_(path.c_str(), &result);
  std::fflush(stderr);
  ::dup2(saved, 2);
  ::close(saved);
  std::string written(static_cast<size_t>(std::ftell(captured)), '\0');
  std::rewind(captured);
  written.resize(std::fread(written.data(), 1, written.size(), captured));
  std::fclose(captured);
  ASSERT_EQ(hr, 0);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(Read(path), xml);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].toStdString(),
            "Error: O arquivo tem, a partir do byte " + std::to_string(Utf16(cte).size() + 1) + ", bytes que não "
            "formam um caractere em UTF-16 (a codificação em que o arquivo é lido), e o conteúdo a partir deles não "
            "seria lido. O arquivo está danificado: gere-o novamente no sistema emissor ou obtenha uma cópia íntegra "
            "dele.");
  EXPECT_EQ(written.find(" error : "), std::string::npos) << written;
  EXPECT_EQ(written.find("encoding error"), std::string::npos) << written;
}

// A document in EBCDIC is read by the code page its declaration names: a
// comment of words with "!" in IBM500 is no element, and the CT-e signs.
TEST_F(SigningExports, EbcdicDocumentIsReadByItsCodePage) {
  Remember("0");
  std::string words;
  for (int i = 0; i < 300; ++i) words += " palavra!";
  const std::string utf8 = "<?xml version=\"1.0\" encoding=\"IBM500\"?><CTe xmlns=\"http://www.portalfiscal.inf.br/cte\">"
                           "<infCte Id=\"CTe1\"><!--" + words + " --><ide>[1]</ide></infCte></CTe>";
  const std::string ebcdic = cte::testing::Encoded(utf8, "IBM500");
  ASSERT_EQ(ebcdic.size(), utf8.size());
  const std::string path = WriteDoc("cte.xml", ebcdic);
  int32_t result = 99;
  ASSERT_EQ(fncAssinarXML_(path.c_str(), &result), 0);
  EXPECT_EQ(result, 0) << (dialogs.messages.empty() ? "" : dialogs.messages[0].toStdString());
  EXPECT_TRUE(Verifies(path));
  EXPECT_NE(Read(path).find("<ide>[1]</ide>"), std::string::npos);
}

// A batch of exactly the size bound with blanks after its root, as some
// systems save it: the parser's look-up limit would stop near the end of
// it, and no bound of ours is passed, so it signs and the signature
// verifies.
TEST_F(SigningExports, BatchAtTheSizeBoundWithBlanksAfterItsRootSigns) {
  Remember("0");
  const std::string fixture = Read(std::string(SIGNING_FIXTURES) + "/cte.xml");
  std::string copy = fixture.substr(fixture.find("<CTe "));
  const size_t id = copy.find("Id=\"CTe") + 7;
  std::string batch = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><lote>";
  batch.reserve(cte::kDocumentSizeLimit);
  for (int n = 0; batch.size() + copy.size() + 4'096 < cte::kDocumentSizeLimit; ++n) {
    char number[11];
    std::snprintf(number, sizeof number, "%010d", n);
    batch += copy.replace(id + 34, 10, number);
  }
  batch += "</lote>";
  batch.append(cte::kDocumentSizeLimit - batch.size(), ' ');
  const std::string path = WriteDoc("lote.xml", batch);
  batch.clear();
  int32_t result = 99;
  ASSERT_EQ(fncAssinarXML_(path.c_str(), &result), 0);
  EXPECT_EQ(result, 0) << (dialogs.messages.empty() ? "" : dialogs.messages[0].toStdString());
  EXPECT_TRUE(Verifies(path));
}

void HostGenericError(void*, const char*, ...) {}

// libxml2's error handlers belong to the thread, shared with the host: a
// host's own are still there after a signing, and hear its next document.
TEST_F(SigningExports, HostsErrorHandlersAreKept) {
  Remember("0");
  struct Heard {
    int structured = 0;
  } heard;
  xmlStructuredErrorFunc hostHandler = [](void* context, xmlErrorPtr) { ++static_cast<Heard*>(context)->structured; };
  const xmlGenericErrorFunc hostGeneric = HostGenericError;
  int genericContext = 0;
  xmlSetStructuredErrorFunc(&heard, hostHandler);
  xmlSetGenericErrorFunc(&genericContext, hostGeneric);
  const std::string signable = WriteDoc("cte.xml", CteXml());
  const std::string broken = WriteDoc("broken.xml", "<CTe><infCte Id=\"CTe1\"></CTe>");
  const std::string canonicalFails = WriteDoc("relative.xml", "<CTe xmlns=\"cte\"><infCte Id=\"CTe1\"/></CTe>");
  for (const std::string& path : {signable, broken, canonicalFails}) {
    int32_t result = 99;
    ASSERT_EQ(fncAssinarXML_(path.c_str(), &result), 0);
  }
  EXPECT_EQ(xmlStructuredError, hostHandler);
  EXPECT_EQ(xmlStructuredErrorContext, &heard);
  EXPECT_EQ(xmlGenericError, hostGeneric);
  EXPECT_EQ(xmlGenericErrorContext, &genericContext);
  EXPECT_EQ(heard.structured, 0);  // ours were not the host's to hear
  xmlDocPtr doc = xmlReadMemory("<a><b></a>", 10, "host.xml", nullptr, 0);
  xmlFreeDoc(doc);
  EXPECT_GT(heard.structured, 0);
  xmlSetStructuredErrorFunc(nullptr, nullptr);
  xmlSetGenericErrorFunc(nullptr, nullptr);
}

TEST_F(SigningExports, NullArgumentsAreRefused) {
  int32_t result = 7;
  EXPECT_EQ(fncAssinarXML_(nullptr, &result), 0);  // reads as "", a file that does not exist
  EXPECT_EQ(result, -1);
  EXPECT_EQ(fncAssinarXML_("x", nullptr), static_cast<int32_t>(0x8000FFFFu));
  std::string text = "x";
  EXPECT_EQ(fncAssinarXML(nullptr, &text), static_cast<int32_t>(0x8000FFFFu));
  EXPECT_EQ(text, "");
}

}  // namespace

namespace {

// The list's copy beside the host is rewritten in place with the signed
// text, which is shorter when the document's CR LF become LF: what the
// host gets back must end where the signed document ends.
TEST_F(SigningExports, ALongCrlfDocumentComesBackWholeFromTheList) {
  Remember("0");
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<CTe xmlns=\"http://www.portalfiscal.inf.br/cte\">\r\n"
                    "<infCte versao=\"3.00\" Id=\"CTe" + std::string(kKey) + "\">\r\n<compl>\r\n";
  for (int i = 0; i < 4000; ++i) xml += "<ObsCont xCampo=\"linha\"><xTexto>" + std::to_string(i) + "</xTexto></ObsCont>\r\n";
  xml += "</compl>\r\n</infCte>\r\n</CTe>\r\n";
  polvenir::TStrings list;
  list.SetText(xml);
  ASSERT_EQ(list.Count(), 4007);
  std::string text;
  ASSERT_EQ(fncAssinarXML(&list, &text), 0);
  ASSERT_NE(text.rfind("-1", 0), 0u) << text;
  EXPECT_EQ(text, list.Text());
  const size_t end = text.rfind("</CTe>");
  ASSERT_NE(end, std::string::npos);
  EXPECT_EQ(text.substr(end), "</CTe>\r\n");
  const std::string path = WriteDoc("signed.xml", text);
  EXPECT_TRUE(Verifies(path));
}

// A list larger than any document is refused before the copy is made: the
// host's disk is not filled first. The box names the bound.
TEST_F(SigningExports, AListPastTheBoundIsRefusedBeforeAnyFileIsWritten) {
  Remember("0");
  polvenir::TStrings list;
  list.Add("<?xml version=\"1.0\"?>");
  for (int i = 0; i < 100; ++i) list.Add(std::string((1 << 20) - 2, 'x'));
  const std::string before = list.Text();
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, dir.path().c_str(), IN_CREATE | IN_MODIFY), 0);
  std::string text;
  ASSERT_EQ(fncAssinarXML(&list, &text), 0);
  char events[4096];
  EXPECT_LE(::read(watch, events, sizeof events), 0) << "a file was written beside the host";
  ::close(watch);
  EXPECT_EQ(text, "-1  Erro durante assinatura da CTe");
  EXPECT_TRUE(list.Text() == before);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].toStdString(),
            "Error: O documento recebido para assinatura tem mais de 64 MiB, muito além de qualquer CT-e, e não foi "
            "assinado. Verifique se o programa passou o documento certo.");
}

// The copy of the host's list beside the host program cannot be made (its
// folder gone): the list is unchanged, the -1 text comes back, and the
// clerk is told why in Portuguese, naming the file.
TEST_F(SigningExports, ACopyThatCannotBeMadeBesideTheHostIsTold) {
  Remember("0");
  const std::string gone = dir.file("sem-pasta");
  cte::SetHostProgramFolderForTesting(gone);
  polvenir::TStrings list;
  list.Add(CteXml());
  const std::string before = list.Text();
  std::string text;
  ASSERT_EQ(fncAssinarXML(&list, &text), 0);
  cte::SetHostProgramFolderForTesting(dir.path());
  EXPECT_EQ(text, "-1  Erro durante assinatura da CTe");
  EXPECT_TRUE(list.Text() == before);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].toStdString(),
            "Error: Não foi possível gravar o arquivo \"" + gone + "/cte~.xml\": o arquivo ou a sua pasta não existe. "
            "Verifique o nome e a pasta informados.");
}

// An empty file is said to be empty, in both exports.
TEST_F(SigningExports, AnEmptyDocumentIsSaidToBeEmpty) {
  Remember("0");
  const std::string path = WriteDoc("empty.xml", "");
  int32_t result = 99;
  ASSERT_EQ(fncAssinarXML_(path.c_str(), &result), 0);
  EXPECT_EQ(result, -1);
  polvenir::TStrings list;
  std::string text;
  ASSERT_EQ(fncAssinarXML(&list, &text), 0);
  EXPECT_EQ(text, "-1  Erro durante assinatura da CTe");
  const QString box = QString::fromUtf8(
      "Error: O documento está vazio: o arquivo não tem nenhum byte. Verifique se é o arquivo certo ou gere-o "
      "novamente.");
  EXPECT_EQ(dialogs.messages, (std::vector<QString>{box, box}));
}

// The host's list reads a file up to the library's bound and no further:
// a larger file is refused, whatever its size, without being held whole.
TEST(StringList, LoadFromFileStopsAtTheDocumentBound) {
  testpki::TempDir dir;
  ASSERT_TRUE(cte::testing::MakeSparseFile(dir.file("at.xml"), std::int64_t{64} << 20, "<a/>\r\n"));
  ASSERT_TRUE(cte::testing::MakeSparseFile(dir.file("huge.xml"), cte::testing::kTiB, "<a/>\r\n"));
  polvenir::TStrings list;
  EXPECT_TRUE(list.LoadFromFile(dir.file("at.xml")));
  EXPECT_EQ(list.Lines[0], "<a/>");
  list.SetText("antes");
  EXPECT_FALSE(list.LoadFromFile(dir.file("huge.xml")));
  EXPECT_EQ(list.Text(), "antes\r\n");
}

}  // namespace

// A colleague's forged record that proves the document whole, with her copy
// in a folder of hers holding a link of the document: the owner's signing
// goes on, and he is told in a box where that copy is, which is not his to
// remove; the record goes.
TEST_F(Signing, ACopyLeftThatIsNotTheSignersIsToldInABox) {
  if (::geteuid() != 0) GTEST_SKIP() << "a colleague needs root";
  namespace fs = std::filesystem;
  using replace_test::kColleague;
  using replace_test::kOwner;
  const fs::path base = fs::path("/var/tmp") / ("signing_notice_" + std::to_string(::getpid()));
  fs::remove_all(base);
  fs::create_directories(base / "office");
  fs::create_directories(base / "hers");
  fs::permissions(base, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  ASSERT_EQ(::chown((base / "office").c_str(), kOwner, kOwner), 0);
  ASSERT_EQ(::chown((base / "hers").c_str(), kColleague, kColleague), 0);
  const std::string doc = (base / "office/d.xml").string(), link = (base / "hers/d.xml").string(),
                    copy = link + ".original", present = CteXml(), copyText = "<d>her copy</d>";
  testpki::WriteFile(doc, present, 0644);
  testpki::WriteFile(copy, copyText, 0644);
  ASSERT_EQ(::chown(doc.c_str(), kOwner, kOwner), 0);
  ASSERT_EQ(::chown(copy.c_str(), kColleague, kColleague), 0);
  ASSERT_EQ(::link(doc.c_str(), link.c_str()), 0);
  if (!replace_test::SetAttribute(copy, "user.cte.original", replace_test::ForgedMark(doc))) {
    fs::remove_all(base);
    GTEST_SKIP() << "no user attributes on /var/tmp";
  }
  ASSERT_TRUE(replace_test::SetAttribute(
      doc, "user.cte.journal",
      replace_test::ForgedRecord(fs::weakly_canonical(link).string(), copyText.size(), replace_test::Sha256Hex(copyText),
                                 1, present.size(), replace_test::Sha256Hex(present))));
  const int answer = cte::testing::AsUser(kOwner, kOwner, {}, [&] {
    if (SignFile(doc, Chooser()) != 0) return 1;
    if (dialogs.messages.size() != 1) return 2;
    const std::string box = dialogs.messages[0].toStdString();
    return box.find(fs::weakly_canonical(copy).string()) != std::string::npos &&
                   box.find("não pode remover") != std::string::npos
               ? 0
               : 3;
  });
  EXPECT_EQ(answer, 0) << "1: not signed, 2: not one box, 3: the box does not name her copy";
  EXPECT_TRUE(Verifies(doc));
  EXPECT_FALSE(replace_test::HasRecord(doc));
  EXPECT_EQ(Read(copy), copyText);
  fs::remove_all(base);
}
