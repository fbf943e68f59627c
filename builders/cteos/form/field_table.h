// Oskatel's form field table: every row of the 37 value-list editors of the
// CT-e OS tab, the element of the CT-e OS 3.00 document it feeds, how "2.
// Novo" cleans or converts it, whether "Abrir" writes it, and its start
// value, in the order in which both handlers write the document; and the
// tree of tabs that holds the editors. The editors are built from these
// tables and both document walks run over the same rows.
#pragma once

#include <QLocale>
#include <QString>
#include <span>
#include <string_view>
#include <vector>

#include "platform/gui/field_table.h"

namespace oskatel {

// The rows in walk order (blocks 1 to 47 of the mapping).
std::span<const cte::gui::FieldRow> FieldTable();
// The last block written before the road-modal document is built.
inline constexpr int kLastBlockBeforeRoadModal = 34;

// The editor above the group tabs, which is on no page of its own.
inline constexpr const char* kTopEditor = "ValueListEditor1";
// The pages below the tab "CTe Outros Serviços (CTeOS)", parent first, with
// their editors ("InfCte", "InfCte/Ide", ...).
std::span<const cte::gui::PageEntry> PageTree();
// The tab captions that lead to an editor ("InfCte/Ide/InfPercurso"); "" for
// the top editor and for names the form does not have.
std::string_view EditorTabPath(std::string_view editor);

// Every editor's rows as the form shows them, with their start values in the
// locale (date-times as short date and hour:minute).
std::vector<cte::gui::EditorRow> FormRows(const QLocale& locale = QLocale());
// The start text of one row.
QString StartText(const cte::gui::FieldRow& row, const QLocale& locale = QLocale());

}  // namespace oskatel
