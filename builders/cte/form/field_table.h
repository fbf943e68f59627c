// Mirendal's form field table: every row of the 78 document editors, the
// element of the CT-e 3.00 document it feeds, its cleaning and conversion,
// its start value, in the order in which "1.Novo CT-e" and "Abrir CT-e"
// write the document; and the tree of tabs that holds the editors. The
// form's editors are built from these tables, and both document handlers
// walk the same rows.
#pragma once

#include <QLocale>
#include <QString>
#include <span>
#include <string_view>
#include <vector>

#include "platform/gui/field_table.h"

namespace mirendal {

// The rows in walk order (blocks 1 to 99).
std::span<const cte::gui::FieldRow> FieldTable();
// The last block the walk writes before the road-modal document is built.
inline constexpr int kLastBlockBeforeRoadModal = 83;

// The pages below the "Cte" tab, parent first, with their editors.
std::span<const cte::gui::PageEntry> PageTree();
// The tab captions that lead to an editor ("InfCTe/Ide"); "" when unknown.
std::string_view EditorTabPath(std::string_view editor);

// Every editor's rows as the form shows them, with their start values in the
// locale: the table's rows in table order, with the form's own departures
// (two rows shown in another order, three rows no handler reads).
std::vector<cte::gui::EditorRow> FormRows(const QLocale& locale = QLocale());

}  // namespace mirendal
