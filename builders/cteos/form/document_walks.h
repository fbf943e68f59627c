// What "2. Novo" and "Abrir" of Oskatel write into a CT-e OS document, kept
// apart from the widgets: both walk the form field table, reading the
// editors by name through KeyedRows, so they run on the form's editors and on
// rows held in memory alike. Also the road-modal document with its fixed
// values and the fixed file it goes to.
#pragma once

#include <QLocale>
#include <QString>
#include <functional>
#include <string>
#include <string_view>

#include "builders/cteos/cteModalRodoviarioOS_v300.h"
#include "common/text/keyed_rows.h"
#include "common/xml/node.h"
#include "platform/gui/field_table.h"

namespace oskatel {

// The rows of the editor with that object name; throws when there is none.
using EditorRows = std::function<cte::KeyedRows&(std::string_view editor)>;

// The element text of a date row as typed in the locale's short date (and
// time): "YYYY-MM-DD" for a date, "YYYY-MM-DDTHH:NN:SS-03:00" for a
// date-time, whatever the computer's time zone. Throws
// cte::gui::EConvertError for a text that is no date.
std::string XmlDateText(cte::gui::DateKind kind, const QString& typed, const QLocale& locale = QLocale());

// "2. Novo" into root, the element CTeOS of a new document: for each row in
// table order, a cleaned row is cleaned in its editor and written when not
// empty; a date row is converted and written when not empty; item 0 of each
// list is appended just before the first row that writes into it, whatever
// the rows hold; roadModalStep runs after the last block before the
// road-modal document. A failure ends the walk where it happens, leaving what
// was written and cleaned so far.
void WriteNewDocument(const xmlb::TXMLNode& root, const EditorRows& editors,
                      const std::function<void()>& roadModalStep, const QLocale& locale = QLocale());

// "Abrir" over root, the element CTeOS of a loaded document: every row that
// "Abrir" writes, in table order, with the editor's text exactly as typed,
// also when empty. A list gets an item only when it has none, and the values
// go into its item 0.
void WriteOverOpened(const xmlb::TXMLNode& root, const EditorRows& editors);

// A new road-modal document holding the fixed values (TAF, NroRegEstadual,
// veic with placa, RENAVAM and UF).
cteModalRodoviarioOS_v300::TXMLRodoOS NewRoadModal();
// The fixed file of the road-modal document: ModalRodoviarioOS.xml in the
// folder Orvane of the user's home folder (read from HOME at each call).
QString RoadModalFile();
// Saves the document to RoadModalFile(), creating the folder when missing
// and replacing the file. Throws when the folder or file cannot be written.
void SaveRoadModal(const cteModalRodoviarioOS_v300::TXMLRodoOS& rodo);

}  // namespace oskatel
