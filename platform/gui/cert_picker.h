// The certificate picker `TfrmSelWinCert`: lists the personal store, one row
// per certificate, warns when the chosen one has expired, and offers to
// remember the choice. Both libraries show this one form; what differs
// between them (a caption, the private-key words, a hint, the about page) is
// a small variant description. Columns keep their designed order, captions
// and least widths and widen to show their whole texts. The form opens
// centred in the screen's available area, frame included, as wide as its
// columns need and no wider than that area; when the room is short the
// serial number gives way first, then the issuer's name, then the holder's,
// so that the dates and the private-key column always show whole. Texts are
// cut in the middle (whole in a tooltip): a holder's name ends in the CNPJ,
// which tells a head office from its branch. It opens with the focus on the
// list and nothing selected; Down or Home then selects the first row, and a
// double click or Enter on a row chooses it. An empty list says which
// folder was read and how to put a certificate there, its text wrapped to the
// form's width.
#pragma once

#include "platform/store/cert_store.h"

#include <QDialog>
#include <QString>
#include <array>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QWidget;

namespace cte::gui {

struct PickerVariant {
  const char* libraryName;       // shown on the about page
  const char* versionLabel;      // `Label3`
  const char* validFromCaption;  // fourth column
  const char* keyYes;            // "Chave Privada" column
  const char* keyNo;
  const char* checkBoxHint;
};

// The signing library's picker and the transmission library's.
const PickerVariant& SigningPicker();
const PickerVariant& TransmissionPicker();

// Address that the about page's link opens: the national CT-e portal.
inline constexpr const char* kPortalUrl = "https://www.cte.fazenda.gov.br/portal/";

class TfrmSelWinCert : public QDialog {
  Q_OBJECT
 public:
  // `storeFolder`: the folder the entries were read from, named when there
  // are none ("" names none).
  TfrmSelWinCert(const PickerVariant& variant, const std::vector<store::CertEntry>& entries,
                 const std::string& storeFolder = {}, QWidget* parent = nullptr);

  // Selects a row in code, exactly as a click would.
  void SelectRow(int row);
  // The list position of the selected row (`SelectedCertificate`), if any.
  std::optional<size_t> SelectedPosition() const { return selected_; }
  bool RememberTicked() const;

  // OK runs the expiry check first; the picker closes with OK in any case.
  void done(int result) override;

  // Texts of one row, as the list shows them (also used by tests).
  static QStringList RowTexts(const PickerVariant& variant, const store::CertEntry& entry);
  // A validity time in the Brazilian default form whatever the process
  // locale: "dd/MM/yyyy HH:mm:ss", the time left out when it is exactly
  // midnight.
  static QString DateTimeText(std::chrono::sys_seconds t);
  // What the empty list says of the folder read: that it holds no
  // certificate, or does not exist, and what to do.
  static QString EmptyStoreText(const std::string& storeFolder);

  QTabWidget* PageControl1;
  QTreeWidget* lvCerificates;
  QCheckBox* CheckBox1;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  QLabel* Label3;
  QLabel* Label4;
  QPlainTextEdit* memoEmptyStore;  // over the list's empty area; hidden while certificates are listed

 public slots:
  void Label4Click();

 protected:
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void FillCertificateList();
  // Each column's whole width: its caption and longest text, at least as designed.
  void MeasureColumns();
  // Size and place within the screen, then FitColumns.
  void FitToScreen();
  // Whole widths where the list has room, else the serial number narrower, then the names.
  void FitColumns();
  void lvCerificatesChange();
  // A double click or Enter on the list: the selected row, if any, is chosen as OK would.
  void lvCerificatesChoose();
  void ExpiryCheck();

  const PickerVariant& variant_;
  const std::vector<store::CertEntry>& entries_;
  std::optional<size_t> selected_;
  std::array<int, 6> whole_{};  // MeasureColumns' widths
};

}  // namespace cte::gui
