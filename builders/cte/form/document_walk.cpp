#include "builders/cte/form/document_walk.h"

#include <string>
#include <vector>

#include "builders/cte/form/field_table.h"
#include "common/field_clean.h"
#include "platform/gui/field_table.h"
#include "platform/gui/locale_dates.h"

namespace mirendal {

namespace {

using cte::gui::DateKind;
using cte::gui::FieldRow;
using cte::gui::OpenRule;

// The items each row of the table opens, computed once: the table is constant.
const std::vector<std::vector<std::string>>& ItemsOpened() {
  static const std::vector<std::vector<std::string>> opened = cte::gui::ItemsOpenedBefore(FieldTable());
  return opened;
}

// Appends a new item at the end of the repeated element a path ends in
// ("infCte/compl/fluxo/pass[0]"); the items of the steps before it exist.
void AppendItem(const xmlb::TXMLNode& root, std::string_view itemPath) {
  const size_t slash = itemPath.rfind('/');
  const std::string_view holder = slash == std::string_view::npos ? std::string_view() : itemPath.substr(0, slash);
  const std::string_view step = slash == std::string_view::npos ? itemPath : itemPath.substr(slash + 1);
  ReachGroup(root, holder).AddItemAt(cte::gui::StepElement(step), -1);
}

void Write(const xmlb::TXMLNode& root, const FieldRow& row, std::string_view text) {
  const xmlb::TXMLNode group = ReachGroup(root, row.block->group);
  if (row.attribute)
    group.SetAttributeValue(row.element, text);
  else
    group.ChildByName(row.element).SetNodeText(text);
}

std::string DateOf(const std::string& value, const QLocale& locale) {
  return cte::gui::FormatYYYYMMDD(cte::gui::ReadDateTime(QString::fromStdString(value), locale).date())
      .toStdString();
}

std::string DateTimeOf(const std::string& value, const QLocale& locale) {
  return cte::gui::FormatXmlDateTime(cte::gui::ReadDateTime(QString::fromStdString(value), locale)).toStdString();
}

std::string TimeOf(const std::string& value, const QLocale& locale) {
  return cte::gui::FormatHHNNSS(cte::gui::ReadTime(QString::fromStdString(value), locale)).toStdString();
}

void WriteNewRow(const xmlb::TXMLNode& root, const FieldRow& row, cte::KeyedRows& rows, const QLocale& locale) {
  switch (row.date) {
    case DateKind::None:
      // CleanField writes the cleaned text back into the editor.
      if (cte::CleanField(rows, row.key, row.type, row.maxLen)) Write(root, row, rows.Value(row.key));
      return;
    case DateKind::Date:
      if (const std::string value = rows.Value(row.key); !value.empty()) Write(root, row, DateOf(value, locale));
      return;
    case DateKind::DateTime:
      Write(root, row, DateTimeOf(rows.Value(row.key), locale));
      return;
  }
}

void WriteOpenedRow(const xmlb::TXMLNode& root, const FieldRow& row, cte::KeyedRows& rows, const QLocale& locale) {
  switch (row.open) {
    case OpenRule::Skip:
      return;
    case OpenRule::Raw:
      Write(root, row, rows.Value(row.key));
      return;
    case OpenRule::AlwaysTime:
      Write(root, row, TimeOf(rows.Value(row.key), locale));
      return;
    case OpenRule::AlwaysDate:
      Write(root, row, DateOf(rows.Value(row.key), locale));
      return;
    case OpenRule::AlwaysDateTime:
      Write(root, row, DateTimeOf(rows.Value(row.key), locale));
      return;
  }
}

}  // namespace

xmlb::TXMLNode ReachGroup(const xmlb::TXMLNode& root, std::string_view group) {
  xmlb::TXMLNode node = root;
  for (const std::string& step : cte::gui::GroupSteps(group)) {
    const std::string_view element = cte::gui::StepElement(step);
    node = cte::gui::StepIsItem(step) ? xmlb::TXMLNodeCollection(node, element).ItemAt(0) : node.ChildByName(element);
  }
  return node;
}

void WriteNewRows(const xmlb::TXMLNode& root, const EditorOf& editors, int firstBlock, int lastBlock,
                  const QLocale& locale) {
  const auto table = FieldTable();
  const auto& opened = ItemsOpened();
  for (size_t i = 0; i < table.size(); ++i) {
    const FieldRow& row = table[i];
    if (row.block->number < firstBlock || row.block->number > lastBlock) continue;
    for (const std::string& item : opened[i]) AppendItem(root, item);
    WriteNewRow(root, row, editors(row.block->editor), locale);
  }
}

void WriteOpenedRows(const xmlb::TXMLNode& root, const EditorOf& editors, const QLocale& locale) {
  for (const FieldRow& row : FieldTable()) WriteOpenedRow(root, row, editors(row.block->editor), locale);
}

}  // namespace mirendal
