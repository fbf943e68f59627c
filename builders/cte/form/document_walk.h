// The two walks of Mirendal's form field table into a CT-e document: the
// "new" walk cleans each row and writes what is left into a new document,
// appending item 0 of every repeated element before its first row; the
// "open" walk writes the rows as typed into a loaded document, whose items
// must already be there. Both read the editors by object name, so they run on
// the form's editors or on in-memory rows alike.
#pragma once

#include <QLocale>
#include <functional>
#include <string_view>

#include "common/text/keyed_rows.h"
#include "common/xml/node.h"

namespace mirendal {

// The editor whose object name is given ("ValueListEditor8"); throws when the
// form has none.
using EditorOf = std::function<cte::KeyedRows&(std::string_view editor)>;

// "1.Novo CT-e", blocks firstBlock to lastBlock of the table: before a row
// that opens a repeated element, one item is appended to it (outer first);
// a cleaned row (C, N, T) is cleaned in its editor and written only when the
// result is not empty; a date row is written as "YYYY-MM-DD" when its value
// as typed is not empty; a date-time row is always written as
// "YYYY-MM-DDTHH:NN:SS". Dates are read in the locale's formats. A failure
// (a date that does not convert, a missing editor) throws and leaves what was
// written so far.
void WriteNewRows(const xmlb::TXMLNode& root, const EditorOf& editors, int firstBlock, int lastBlock,
                  const QLocale& locale = QLocale());

// "Abrir CT-e", every block: each row is written as typed, also when empty,
// except the rows it skips and the dates and times it always converts (see
// cte::gui::OpenRule). No item is appended. Throws as WriteNewRows, and when
// the document holds no item of a repeated element of the table.
void WriteOpenedRows(const xmlb::TXMLNode& root, const EditorOf& editors, const QLocale& locale = QLocale());

}  // namespace mirendal
