#include "platform/gui/cert_picker.h"

#include "platform/gui/dialogs.h"
#include "platform/gui/locale_dates.h"
#include "platform/store/store_advice.h"

#include <QCheckBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QTabWidget>
#include <QTextLayout>
#include <QTextOption>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>

namespace cte::gui {

namespace {

const char* const kRememberCaption = "Usar este certificado como padrão e não perguntar novamente";

const PickerVariant kSigning{
    "Polvenir", "versão 1.001", "Válido De", "Sim", "Não",
    "Quando marcada esta opção armazena o certificado selecionado em um arquivo chamado DefCertificado.res; "
    "Basta excluir o arquivo para que o sistema volte a solicitar a seleção do certificado."};

const PickerVariant kTransmission{"Gundabel", "versão 2.000", "Válidade De", "Yes", "No", kRememberCaption};

struct Column {
  const char* caption;  // nullptr: the variant's "valid from" caption
  int width;            // the least width; wider when the contents need it
};
const Column kColumns[] = {
    {"Certificado ID", 92}, {"Empresa Certificada", 166}, {"Empresa Certificadora", 162},
    {nullptr, 80},          {"Válido Até", 80},           {"Chave Privada", 82},
};
constexpr int kColumnCount = static_cast<int>(std::size(kColumns));
constexpr int kSerialColumn = 0, kHolderColumn = 1, kIssuerColumn = 2;
constexpr int kEmptyStoreMargin = 12;  // around the empty list's text

const char* const kExpired = "ATENÇÃO: A data de validade do certificado selecionado expirou.";
const char* const kCannotTest = "Erro ao testar data de validade do certificado selecionado.";

QString FirstNonEmpty(const std::string& a, const std::string& b) { return QString::fromStdString(a.empty() ? b : a); }

// The list reports a double click anywhere on it, beside the rows too, once
// the view has handled it (a double click on a row first selects that row),
// and Enter pressed on it: both choose the selected row. With no row
// selected, Down or Home selects the first, as in a native list: the focus
// makes the first row current without selecting it, and Qt would move Down
// past it (nowhere, with one certificate) and leave Home where it is.
class CertificateList : public QTreeWidget {
 public:
  CertificateList(QWidget* parent, std::function<void()> onChoose) : QTreeWidget(parent), onChoose_(std::move(onChoose)) {}

 protected:
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    QTreeWidget::mouseDoubleClickEvent(e);
    onChoose_();
  }
  void keyPressEvent(QKeyEvent* e) override {
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && mods == Qt::NoModifier) {
      e->accept();  // the dialog does not see it: no second answer from a default button
      onChoose_();
      return;
    }
    if ((e->key() == Qt::Key_Down || e->key() == Qt::Key_Home) && mods == Qt::NoModifier &&
        selectedItems().isEmpty() && topLevelItemCount() > 0) {
      e->accept();
      setCurrentItem(topLevelItem(0));
      return;
    }
    QTreeWidget::keyPressEvent(e);
  }

 private:
  std::function<void()> onChoose_;
};

// The height that text takes, wrapped to width as a plain text editor wraps
// it: at blanks, and inside a word longer than the width.
int WrappedTextHeight(const QString& text, const QFont& font, int width) {
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  qreal height = 0;
  for (const QString& paragraph : text.split(u'\n')) {
    QTextLayout layout(paragraph, font);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(width);
      height += line.height() + std::max<qreal>(0, line.leading());
    }
    layout.endLayout();
  }
  return static_cast<int>(std::ceil(height));
}

}  // namespace

const PickerVariant& SigningPicker() { return kSigning; }
const PickerVariant& TransmissionPicker() { return kTransmission; }

