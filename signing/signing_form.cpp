#include "signing/signing_form.h"

#include <fcntl.h>
#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/xmlsave.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <limits>
#include <new>
#include <string_view>

#include "common/files/regular_file.h"
#include "common/load/document_load.h"
#include "common/load/refusals.h"
#include "common/xml/document_io.h"
#include "common/load/error_scope.h"
#include "common/xml/node.h"
#include "common/xml/tree_walk.h"
#include "common/text/xml_blank.h"
#include "platform/boundary.h"
#include "platform/gui/dialogs.h"
#include "platform/hostdir.h"
#include "polvenir.h"
#include "signing/load_for_signing.h"
#include "signing/signing_refusals.h"
#include "signing/safe_file.h"
#include "signing/signable_checks.h"

namespace polvenir {

using xmlb::ForEachElement;

namespace {

constexpr const char* kDsigNs = "http://www.w3.org/2000/09/xmldsig#";
constexpr const char* kC14N = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
constexpr const char* kRsaSha1 = "http://www.w3.org/2000/09/xmldsig#rsa-sha1";
constexpr const char* kEnveloped = "http://www.w3.org/2000/09/xmldsig#enveloped-signature";
constexpr const char* kSha1 = "http://www.w3.org/2000/09/xmldsig#sha1";

const char* const kSignedGroups[] = {"infCte", "infCanc", "infInut", "infEvento"};

const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }

bool IsBlankText(const xmlChar* content) {
  if (!content) return true;
  for (const xmlChar* p = content; *p; ++p)
    if (!cte::xml::IsXmlBlank(static_cast<char>(*p))) return false;
  return true;
}

// Whether an element's or attribute's qualified name (prefix, ":", local
// name; the local name alone without a prefix) is the text, without building it.
bool QualifiedNameIs(xmlNodePtr n, std::string_view text) {
  std::string_view local = reinterpret_cast<const char*>(n->name);
  if (n->ns && n->ns->prefix) {
    std::string_view prefix = reinterpret_cast<const char*>(n->ns->prefix);
    return text.size() == prefix.size() + 1 + local.size() && text.substr(0, prefix.size()) == prefix &&
           text[prefix.size()] == ':' && text.substr(prefix.size() + 1) == local;
  }
  return text == local;
}

std::string Base64(const unsigned char* data, size_t len) {
  std::string out(4 * ((len + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, static_cast<int>(len));
  out.resize(static_cast<size_t>(n));
  return out;
}

xmlNodePtr AddDsigChild(xmlNodePtr parent, xmlNsPtr ns, const char* name, const char* algorithm = nullptr) {
  xmlNodePtr n = xmlNewChild(parent, ns, X(name), nullptr);
  if (algorithm) xmlNewProp(n, X("Algorithm"), X(algorithm));
  return n;
}

// The Signature template and the elements signing fills in.
struct SignatureTemplate {
  xmlNodePtr signature, signedInfo, digestValue, signatureValue;
};

// Every element in the XML-DSig namespace, declared once as default on
// Signature, no whitespace between elements.
SignatureTemplate NewSignatureTemplate(xmlDocPtr doc, const std::string& uri) {
  xmlNodePtr sig = xmlNewDocNode(doc, nullptr, X("Signature"), nullptr);
  xmlNsPtr ns = xmlNewNs(sig, X(kDsigNs), nullptr);
  xmlSetNs(sig, ns);
  xmlNodePtr signedInfo = AddDsigChild(sig, ns, "SignedInfo");
  AddDsigChild(signedInfo, ns, "CanonicalizationMethod", kC14N);
  AddDsigChild(signedInfo, ns, "SignatureMethod", kRsaSha1);
  xmlNodePtr ref = AddDsigChild(signedInfo, ns, "Reference");
  xmlNewProp(ref, X("URI"), X(uri.c_str()));
  xmlNodePtr transforms = AddDsigChild(ref, ns, "Transforms");
  AddDsigChild(transforms, ns, "Transform", kEnveloped);
  AddDsigChild(transforms, ns, "Transform", kC14N);
  AddDsigChild(ref, ns, "DigestMethod", kSha1);
  xmlNodePtr digestValue = AddDsigChild(ref, ns, "DigestValue");
  xmlNodePtr signatureValue = AddDsigChild(sig, ns, "SignatureValue");
  return {sig, signedInfo, digestValue, signatureValue};
}

// The certificate alone as key information: X509Data/X509Certificate, the
// DER encoding in Base64 on one line.
void AppendKeyInfo(xmlNodePtr sig, X509* cert) {
  unsigned char* der = nullptr;
  int len = i2d_X509(cert, &der);
  if (len <= 0) throw std::runtime_error("certificate cannot be encoded");
  std::string b64 = Base64(der, static_cast<size_t>(len));
  OPENSSL_free(der);
  xmlNodePtr keyInfo = AddDsigChild(sig, sig->ns, "KeyInfo");
  xmlNodePtr data = AddDsigChild(keyInfo, sig->ns, "X509Data");
  xmlNodePtr certNode = AddDsigChild(data, sig->ns, "X509Certificate");
  xmlAddChild(certNode, xmlNewText(X(b64.c_str())));
}

// libxml2's output callback writing into a std::string (the sink). No
// exception may pass through libxml2: running out of memory fails the output.
int AppendToText(void* sink, const char* data, int len) {
  try {
    static_cast<std::string*>(sink)->append(data, static_cast<size_t>(len));
    return len;
  } catch (...) {
    return -1;
  }
}

// Whether a node lies in the subtree under the root: the node set a
// same-document reference "#Id" selects. Namespace and attribute nodes
// belong to their element. The canonicaliser asks for every node of the
// document: the subtree's elements are marked beforehand (MarkSubtree), so
// that the answer costs no walk up a deep document.
int InSubtree(void* root, xmlNodePtr node, xmlNodePtr parent) {
  if (node == nullptr) return 0;
  xmlNodePtr n = node->type == XML_NAMESPACE_DECL || node->type == XML_ATTRIBUTE_NODE ? parent : node;
  if (n != nullptr && n->type != XML_ELEMENT_NODE) n = n->parent;
  return n != nullptr && n->type == XML_ELEMENT_NODE && n->_private == root ? 1 : 0;
}

// Sets (or, with null, clears) the mark of every element of the subtree.
void MarkSubtree(xmlNodePtr root, void* mark) {
  ForEachElement(root, [mark](xmlNodePtr e) {
    e->_private = mark;
    return true;
  });
}

// Inclusive canonical XML 1.0 without comments of the subtree under the node
// (namespaces and xml: attributes in scope from its ancestors included);
// false when libxml2 cannot canonicalise the document.
bool Canonical(xmlDocPtr doc, xmlNodePtr root, std::string& out) {
  out.clear();
  xmlOutputBufferPtr buf = xmlOutputBufferCreateIO(AppendToText, nullptr, &out, nullptr);
  if (!buf) throw std::bad_alloc();
  cte::load::ErrorScope quiet;  // the failure is reported instead
  MarkSubtree(root, root);
  int rc = xmlC14NExecute(doc, InSubtree, root, XML_C14N_1_0, nullptr, 0, buf);
  MarkSubtree(root, nullptr);
  return xmlOutputBufferClose(buf) >= 0 && rc >= 0;
}

// The SHA-1 digest of the canonical form, in Base64.
std::string Digest(const std::string& canonical) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digestLen = 0;
  if (EVP_Digest(canonical.data(), canonical.size(), digest, &digestLen, EVP_sha1(), nullptr) != 1)
    throw std::runtime_error("Signed data saving failed. (the digest could not be computed)");
  return Base64(digest, digestLen);
}

// Fills the template: the digest of the signed group's canonical form, then
// the RSA-SHA1 signature of SignedInfo's canonical form.
void SignTemplate(xmlDocPtr doc, const SignatureTemplate& t, const std::string& digest, EVP_PKEY* pkey) {
  xmlAddChild(t.digestValue, xmlNewText(X(digest.c_str())));
  std::string canonical;
  if (!Canonical(doc, t.signedInfo, canonical))
    throw std::runtime_error("Signed data saving failed. (the document cannot be canonicalised)");
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> md(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  size_t len = 0;
  std::string value;
  bool ok = md && EVP_DigestSignInit(md.get(), nullptr, EVP_sha1(), nullptr, pkey) == 1 &&
            EVP_DigestSign(md.get(), nullptr, &len, nullptr, 0) == 1;
  if (ok) {
    value.resize(len);
    ok = EVP_DigestSign(md.get(), reinterpret_cast<unsigned char*>(value.data()), &len,
                        reinterpret_cast<const unsigned char*>(canonical.data()), canonical.size()) == 1;
  }
  if (!ok) throw std::runtime_error("Signed data saving failed. (the signature could not be computed)");
  xmlAddChild(t.signatureValue,
              xmlNewText(X(Base64(reinterpret_cast<const unsigned char*>(value.data()), len).c_str())));
}

}  // namespace

TfrmMain::TfrmMain(CredentialChooser chooser) : chooser_(std::move(chooser)) {
  doc_ = xmlNewDoc(X("1.0"));
  RebuildTree();
}

TfrmMain::~TfrmMain() { xmlFreeDoc(doc_); }

void ShowErrorBox(const std::string& message) {
  cte::gui::LibraryMessage(cte::gui::MsgKind::Error, QStringLiteral("Polvenir"),
                           QString::fromStdString("Error: " + message));
}

void TfrmMain::ShowError(const std::string& message) const { ShowErrorBox(message); }

void TfrmMain::ShowNotice(const std::string& message) const {
  // Done, but with something the clerk must know: where the file's earlier
  // text was kept, or a copy left that is not this user's to remove.
  if (message.empty()) return;
  cte::gui::LibraryMessage(cte::gui::MsgKind::Information, QStringLiteral("Polvenir"), QString::fromStdString(message));
}

void TfrmMain::Refuse(const std::string& why) const {
  ShowError(why);
  throw std::runtime_error(why);
}

void TfrmMain::prcCarregaXML() {
  const cte::load::DocumentFile file = cte::load::ReadDocumentFile(XMLFileName);
  if (file.error == EFBIG) {
    // It opened, but what it holds is not loaded: a failed load.
    TakeLoaded(nullptr, file.refusal);
    return;
  }
  if (file.error != 0) {
    // Not read at all (missing, closed to the caller, busy, its last write
    // unproven): the clerk is told why before the signing ends.
    Refuse(file.refusal);
  }
  ShowNotice(file.told);
  LoadXML(file.bytes);
}

void TfrmMain::LoadXML(std::string_view bytes) {
  // Checked, decoded, scanned and parsed in one place: what the parse would
  // read otherwise than a verifier, or at a cost past the bounds, is refused
  // before it in our words.
  LoadedForSigning loaded = LoadForSigning(bytes);
  const bool parsed = loaded.doc != nullptr;
  TakeLoaded(loaded.doc.release(), loaded.refusal);
  loadedSize_ = parsed ? bytes.size() : 0;
}

void TfrmMain::TakeLoaded(xmlDocPtr parsed, const std::string& failure) {
  xmlFreeDoc(doc_);
  doc_ = parsed ? parsed : xmlNewDoc(X("1.0"));
  loadFailure_ = parsed ? std::string() : failure;
  RebuildTree();
  if (!parsed) ShowError(failure);
}

void TfrmMain::prcSalvaXML() { ShowNotice(ReplaceContentsOrThrow(XMLFileName, SaveXML())); }

std::string TfrmMain::SaveXML() const {
  std::string out = "<?xml version=\"";
  out += doc_->version ? reinterpret_cast<const char*>(doc_->version) : "1.0";
  out += "\" encoding=\"utf-8\"";
  if (doc_->standalone == 1) out += " standalone=\"yes\"";
  if (doc_->standalone == 0) out += " standalone=\"no\"";
  out += "?>";
  // The document's text is UTF-8 in memory and goes out as it is. libxml2
  // writes attribute characters beyond ASCII as character references when
  // the document names no encoding, so it is named for the dump. One saving
  // context for all top-level nodes: dumping them one by one would look the
  // document type up from the first node each time, a square cost in the
  // number of nodes.
  const xmlChar* declared = doc_->encoding;
  doc_->encoding = X("UTF-8");
  // Straight into the text, sized for the document read and its signature.
  out.reserve(out.size() + loadedSize_ + 16384);
  xmlSaveCtxtPtr save = xmlSaveToIO(AppendToText, nullptr, &out, "UTF-8", 0);
  bool ok = save != nullptr;
  for (xmlNodePtr n = doc_->children; ok && n; n = n->next) ok = xmlSaveTree(save, n) >= 0;
  if (save && xmlSaveClose(save) < 0) ok = false;
  doc_->encoding = declared;
  if (!ok) throw WriteFailed(RefusalText(Refusal::kNotWritten));
  // A file past the cap could not be read back: nothing is written.
  if (out.size() > cte::kDocumentSizeLimit) Refuse(cte::load::RefusalText(
      {cte::load::Refusal::kSignedTooLarge, {cte::Words("tamanho", cte::SizeText(cte::kDocumentSizeLimit))}},
      kScanBudget.purpose));
  return out;
}

bool TfrmMain::prcAssinaXML() {
  // A failed load was told when it failed; the signing ends with that reason,
  // not as a document without a group.
  if (!loadFailure_.empty()) throw std::runtime_error(loadFailure_);
  xmlNodePtr group = nullptr;
  for (const char* name : kSignedGroups) {
    int pos = fncgetNode(name, 0);
    while (pos > 0 && mirror_[static_cast<size_t>(pos)].node->type != XML_ELEMENT_NODE)
      pos = fncgetNode(name, pos + 1);
    if (pos > 0) {
      group = mirror_[static_cast<size_t>(pos)].node;
      break;
    }
  }
  if (!group) {
    // Looked up by qualified name, a prefixed group is not found: the clerk
    // is told which prefix stands in the way.
    xmlNodePtr prefixed = nullptr;
    ForEachElement(xmlDocGetRootElement(doc_), [&](xmlNodePtr e) {
      for (const char* name : kSignedGroups)
        if (e->ns && e->ns->prefix && xmlStrEqual(e->name, X(name))) prefixed = e;
      return prefixed == nullptr;
    });
    if (prefixed) Refuse(WhyGroupIsPrefixed(prefixed));
    Refuse(RefusalText(Refusal::kNoSignedGroup));
  }
  // Two readers would take different groups: neither may be signed.
  if (std::string why = WhyGroupsInTwoNamespaces(xmlDocGetRootElement(doc_), group); !why.empty()) Refuse(why);
  // The reference names the signed group itself, so the digest and the URI
  // always agree: its own Id, in no namespace (a prefixed Id is another
  // attribute).
  xmlAttrPtr idAttr = xmlHasNsProp(group, X("Id"), nullptr);
  if (!idAttr) {
    // An Id elsewhere would have the signature point away from the group.
    const int elsewhere = fncgetNode("Id", 0);
    if (elsewhere == 0) Refuse(RefusalText(Refusal::kNoId, {Quoted("grupo", reinterpret_cast<const char*>(group->name))}));
    xmlNodePtr holder = mirror_[static_cast<size_t>(elsewhere)].node;
    Refuse(WhyGroupHasNoId(group, holder->type == XML_ATTRIBUTE_NODE ? holder->parent : holder));
  }
  xmlChar* idValue = xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(idAttr));
  std::string id = idValue ? reinterpret_cast<const char*>(idValue) : "";
  xmlFree(idValue);
  if (id.empty()) Refuse(WhyIdIsEmpty(group));
  // Refused before the certificate is chosen: no picker for a document whose
  // signature would not verify or cannot be made. The signature goes outside
  // the group, so the group's canonical form, and its digest, are taken now.
  std::string why = WhyNotSignable(doc_, group, id);
  std::string canonical;
  if (why.empty() && !Canonical(doc_, group, canonical)) why = WhyNotCanonical(doc_);
  if (!why.empty()) Refuse(why);
  std::string digest;
  try {
    digest = Digest(canonical);
  } catch (const std::runtime_error&) {
    Refuse(RefusalText(Refusal::kSignatureNotMade));
  }

  std::optional<SigningCredential> credential = chooser_();
  if (!credential) return false;
  if (!credential->certificate || !credential->privateKey) Refuse(RefusalText(Refusal::kNoPrivateKey));
  if (EVP_PKEY_base_id(credential->privateKey.get()) != EVP_PKEY_RSA) Refuse(RefusalText(Refusal::kKeyNotRsa));

  // Into the parent of the signed group, as its last child but before a
  // trailing whitespace text.
  xmlNodePtr parent = group->parent;
  const SignatureTemplate t = NewSignatureTemplate(doc_, "#" + id);
  xmlNodePtr sig = t.signature;
  xmlNodePtr last = parent->last;
  if (last && last->type == XML_TEXT_NODE && IsBlankText(last->content))
    xmlAddPrevSibling(last, sig);
  else
    xmlAddChild(parent, sig);
  auto takeBack = [&] {
    xmlUnlinkNode(sig);
    xmlFreeNode(sig);
    RebuildTree();
  };
  try {
    SignTemplate(doc_, t, digest, credential->privateKey.get());
    AppendKeyInfo(sig, credential->certificate.get());
  } catch (const std::runtime_error&) {
    takeBack();
    Refuse(RefusalText(Refusal::kSignatureNotMade));
  } catch (...) {
    takeBack();
    throw;
  }
  RebuildTree();
  return true;
}

int TfrmMain::fncgetNode(const std::string& Name, int Start) const {
  if (Start < 0) Start = 0;
  for (size_t i = static_cast<size_t>(Start); HasEntry(i); ++i)
    if (EntryTextIs(i, Name)) return static_cast<int>(i);
  return 0;
}

void TfrmMain::prcremoveNode(const std::string& Name) {
  const std::vector<Entry>& mirror = Mirror();
  for (size_t i = 1; i < mirror.size(); ++i) {
    const Entry& e = mirror[i];
    if (!e.node || !EntryTextIs(i, Name)) continue;
    xmlNodePtr n = e.node;
    if (n->type == XML_ELEMENT_NODE || n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
      xmlUnlinkNode(n);
      xmlFreeNode(n);
    } else if (n->type == XML_ATTRIBUTE_NODE && e.parent >= 0 &&
               mirror[static_cast<size_t>(e.parent)].node->type == XML_ELEMENT_NODE) {
      xmlRemoveProp(reinterpret_cast<xmlAttrPtr>(n));
    } else {
      return;
    }
    RebuildTree();
    return;
  }
}

// The mirror follows every change of the document, but is only walked as
// far as a lookup needs it: a signing looks up its group once, most often
// near the document's start, and a document may hold thousands of nodes
// after it.
void TfrmMain::RebuildTree() { mirrorCurrent_ = false; }

const std::vector<TfrmMain::Entry>& TfrmMain::Mirror() const {
  HasEntry(std::numeric_limits<size_t>::max());
  return mirror_;
}

bool TfrmMain::HasEntry(size_t position) const {
  if (!mirrorCurrent_) {
    mirror_.clear();
    mirror_.push_back({reinterpret_cast<xmlNodePtr>(doc_), -1});
    walk_.assign(1, {doc_->children, 0});
    mirrorCurrent_ = true;
  }
  while (mirror_.size() <= position)
    if (!GrowMirror()) return false;
  return true;
}

bool TfrmMain::GrowMirror() const {
  while (!walk_.empty()) {
    const xmlNodePtr node = walk_.back().next;
    const int parent = walk_.back().parent;
    if (!node) {
      walk_.pop_back();
      continue;
    }
    walk_.back().next = node->next;
    switch (node->type) {
      case XML_ELEMENT_NODE:
      case XML_ENTITY_REF_NODE:
        break;
      case XML_TEXT_NODE:
      case XML_CDATA_SECTION_NODE:
      case XML_COMMENT_NODE:
        if (IsBlankText(node->content)) continue;
        break;
      default:
        continue;  // processing instructions, document types and the like
    }
    const int self = static_cast<int>(mirror_.size());
    mirror_.push_back({node, parent});
    if (node->type == XML_ELEMENT_NODE) {
      for (xmlAttrPtr a = node->properties; a; a = a->next)
        mirror_.push_back({reinterpret_cast<xmlNodePtr>(a), self});
      // Its children come before its next sibling.
      if (node->children) walk_.push_back({node->children, self});
    }
    return true;
  }
  return false;
}

bool TfrmMain::EntryTextIs(size_t position, std::string_view text) const {
  if (position == 0) return text == "#document";
  xmlNodePtr node = mirror_[position].node;
  switch (node->type) {
    case XML_ELEMENT_NODE:
    case XML_ATTRIBUTE_NODE:
      return QualifiedNameIs(node, text);
    case XML_ENTITY_REF_NODE:
      return text == "#entity reference";
    case XML_COMMENT_NODE:
      return text == "#comment";
    case XML_CDATA_SECTION_NODE:
      return text == "#cdata-section";
    default:
      return text == "#text";
  }
}

void TfrmMain::SignStrings(TStrings& List, std::string& Result) {
  Result.clear();
  std::optional<OwnedFile> copy;  // removed when the call ends, whatever the outcome
  try {
    // The list's whole text is what saving it to a file writes: every line
    // and its CR LF. Measured first, so that a list no document could fill
    // never reaches the disk beside the host program.
    size_t size = 0;
    for (const std::string& line : List.Lines) size += line.size() + 2;
    if (size > cte::kDocumentSizeLimit) {
      ShowError(RefusalText(Refusal::kListTooLarge, {Words("tamanho", cte::SizeText(cte::kDocumentSizeLimit))}));
      throw std::runtime_error("the list is larger than a document may be");
    }
    // A file of our own beside the host program, never one of the host's.
    copy.emplace(cte::HostProgramFolder(), "cte~", ".xml");
    XMLFileName = copy->path();
    copy->Write(List.Text());
    // Read back, and later written, through the descriptor that holds the
    // copy's lock: where a lock binds its descriptor alone (a share of
    // another system), a second open of the name would be refused.
    LoadXML(copy->Read());
    bool Signed = false;
    btnSignClick(Signed);
    // Saved as prcSalvaXML saves, but into the same file: a replaced copy
    // would no longer be held, and a cleaner could take it.
    copy->Write(SaveXML());
    TStrings signedList;
    signedList.SetText(copy->Read());
    if (Signed) {
      List = signedList;
    } else {
      List.Clear();
      List.Add(cte::Utf8ToCp1252("-2  Usuário cancelou a operação de assinatura"));
    }
    Result = List.Text();
  } catch (const WriteFailed& e) {
    // The copy beside the host could not be made or used: say why.
    ShowError(e.what());
    Result = "-1  Erro durante assinatura da CTe";
  } catch (const std::bad_alloc&) {
    ShowError(RefusalText(Refusal::kOutOfMemory));
    Result = "-1  Erro durante assinatura da CTe";
  } catch (...) {
    // Every other failure was told where it happened.
    Result = "-1  Erro durante assinatura da CTe";
  }
}

int TfrmMain::SignFile(const std::string& Path) {
  try {
    XMLFileName = Path;
    btnLoadXMLClick();
    bool Signed = false;
    btnSignClick(Signed);
    if (!Signed) return -1;
    btnSaveXMLClick();
    return 0;
  } catch (const WriteFailed& e) {
    // Signed, but not written: the clerk must know what to mend.
    ShowError(e.what());
    return -1;
  } catch (const std::bad_alloc&) {
    ShowError(RefusalText(Refusal::kOutOfMemory));
    return -1;
  } catch (...) {
    // Every other failure was told where it happened.
    return -1;
  }
}

}  // namespace polvenir
