#include "platform/gui/value_list_editor.h"

#include <QHeaderView>

namespace cte::gui {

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

}  // namespace cte::gui
