#include "platform/gui/value_list_editor.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyledItemDelegate>

#include "platform/gui/long_text.h"
#include "platform/gui/long_value_edit.h"

namespace cte::gui {

namespace {

// Draws each cell as a line shows it (CutForLine): the cell keeps its value
// whole. Where the column is narrower than a cut value, the start is
// shortened, not the mark with the whole length.
class LineDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QString displayText(const QVariant& value, const QLocale&) const override { return CutForLine(value.toString()); }

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    const QString value = index.data(Qt::DisplayRole).toString();
    if (value.size() <= kLineCharacters) return;  // never cut: a character takes a unit at least
    const uint64_t characters = CharacterCount(value);
    if (characters <= static_cast<uint64_t>(kLineCharacters)) return;
    const QWidget* widget = option->widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const int room = style->subElementRect(QStyle::SE_ItemViewItemText, option, widget).width() - 2 * margin;
    if (room <= 0) return;  // measured for a size, not drawn
    const QString mark = LengthMark(characters);
    const QString start = option->text.chopped(mark.size());
    const QFontMetrics& metrics = option->fontMetrics;
    const int startRoom = room - metrics.horizontalAdvance(mark) - metrics.averageCharWidth();
    QString shown = startRoom > 0 ? metrics.elidedText(start, Qt::ElideRight, startRoom) : QString();
    if (shown != start && shown.endsWith(QChar(0x2026))) shown.chop(1);  // the mark begins with its own
    option->text = shown + mark;
  }
};

// Whether a line shows the value whole, as it is.
bool LineShowsWhole(const QString& value) {
  return value.size() <= 2 * kLineCharacters && CutForLine(value) == value;
}

}  // namespace

ValueListEditor::ValueListEditor(QWidget* parent, int keyColumnWidth) : QTableWidget(0, 2, parent) {
  setHorizontalHeaderLabels({QStringLiteral("Key"), QStringLiteral("Value")});
  verticalHeader()->hide();
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  horizontalHeader()->resizeSection(0, keyColumnWidth);
  horizontalHeader()->setStretchLastSection(true);
  horizontalHeader()->setSectionsClickable(false);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::AllEditTriggers);
  setWordWrap(false);
  setItemDelegate(new LineDelegate(this));
  // Tab goes to the form's next control, as the platform the forms follow does.
  setTabKeyNavigation(false);
}

void ValueListEditor::AppendRow(const QString& key, const QString& value) {
  const int row = rowCount();
  insertRow(row);
  auto* keyItem = new QTableWidgetItem(key);
  keyItem->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  keyItem->setBackground(palette().button());
  setItem(row, 0, keyItem);
  setItem(row, 1, new QTableWidgetItem(value));
}

int ValueListEditor::FindRow(const QString& key) const {
  const std::string wanted = key.toStdString();
  for (int r = 0; r < rowCount(); ++r)
    if (cte::SameText(item(r, 0)->text().toStdString(), wanted)) return r;
  return -1;
}

QString ValueListEditor::Values(const QString& key) const {
  const int r = FindRow(key);
  return r < 0 ? QString() : item(r, 1)->text();
}

void ValueListEditor::SetValues(const QString& key, const QString& value) {
  const int r = FindRow(key);
  if (r < 0) AppendRow(key, value);
  else item(r, 1)->setText(value);
}

QString ValueListEditor::KeyAt(int row) const {
  if (row == 0) return horizontalHeaderItem(0)->text();
  if (row < 1 || row > rowCount()) return {};
  return item(row - 1, 0)->text();
}

QString ValueListEditor::ValueAt(int row) const {
  if (row < 1 || row > rowCount()) return {};
  return item(row - 1, 1)->text();
}

void ValueListEditor::SetValueAt(int row, const QString& value) {
  if (row >= 1 && row <= rowCount()) item(row - 1, 1)->setText(value);
}

std::string ValueListEditor::Value(std::string_view key) const {
  return Values(QString::fromUtf8(key.data(), key.size())).toStdString();
}

void ValueListEditor::SetValue(std::string_view key, std::string_view value) {
  SetValues(QString::fromUtf8(key.data(), key.size()), QString::fromUtf8(value.data(), value.size()));
}

bool ValueListEditor::InWindow(const QModelIndex& index) const {
  return index.isValid() && index.column() == 1 && (index.flags() & Qt::ItemIsEditable) &&
         !LineShowsWhole(index.data(Qt::EditRole).toString());
}

void ValueListEditor::OpenValueWindow(int row) {
  QTableWidgetItem* cell = row >= 1 && row <= rowCount() ? item(row - 1, 1) : nullptr;
  if (!cell) return;
  auto* window = new LongValueWindow(KeyAt(row), cell->text(), this);
  window->setAttribute(Qt::WA_DeleteOnClose);
  const QPersistentModelIndex target = indexFromItem(cell);
  connect(window, &QDialog::accepted, this, [this, window, target] {
    if (target.isValid() && window->Changed()) model()->setData(target, window->Value());
  });
  window->open();
}

bool ValueListEditor::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
  if (!InWindow(index)) return QTableWidget::edit(index, trigger, event);
  // A line editor in the cell would lay out the whole value (and keep no
  // more than its 32,767 characters): the value opens in its window when
  // the clerk asks for an edit, not when the cell is made current or
  // clicked once.
  if (trigger == CurrentChanged || trigger == SelectedClicked) return false;
  OpenValueWindow(index.row() + 1);
  return true;
}

void ValueListEditor::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
  // Tab in a cell editor has committed the cell: the focus leaves the grid
  // rather than going to the next cell.
  const bool next = hint == QAbstractItemDelegate::EditNextItem;
  const bool leave = next || hint == QAbstractItemDelegate::EditPreviousItem;
  QTableWidget::closeEditor(editor, leave ? QAbstractItemDelegate::NoHint : hint);
  if (leave) focusNextPrevChild(next);
}

void ValueListEditor::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && event->modifiers() == Qt::NoModifier && InWindow(currentIndex())) {
    OpenValueWindow(currentIndex().row() + 1);
    return;
  }
  QTableWidget::keyPressEvent(event);
}

}  // namespace cte::gui
