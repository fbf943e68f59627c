/*
 * Carries out the two walks over the form field table. For each row, the walk picks the row's
 * editor by object name, converts the typed value by the row's date kind (new walk) or open rule
 * (open walk), and writes it into the group that the row's block names under root. Before each
 * in-range row, the new walk also appends the repeated items that the row opens. Those items come
 * from a per-row list computed once and indexed in step with FieldTable().
 */
#include "builders/cte/form/document_walk.h"

#include <string>
#include <vector>

#include "builders/cte/form/field_table.h"
#include "common/text/field_clean.h"
#include "platform/gui/field_table.h"
#include "platform/gui/group_path.h"
#include "platform/gui/locale_dates.h"

namespace mirendal {

namespace {

using cte::gui::DateKind;
using cte::gui::FieldRow;
using cte::gui::OpenRule;

// The items each row of the table opens, computed once: the table is constant.
const std::vector<std::vector<std::string>>& ItemsOpened() {
  // Function-local static: built on first use, once, with one entry per table row.
  static const std::vector<std::vector<std::string>> opened = cte::gui::ItemsOpenedBefore(FieldTable());
  return opened;
}

// Resolves the block's group path, such as "infCte/vPrest/Comp[0]", from root on every write, then
// writes the leaf or attribute there.
void Write(const xmlb::TXMLNode& root, const FieldRow& row, std::string_view text) {
  cte::gui::WriteField(cte::gui::GroupAt(root, row.block->group), row, text);
}

// Parses in the locale's formats and keeps only the date part, so any typed time is dropped.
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
  // Date rows check for an empty value first; DateTime rows have no such check and always go
  // through DateTimeOf.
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
  // Unlike the new walk, nothing is cleaned here: Raw writes the editor text unchanged, empty text
  // included.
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

void WriteNewRows(const xmlb::TXMLNode& root, const EditorOf& editors, int firstBlock, int lastBlock,
                  const QLocale& locale) {
  const auto table = FieldTable();
  const auto& opened = ItemsOpened();
  for (size_t i = 0; i < table.size(); ++i) {
    const FieldRow& row = table[i];
    // Both bounds are inclusive; for example, 1 and 99 cover the whole table. Rows outside the
    // range are skipped together with their item appends.
    if (row.block->number < firstBlock || row.block->number > lastBlock) continue;
    // Items are appended before the write, so the [0] index in the block's group path exists when
    // Write resolves it.
    for (const std::string& item : opened[i]) cte::gui::AppendItem(root, item);
    WriteNewRow(root, row, editors(row.block->editor), locale);
  }
}

void WriteOpenedRows(const xmlb::TXMLNode& root, const EditorOf& editors, const QLocale& locale) {
  // No range and no item appends: every row's group must already exist in the loaded document.
  for (const FieldRow& row : FieldTable()) WriteOpenedRow(root, row, editors(row.block->editor), locale);
}

}  // namespace mirendal
