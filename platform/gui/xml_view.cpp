/*
 * Shows an XML file as a tree that fills on demand, or as raw text, on two pages of a stack.
 * Navigate reads and loads the file, then walks it once with OpenAtFirst. The loaded document
 * stays in document_, so later walks can find an item again by the path stored on it: Fill on
 * expansion, ShowMore for the "more" item, and the copy and whole-line actions. Each item keeps
 * its kind, path and counts in data roles of column 0, which these methods read back. shown_
 * counts Navigate calls, so a deferred ShowMore left over from an earlier file is dropped.
 */
#include "platform/gui/xml_view.h"

#include <QAction>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHeaderView>
#include <QStringDecoder>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <string>

#include "common/files/regular_file.h"
#include "common/load/document_stream.h"
#include "platform/gui/long_text_edit.h"
#include "platform/gui/xml_view_walk.h"

namespace cte::gui {

namespace {

using namespace xml_walk;

// A batch stops at 500 children, and the first walk opens elements only while fewer than 2000
// items are made.
constexpr Limits kLimits{XmlView::kChildrenAtATime, XmlView::kItemsOpenedAtFirst};

int KindOf(const QTreeWidgetItem* item) { return item->data(0, kKind).toInt(); }
// A "more" item carries its parent's path, so it is excluded here; otherwise copying it would read
// the parent's line instead of its own text.
bool HasPlace(const QTreeWidgetItem* item) { return item->data(0, kPath).isValid() && KindOf(item) != kMore; }
Path PlaceOf(const QTreeWidgetItem* item) { return item->data(0, kPath).value<Path>(); }

// Bytes that are not valid UTF-8 are shown as Latin-1, where each byte maps to one character, so
// no byte turns into a replacement mark.
QString DecodeRaw(std::string_view bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString s = utf8.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
  if (!utf8.hasError()) return s;
  return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

}  // namespace

XmlView::XmlView(QWidget* parent)
    : QStackedWidget(parent),
      tree_(new QTreeWidget),
      raw_(new LongTextEdit),
      copyLine_(new QAction(QStringLiteral("Copiar linha"), this)),
      copyValue_(new QAction(QStringLiteral("Copiar valor"), this)),
      showLine_(new QAction(QStringLiteral("Ver linha inteira"), this)) {
  tree_->setHeaderHidden(true);
  tree_->setColumnCount(1);
  // With ResizeToContents and no stretch, the one column takes the width of its widest line
  // instead of the view's width.
  tree_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  tree_->header()->setStretchLastSection(false);
  raw_->setLineWrapMode(QPlainTextEdit::NoWrap);
  const QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  tree_->setFont(mono);
  raw_->setFont(mono);
  addWidget(tree_);
  addWidget(raw_);
  // The empty raw page is current until a Navigate succeeds in building a tree.
  setCurrentWidget(raw_);
  // The item that offers more children is replaced once the view is done
  // with the click or key that opened it.
  const auto offered = [this](QTreeWidgetItem* item) {
    if (KindOf(item) != kMore) return;
    // Changing the kind first means that expanding and then activating the same item starts only
    // one ShowMore.
    item->setData(0, kKind, kLine);  // once, though both signals come
    // The snapshot of shown_ matters: if a Navigate runs before the timer fires, the tree was
    // cleared and the item deleted, so the call is skipped.
    QTimer::singleShot(0, this, [this, item, shown = shown_] {
      if (shown == shown_) ShowMore(item);
    });
  };
  connect(tree_, &QTreeWidget::itemExpanded, this, [this, offered](QTreeWidgetItem* item) {
    // An unfilled element gets its children on its first expansion; an item already filled or a
    // line does nothing.
    if (KindOf(item) == kUnfilled) Fill(item);
    else offered(item);
  });
  connect(tree_, &QTreeWidget::itemActivated, this, offered);

  copyLine_->setShortcut(QKeySequence::Copy);
  // With WidgetShortcut, Ctrl+C copies a tree line only while the tree has focus.
  copyLine_->setShortcutContext(Qt::WidgetShortcut);
  for (QAction* action : {copyLine_, copyValue_, showLine_}) tree_->addAction(action);
  tree_->setContextMenuPolicy(Qt::ActionsContextMenu);
  connect(copyLine_, &QAction::triggered, this, [this] {
    if (tree_->currentItem()) QGuiApplication::clipboard()->setText(WholeLine(tree_->currentItem()));
  });
  connect(copyValue_, &QAction::triggered, this, [this] {
    if (tree_->currentItem()) QGuiApplication::clipboard()->setText(WholeValue(tree_->currentItem()));
  });
  connect(showLine_, &QAction::triggered, this, [this] {
    if (tree_->currentItem()) ShowWholeLine(tree_->currentItem());
  });
  connect(tree_, &QTreeWidget::currentItemChanged, this, &XmlView::UpdateActions);
  UpdateActions();
}

XmlView::~XmlView() = default;

LongTextEdit* XmlView::RawText() const { return raw_; }

void XmlView::UpdateActions() {
  const QTreeWidgetItem* item = tree_->currentItem();
  copyLine_->setEnabled(item != nullptr);
  showLine_->setEnabled(item != nullptr);
  // Only line items that have a place have a value; element holders and the declaration line copy
  // none.
  copyValue_->setEnabled(item != nullptr && HasPlace(item) && KindOf(item) == kLine);
}

void XmlView::Fill(QTreeWidgetItem* item) {
  if (KindOf(item) != kUnfilled || !document_) return;
  // The kind is marked filled before the walk, so a repeated expansion never makes the children
  // twice.
  item->setData(0, kKind, kFilled);
  // The child count stored when the element ended bounds the walk, which adds a "more" item for
  // any children past the first batch.
  OpenChildren(*document_->Reader(), PlaceOf(item), 0, item->data(0, kChildCount).toLongLong(), item, kLimits);
}

void XmlView::ShowMore(QTreeWidgetItem* more) {
  if (!document_) return;
  // Top-level "more" items hang from the invisible root, not from an item.
  QTreeWidgetItem* parent = more->parent() ? more->parent() : tree_->invisibleRootItem();
  const Path place = PlaceOf(more);
  const qint64 from = more->data(0, kFrom).toLongLong(), left = more->data(0, kLeft).toLongLong();
  // Example: from 500, left 1200 makes children 500 to 999, then a new "more" item with from 1000,
  // left 700, placed where the old one stood.
  delete parent->takeChild(parent->indexOfChild(more));
  OpenChildren(*document_->Reader(), place, from, from + left, parent, kLimits);
}

QString XmlView::WholeLine(const QTreeWidgetItem* item) const {
  // If the walk does not find the place, the drawn text is copied instead.
  if (!document_ || !HasPlace(item)) return item->text(0);
  const xml_walk::WholeLine whole = ReadWhole(*document_->Reader(), PlaceOf(item));
  return whole.found ? whole.line : item->text(0);
}

QString XmlView::WholeValue(const QTreeWidgetItem* item) const {
  if (!document_ || !HasPlace(item)) return {};
  return ReadWhole(*document_->Reader(), PlaceOf(item)).value;
}

QWidget* XmlView::ShowWholeLine(const QTreeWidgetItem* item) {
  auto* window = new QDialog(this);
  // The window is deleted on close, so the returned pointer is valid only while it is open.
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->setWindowTitle(QStringLiteral("Linha inteira"));
  auto* text = new LongTextEdit;
  text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  text->SetText(WholeLine(item));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
  connect(buttons, &QDialogButtonBox::rejected, window, &QDialog::close);
  auto* layout = new QVBoxLayout(window);
  layout->addWidget(text);
  layout->addWidget(buttons);
  window->resize(800, 400);
  window->show();
  return window;
}

bool XmlView::ShowsTree() const { return currentWidget() == tree_ && tree_->topLevelItemCount() > 0; }

void XmlView::ShowRaw(const QString& text) {
  tree_->clear();
  // Dropping the document makes Fill, ShowMore and the whole-value reads do nothing, or fall back
  // to the item's text.
  document_.reset();
  raw_->SetText(text);
  setCurrentWidget(raw_);
}

void XmlView::Navigate(const QString& path) {
  file_ = path;
  // Bumping shown_ voids any ShowMore still queued for items of the previous tree.
  ++shown_;
  tree_->clear();
  document_.reset();
  raw_->clear();
  // Read as every file the toolkit is given: only a regular file, up to the
  // document bound, so a FIFO or an endless file cannot hold the form.
  const std::string name = QFile::encodeName(path).toStdString();
  std::string read;
  // A nonzero error is shown as its text on the raw page, and no load is tried.
  if (const int err = cte::ReadRegularFile(name, read)) {
    ShowRaw(QString::fromStdString(cte::ReadFailureText(name, err)));
    return;
  }
  // The one load of a document read from outside: a file it refuses, as one
  // that is not well-formed, shows as raw text.
  document_ = std::make_unique<cte::load::StreamedDocument>(std::move(read));
  if (document_->WhyRefused()) {
    ShowRaw(DecodeRaw(document_->Text()));
    return;
  }
  // The declaration line, built from the parsed declaration with version "1.0" when none is given,
  // has no path, so its menu copies its text as drawn.
  QTreeWidgetItem* top = tree_->invisibleRootItem();
  (new QTreeWidgetItem(top))->setText(0, DeclarationLine(document_->Declaration()));
  // The walk fails when the reader reports a failure partway; ShowRaw then clears the partial
  // tree.
  if (!OpenAtFirst(*document_->Reader(), top, kLimits)) {
    const std::string_view text = document_->Text();
    ShowRaw(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    return;
  }
  // The tree page is shown only after the whole first walk has succeeded.
  setCurrentWidget(tree_);
}

}  // namespace cte::gui
