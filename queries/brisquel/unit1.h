// Brisquel's one form, TForm1: the "Informações" tab (the XML view of the
// file last saved or opened, the help memo, the log), the status-query tab
// (the request editor and its buttons) and the answer tab (the memo of
// answer values and its buttons). The query and the answer live in this
// unit, not in the form, from program start to program end.
#pragma once

#include <QString>
#include <QWidget>

#include "queries/form/query_form.h"
#include "queries/consSitCTe_v300.h"
#include "queries/retConsSitCTe_v300.h"

class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace cte::gui {
class LongValueEdit;
class ValueListEditor;
class XmlView;
}  // namespace cte::gui

namespace brisquel {

// The current query: the last one "1.Novo" made or the request "Abrir"
// loaded; empty at start.
extern consSitCTe_v300::IXMLTConsSitCTe ConsSitCTeDoc;
// The last answer the answer tab's "Abrir" loaded; empty at start.
extern retConsSitCTe_v300::IXMLTRetConsSitCTe RetConsSitCTeDoc;
// The document description of every log line.
inline const QString DocTitle = QStringLiteral("Consulta da situação atual da CT-e.");

class TForm1 : public QWidget {
  Q_OBJECT
 public:
  explicit TForm1(QWidget* parent = nullptr);

  // Handlers, each connected to its buttons through the default error handler.
  void Button10Click();  // "1.Novo"
  void Button12Click();  // "Abrir", request tab
  void Button2Click();   // "2.Salvar"
  void Button5Click();   // "Limpar Campos", both tabs
  void Button3Click();   // "Abrir", answer tab
  void Button1Click();   // "Testa Retorno"

  QTabWidget* PageControl25 = nullptr;  // "Informações", request, answer
  cte::gui::XmlView* WebBrowser1 = nullptr;
  QPlainTextEdit* Memo1 = nullptr;  // the log
  QPlainTextEdit* Memo3 = nullptr;  // the help area, left empty
  // The answers' values, one per line; a long one laid out in short lines
  // but kept whole (Value()).
  cte::gui::LongValueEdit* Memo4 = nullptr;
  cte::gui::ValueListEditor* ValueListEditor76 = nullptr;  // request
  QPushButton* Button10 = nullptr;
  QPushButton* Button12 = nullptr;
  QPushButton* Button11 = nullptr;
  QPushButton* Button14 = nullptr;
  QPushButton* Button3 = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* Button4 = nullptr;

 private:
  QWidget* BuildRequestTab();
  QWidget* BuildAnswerTab();
  queries::QueryFormParts Parts();  // what the shared document flows act on
};

}  // namespace brisquel
