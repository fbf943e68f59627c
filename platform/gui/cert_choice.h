// How each library gets the certificate of one signing or one request: the
// remembered position when "DefCertificado.res" exists, else the picker shown
// modally; then the position is remembered when the person ticked the box.
//
//   auto store = store::CertStore::OpenPersonal(gui::DialogPassphrase());
//   gui::CertificateChoice choice = gui::ChooseCertificate(gui::SigningPicker(), store);
//   ... store.CertificateAt(*choice.position), store.PrivateKeyAt(*choice.position) ...
//   gui::RememberChoice(choice);   // where the picker would be freed
#pragma once

#include "platform/gui/cert_picker.h"
#include "platform/store/cert_store.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace cte::gui {

struct CertificateChoice {
  bool accepted = false;          // remembered, or the picker closed with OK
  bool remembered = false;        // taken from "DefCertificado.res" without a window
  std::optional<size_t> position; // the selected row; may be set after Cancel too
  bool rememberTicked = false;    // the check box was ticked when the picker closed
  // A store file left out of the listing (its passphrase declined), and the
  // positions it cannot shift: a row at or past them is not remembered.
  std::string declinedFile;
  size_t stablePositions = SIZE_MAX;
  const char* libraryName = "";   // title of the library's message boxes
};

// Thrown when no choice can be made: a remembered file that names no row
// (says to delete the file), or no window can be shown (EnsureGuiAvailable's
// reason). what() is for a person.
class ChoiceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The remembered position is one that a store file left out may have
// shifted: it could name another company's certificate. what() names the
// file.
class ShiftedPositionRefused : public ChoiceError {
 public:
  using ChoiceError::ChoiceError;
};

// The password window, shown where nobody sees it, closed unanswered: the
// line it wrote on standard error told why already, so no box follows it.
class PassphraseUnanswered : public ChoiceError {
 public:
  using ChoiceError::ChoiceError;
};

// Remembered position, else the picker of this variant shown modally (with
// the expiry check on OK; with no certificate listed it names the store's
// folder).
CertificateChoice ChooseCertificate(const PickerVariant& variant, const store::CertStore& store);

// Writes "DefCertificado.res" when the box was ticked and a row was selected
// (with no row there is no position to remember). A row that a store file
// left out may have shifted is not written: the person is told instead.
// Throws std::runtime_error when the file cannot be written.
void RememberChoice(const CertificateChoice& choice);

// A passphrase callback for the store that asks through the dialog seam.
// Throws ChoiceError when no window can be shown (naming the password that
// was needed and what works without a window), PassphraseUnanswered when
// its window closed for want of an answer.
store::PassphraseFn DialogPassphrase();

}  // namespace cte::gui
