// Oskatel's one form, TForm1: the "Informações" tab (the XML view of the
// last file saved or opened, the memo Memo3 and the log), the tab "CTe
// Outros Serviços (CTeOS)" (the 37 value-list editors on nested group tabs,
// built from the form field table, and its button bar) and the answer tab
// (Memo4 and its buttons). The working documents live in this unit, not in
// the form, from program start to program end.
#pragma once

#include <QString>
#include <QWidget>

#include "builders/cteos/cteModalRodoviarioOS_v300.h"
#include "builders/cteos/cteOS_v300.h"
#include "builders/cteos/retCTeOS_v300.h"
#include "platform/gui/form_kit.h"

class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace cte::gui {
class ValueListEditor;
class XmlView;
}  // namespace cte::gui

namespace oskatel {

// The current CT-e OS (empty before the first "2. Novo" or "Abrir").
extern cteOS_v300::TXMLTCTeOS CurrentCTeOS;
// The road-modal document of the last "2. Novo" that reached it, or empty.
extern cteModalRodoviarioOS_v300::TXMLRodoOS CurrentRodoOS;
// The reception answer of the last "Abrir" on the answer tab, or empty.
extern retCTeOS_v300::TXMLTRetCTeOS CurrentRetCTeOS;
// Why the last "2. Novo" failed, or "" when it succeeded (or a later "Abrir"
// replaced its half-built document). While set, "3. Salvar" writes nothing.
extern QString LastBuildFailure;
// The file the last "Abrir" of the CT-e OS tab picked.
extern QString LastOpenedFile;
// The document label of the log lines, the same in every line.
inline const QString kLogLabel = QStringLiteral("Inutilização de Numeração");

class TForm1 : public QWidget {
  Q_OBJECT
 public:
  explicit TForm1(QWidget* parent = nullptr);

  // ValueListEditor<number>; throws std::out_of_range when there is none.
  cte::gui::ValueListEditor& Editor(int number) const;
  // All 37 editors, ValueListEditor1 first, then in the order of the tabs.
  const cte::gui::EditorSet& Editors() const { return editors_; }

  // Handlers, each connected to its button through the default error handler.
  void Button10Click();  // "2. Novo"
  void Button12Click();  // "Abrir" (CT-e OS)
  void Button11Click();  // "3. Salvar"
  void Button2Click();   // "1. Calcular Id"
  void Button5Click();   // "Limpar Campos", on both tabs that have it
  void Button3Click();   // "Abrir" (answer)
  void Button1Click();   // "Testa Retorno"

  QTabWidget* PageControl25 = nullptr;  // "Informações", the CT-e OS tab, the answer tab
  QTabWidget* PageControl1 = nullptr;   // the group tabs below ValueListEditor1 ("InfCte")
  cte::gui::XmlView* WebBrowser1 = nullptr;
  QPlainTextEdit* Memo1 = nullptr;  // the log
  QPlainTextEdit* Memo3 = nullptr;
  QPlainTextEdit* Memo4 = nullptr;  // the answer's values
  QPushButton* Button10 = nullptr;
  QPushButton* Button12 = nullptr;
  QPushButton* Button11 = nullptr;
  QPushButton* Button2 = nullptr;
  QPushButton* Button14 = nullptr;
  QPushButton* Button3 = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* Button4 = nullptr;

  // The save dialog's file name, replaced before each use.
  QString SaveDialog1FileName = QStringLiteral("NF-e.xml");

 private:
  QWidget* BuildCteOSTab();
  QWidget* BuildAnswerTab();
  void Log(const QString& text);

  cte::gui::EditorSet editors_;
};

}  // namespace oskatel