TfrmSelWinCert::TfrmSelWinCert(const PickerVariant& variant, const std::vector<store::CertEntry>& entries,
                               const std::string& storeFolder, QWidget* parent)
    : QDialog(parent), variant_(variant), entries_(entries) {
  setObjectName("frmSelWinCert");
  setWindowTitle(QString::fromUtf8("Selecione um Certificado..."));
  setFont(QFont("Tahoma", 8));

  PageControl1 = new QTabWidget(this);
  auto* TabSheet1 = new QWidget;
  auto* TabSheet2 = new QWidget;
  PageControl1->addTab(TabSheet1, QString::fromUtf8("Lista de Certificados"));
  PageControl1->addTab(TabSheet2, QString::fromUtf8("Sobre"));

  lvCerificates = new CertificateList(TabSheet1, [this] { lvCerificatesChoose(); });
  lvCerificates->setObjectName("lvCerificates");
  lvCerificates->setRootIsDecorated(false);
  lvCerificates->setItemsExpandable(false);
  lvCerificates->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvCerificates->setSelectionMode(QAbstractItemView::SingleSelection);
  lvCerificates->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Cut in the middle: a holder's name ends in the CNPJ, and a head office and
  // its branch differ only there.
  lvCerificates->setTextElideMode(Qt::ElideMiddle);
  lvCerificates->header()->setStretchLastSection(false);
  QStringList captions;
  for (const Column& c : kColumns) captions << QString::fromUtf8(c.caption ? c.caption : variant_.validFromCaption);
  lvCerificates->setHeaderLabels(captions);
  for (int i = 0; i < kColumnCount; ++i) lvCerificates->setColumnWidth(i, kColumns[i].width);

  // Laid over the list's empty area, below the captions. A long folder name
  // wraps inside itself where no blank is near, rather than widening the
  // form past the screen or being cut; the wrapping adds nothing to the
  // text, so a command selected and copied runs as shown.
  memoEmptyStore = new QPlainTextEdit(lvCerificates->viewport());
  memoEmptyStore->setObjectName("memoEmptyStore");
  memoEmptyStore->setReadOnly(true);
  memoEmptyStore->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  memoEmptyStore->setFrameShape(QFrame::NoFrame);
  memoEmptyStore->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  memoEmptyStore->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  memoEmptyStore->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memoEmptyStore->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  auto* overList = new QVBoxLayout(lvCerificates->viewport());
  overList->setSizeConstraint(QLayout::SetNoConstraint);
  overList->setContentsMargins(kEmptyStoreMargin, kEmptyStoreMargin, kEmptyStoreMargin, kEmptyStoreMargin);
  overList->addWidget(memoEmptyStore);
  if (entries_.empty() && !storeFolder.empty()) memoEmptyStore->setPlainText(EmptyStoreText(storeFolder));
  else memoEmptyStore->hide();

  auto* Panel1 = new QWidget(TabSheet1);
  Panel1->setFixedHeight(53);
  CheckBox1 = new QCheckBox(QString::fromUtf8(kRememberCaption), Panel1);
  CheckBox1->setToolTip(QString::fromUtf8(variant_.checkBoxHint));
  CheckBox1->setChecked(false);
  btnOK = new QPushButton(QStringLiteral("&OK"), Panel1);
  btnCancel = new QPushButton(QStringLiteral("&Cancelar"), Panel1);
  QFont bold("Tahoma", 8);
  bold.setBold(true);
  for (QPushButton* b : {btnOK, btnCancel}) {
    b->setFixedSize(114, 26);
    b->setFont(bold);
    b->setAutoDefault(false);
  }
  auto* panelRow = new QHBoxLayout(Panel1);
  panelRow->addWidget(CheckBox1, 0, Qt::AlignLeft | Qt::AlignTop);
  panelRow->addStretch();
  panelRow->addWidget(btnOK, 0, Qt::AlignBottom);
  panelRow->addWidget(btnCancel, 0, Qt::AlignBottom);

  auto* listPage = new QVBoxLayout(TabSheet1);
  listPage->setContentsMargins(0, 0, 0, 0);
  listPage->addWidget(lvCerificates);
  listPage->addWidget(Panel1);

  auto* libraryLabel = new QLabel(QString::fromUtf8(variant_.libraryName), TabSheet2);
  QFont big = libraryLabel->font();
  big.setPointSize(14);
  big.setBold(true);
  libraryLabel->setFont(big);
  Label3 = new QLabel(QString::fromUtf8(variant_.versionLabel), TabSheet2);
  Label4 = new QLabel(QString("<a href=\"%1\">%2</a>")
                          .arg(QString::fromUtf8(kPortalUrl), QString::fromUtf8("Portal Nacional do CT-e")),
                      TabSheet2);
  Label4->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  Label4->setOpenExternalLinks(false);
  auto* about = new QVBoxLayout(TabSheet2);
  about->addWidget(libraryLabel);
  about->addWidget(Label3);
  about->addWidget(Label4);
  about->addStretch();

  auto* form = new QVBoxLayout(this);
  form->setContentsMargins(0, 0, 0, 0);
  form->addWidget(PageControl1);

  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(lvCerificates, &QTreeWidget::itemSelectionChanged, this, &TfrmSelWinCert::lvCerificatesChange);
  connect(Label4, &QLabel::linkActivated, this, &TfrmSelWinCert::Label4Click);

  resize(700, 345);  // placed when shown: FitToScreen
  PageControl1->setCurrentIndex(0);
  FillCertificateList();
  // Arrows and Enter work on the list at once, not first on the tab bar.
  lvCerificates->setFocus();
}

