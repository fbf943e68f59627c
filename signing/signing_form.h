// The hidden signing form `TfrmMain`: one document, the file it came from,
// and a mirror of its nodes in document order used to find nodes by name.
// It loads the file, signs the first signed group it finds ("infCte",
// "infCanc", "infInut", "infEvento") with an enveloped XML signature
// (inclusive C14N 1.0, SHA-1, RSA-SHA1, the certificate as key information)
// and writes the file back. Never a window: a plain class that lives for one
// call of a signing export.
#pragma once

#include <libxml/tree.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace polvenir {

class TStrings;

// The certificate and key of one signing (owned: freed by the holder).
struct SigningCredential {
  std::shared_ptr<X509> certificate;
  std::shared_ptr<EVP_PKEY> privateKey;
};

// Chooses the certificate of a signing: nullopt when the person cancelled;
// throws (with a message for a person) when no usable certificate can be had.
using CredentialChooser = std::function<std::optional<SigningCredential>()>;

// The store's remembered position, else the signing library's picker. What
// the store refuses (a folder or key file open to others, a key password
// wrong three times, no certificate left once the .pfx passwords were
// declined, a damaged file), and why no certificate could be chosen or used
// (no window for the picker, a remembered file that names no row or a
// position that a file left out may have shifted, a certificate without its
// private key), are shown in the "Error: " box before they are thrown.
std::optional<SigningCredential> ChooseFromPersonalStore();

// "Error: " and the message in an error box titled "Polvenir"; on standard
// error where no window can be shown.
void ShowErrorBox(const std::string& message);

class TfrmMain {
 public:
  explicit TfrmMain(CredentialChooser chooser = ChooseFromPersonalStore);
  ~TfrmMain();
  TfrmMain(const TfrmMain&) = delete;
  TfrmMain& operator=(const TfrmMain&) = delete;

  std::string XMLFileName;

  // Loads XMLFileName in the encoding it declares or marks with a byte-order
  // mark, UTF-8 otherwise (no network, no DTD loading, no entity expansion). A
  // file that cannot be read shows "Error: " and why, then throws; a document
  // that does not parse, or a file past cte::kDocumentSizeLimit, shows
  // "Error: " and the message, and leaves the document empty.
  void prcCarregaXML();
  // Writes the document to XMLFileName as UTF-8 with its declaration and no
  // formatting (see ReplaceContentsOrThrow); throws WriteFailed with the
  // clerk's text when it cannot.
  void prcSalvaXML();
  // The two halves of load and save without the file: the document from
  // its bytes (a parse failure as prcCarregaXML), and the bytes it saves.
  void LoadXML(std::string_view bytes);
  std::string SaveXML() const;
  // Signs; false when the person cancelled the picker. Throws on every
  // other failure, leaving the file untouched, once an "Error: " box has
  // said why (signing_refusals.def; a failed load's box said it already,
  // and the chooser tells its own); a document whose signature would not verify
  // elsewhere or cannot be made is refused before the picker.
  bool prcAssinaXML();

  void btnLoadXMLClick() { prcCarregaXML(); }
  void btnSaveXMLClick() { prcSalvaXML(); }
  void btnSignClick(bool& Signed) { Signed = prcAssinaXML(); }

  // The smallest mirror position at or after Start whose text equals Name
  // (case-exact); 0 when none. Position 0 is the document itself.
  int fncgetNode(const std::string& Name, int Start) const;
  // Removes the first mirrored element, text or attribute named Name.
  void prcremoveNode(const std::string& Name);

  // Workers of the two signing exports.
  void SignStrings(TStrings& List, std::string& Result);
  int SignFile(const std::string& Path);

  xmlDocPtr Document() const { return doc_; }

 private:
  // A mirrored node; its text (the node's qualified name, "#text" and so on)
  // is read from the node when compared.
  struct Entry {
    xmlNodePtr node;
    int parent;
  };
  // Where the walk that builds the mirror goes on, per open level: the next
  // sibling to look at, and its parent's position.
  struct Pending {
    xmlNodePtr next;
    int parent;
  };
  // Marks the mirror as no longer describing the document; the next lookup
  // builds it again.
  void RebuildTree();
  // The whole mirror.
  const std::vector<Entry>& Mirror() const;
  // Whether the mirror has the position, built as far as that and no further.
  bool HasEntry(size_t position) const;
  // Adds the next node in document order (an element with its attributes);
  // false when the whole document is mirrored.
  bool GrowMirror() const;
  bool EntryTextIs(size_t position, std::string_view text) const;
  void ShowError(const std::string& message) const;
  void ShowNotice(const std::string& message) const;
  // A document the signing will not take: its reason shown, then thrown.
  [[noreturn]] void Refuse(const std::string& why) const;
  // The document becomes `parsed`, or an empty one with "Error: " and the
  // failure shown when nothing was loaded.
  void TakeLoaded(xmlDocPtr parsed, const std::string& failure);

  xmlDocPtr doc_ = nullptr;
  std::string loadFailure_;  // why the last load left an empty document; a signing then fails with it
  size_t loadedSize_ = 0;  // the bytes it was loaded from: the saved text's size, near enough
  mutable std::vector<Entry> mirror_;
  mutable std::vector<Pending> walk_;
  mutable bool mirrorCurrent_ = false;
  CredentialChooser chooser_;
};

}  // namespace polvenir
