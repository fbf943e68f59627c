// What the two query programs' forms share: their log line, and the
// "2.Salvar" and "Abrir" flows that carry a document between a file, the XML
// view and the log. Each flow runs under one guard: a failure ends it with
// one fixed log line; a cancelled dialog ends it with none. The texts,
// documents and editors stay with each form and are passed in.
#pragma once

#include <QString>
#include <functional>
#include <string>

class QPlainTextEdit;
class QTabWidget;
class QWidget;

namespace cte::gui {
class XmlView;
}  // namespace cte::gui

namespace queries {

// The parts of a query form the flows act on.
struct QueryFormParts {
  QWidget* form = nullptr;                  // the dialogs' parent
  QTabWidget* PageControl25 = nullptr;      // page 0 is "Informações"
  cte::gui::XmlView* WebBrowser1 = nullptr;
  QPlainTextEdit* Memo1 = nullptr;          // the log
  QString docTitle;                         // the document description of the log lines
};

// A log line; the time is left out at exactly midnight, as the programs'
// date-time text does.
void LogLine(QPlainTextEdit* memo, const QString& text);

// "2.Salvar": runs the save dialog with the suggested name, turns to
// "Informações", writes the document through save (which throws when there is
// none), shows the file and logs it; any failure logs failureLine.
void SaveDocument(const QueryFormParts& parts, const std::string& suggestedName, const QString& failureLine,
                  const std::function<std::string(const std::string& file)>& save);

// "Abrir": runs the open dialog, turns to "Informações", loads and shows the
// document through load, shows the file and logs it; any failure logs the
// load failure line.
void OpenDocument(const QueryFormParts& parts, const std::function<void(const std::string& file)>& load);

}  // namespace queries