QString TfrmSelWinCert::DateTimeText(std::chrono::sys_seconds t) {
  // Brazilian forms whatever the host's locale, as the programs write them;
  // the time is shown as the certificate states it.
  const QDateTime dt = QDateTime::fromSecsSinceEpoch(t.time_since_epoch().count(), Qt::UTC);
  return ::cte::gui::DateTimeText(dt, QLocale(QLocale::Portuguese, QLocale::Brazil), /*omitMidnight=*/true);
}

QString TfrmSelWinCert::EmptyStoreText(const std::string& storeFolder) {
  return QString::fromStdString(store::EmptyStoreAdvice(storeFolder, store::PasswordWindow::kShown) +
                                "\n\nDepois clique em Cancelar e repita a operação.");
}

QStringList TfrmSelWinCert::RowTexts(const PickerVariant& variant, const store::CertEntry& e) {
  QStringList serial;
  for (uint8_t b : e.serial) serial << QString("%1").arg(b, 2, 16, QChar('0')).toUpper();
  return {serial.join(' '),
          FirstNonEmpty(e.subjectCN, e.subjectO),
          FirstNonEmpty(e.issuerCN, e.issuerO),
          DateTimeText(e.notBefore),
          DateTimeText(e.notAfter),
          QString::fromUtf8(e.hasPrivateKey ? variant.keyYes : variant.keyNo)};
}

void TfrmSelWinCert::FillCertificateList() {
  for (size_t i = 0; i < entries_.size(); ++i) {
    auto* item = new QTreeWidgetItem(lvCerificates, RowTexts(variant_, entries_[i]));
    item->setData(0, Qt::UserRole, static_cast<qulonglong>(i));
    // These may be cut short to fit the screen: the whole text stays at hand.
    for (int col : {kSerialColumn, kHolderColumn, kIssuerColumn}) item->setToolTip(col, item->text(col));
  }
  MeasureColumns();
  for (int i = 0; i < kColumnCount; ++i) lvCerificates->setColumnWidth(i, whole_[i]);
}

void TfrmSelWinCert::MeasureColumns() {
  lvCerificates->header()->setResizeContentsPrecision(-1);
  for (int i = 0; i < kColumnCount; ++i) {
    lvCerificates->resizeColumnToContents(i);
    whole_[i] = std::max(kColumns[i].width, lvCerificates->columnWidth(i));
  }
}

void TfrmSelWinCert::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (!e->spontaneous()) FitToScreen();  // not again when restored from an icon
}

void TfrmSelWinCert::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  if (isVisible()) FitColumns();
}

void TfrmSelWinCert::FitToScreen() {
  MeasureColumns();
  QScreen* screen = this->screen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  // The window manager's frame is known only once it has framed a window;
  // until then a common one is assumed, so the frame stays inside too.
  QMargins frame(geometry().left() - frameGeometry().left(), geometry().top() - frameGeometry().top(),
                 frameGeometry().right() - geometry().right(), frameGeometry().bottom() - geometry().bottom());
  if (frame.isNull()) frame = QMargins(8, 31, 8, 8);

  const int columns = std::accumulate(whole_.begin(), whole_.end(), 0);
  const int besideColumns = width() - lvCerificates->viewport()->width();
  const int w = std::min(std::max(width(), besideColumns + columns), area.width() - frame.left() - frame.right());
  // An empty list's text shows whole where the screen has the room: the
  // form grows as tall as its wrapped lines need at the width it takes.
  int wanted = height();
  if (!memoEmptyStore->isHidden()) {
    QWidget* room = lvCerificates->viewport();
    // Measured beside a scroll bar, which is then never needed.
    const int textWidth = room->width() + (w - width()) - 2 * kEmptyStoreMargin -
                          2 * static_cast<int>(std::ceil(memoEmptyStore->document()->documentMargin())) -
                          memoEmptyStore->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int textHeight =
        WrappedTextHeight(memoEmptyStore->toPlainText(), memoEmptyStore->font(), std::max(textWidth, 1)) +
        2 * static_cast<int>(std::ceil(memoEmptyStore->document()->documentMargin())) + 2 * kEmptyStoreMargin;
    wanted = std::max(wanted, height() - room->height() + textHeight);
  }
  const int h = std::min(wanted, area.height() - frame.top() - frame.bottom());
  resize(w, h);
  FitColumns();
  // move() places the frame's corner.
  move(area.x() + (area.width() - w - frame.left() - frame.right()) / 2,
       area.y() + (area.height() - h - frame.top() - frame.bottom()) / 2);
}

void TfrmSelWinCert::FitColumns() {
  std::array<int, kColumnCount> widths = whole_;
  const int room = lvCerificates->viewport()->width();
  auto sum = [&] { return std::accumulate(widths.begin(), widths.end(), 0); };
  // The serial number gives way first, down to its designed width: the
  // names tell two companies apart, the serial seldom matters at a glance.
  if (const int excess = sum() - room; excess > 0)
    widths[kSerialColumn] = std::max(kColumns[kSerialColumn].width, widths[kSerialColumn] - excess);
  int& holder = widths[kHolderColumn];
  int& issuer = widths[kIssuerColumn];
  const int names = room - (sum() - holder - issuer);  // what the other columns leave
  if (holder + issuer > names) {
    // Then the issuer, down to its designed width: it is often the same
    // authority on every row, while the holder tells the rows apart. Then
    // the holder, down to its own.
    issuer = std::max(kColumns[kIssuerColumn].width, names - holder);
    holder = std::max(kColumns[kHolderColumn].width, names - issuer);
  }
  for (int i = 0; i < kColumnCount; ++i) lvCerificates->setColumnWidth(i, widths[i]);
}

void TfrmSelWinCert::SelectRow(int row) {
  if (QTreeWidgetItem* item = lvCerificates->topLevelItem(row)) lvCerificates->setCurrentItem(item);
}

bool TfrmSelWinCert::RememberTicked() const { return CheckBox1->isChecked(); }

void TfrmSelWinCert::lvCerificatesChange() {
  QList<QTreeWidgetItem*> sel = lvCerificates->selectedItems();
  if (sel.isEmpty()) selected_.reset();
  else selected_ = static_cast<size_t>(sel.front()->data(0, Qt::UserRole).toULongLong());
}

void TfrmSelWinCert::lvCerificatesChoose() {
  if (selected_) accept();
}

void TfrmSelWinCert::done(int result) {
  if (result == QDialog::Accepted && isVisible()) ExpiryCheck();
  QDialog::done(result);
}

void TfrmSelWinCert::ExpiryCheck() {
  const QString title = QString::fromUtf8(variant_.libraryName);
  if (!selected_ || *selected_ >= entries_.size()) {
    CurrentDialogs().Message(this, MsgKind::Error, title, QString::fromUtf8(kCannotTest));
    return;
  }
  if (store::IsExpired(entries_[*selected_]))
    CurrentDialogs().Message(this, MsgKind::Warning, title, QString::fromUtf8(kExpired));
}

void TfrmSelWinCert::Label4Click() { CurrentDialogs().OpenUrl(QString::fromUtf8(kPortalUrl)); }

}  // namespace cte::gui
