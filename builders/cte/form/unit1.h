// Mirendal's one form, TForm1: the "Informações" tab (the XML view of the
// last file saved or opened, the help memo, the log) and the "Cte" tab (the
// 78 document editors on nested tabs, built from the form field table, the
// key functions of "Funções Diversas" and the button bar), with the small
// handlers of the form. The working documents live in this unit, not in the
// form, from program start to program end.
#pragma once

#include <QString>
#include <QWidget>

#include "builders/cte/cteModalRodoviario_v300.h"
#include "builders/cte/cte_v300.h"
#include "platform/gui/form_kit.h"

class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace cte::gui {
class ValueListEditor;
class XmlView;
}  // namespace cte::gui

namespace mirendal {

// The current CT-e (empty before the first "1.Novo CT-e" or "Abrir CT-e").
extern cte_v300::IXMLTCTe CurrentCTe;
// The road-modal document of the last "1.Novo CT-e", or empty.
extern cteModalRodoviario_v300::IXMLRodo CurrentRodo;
// Why the last "1.Novo CT-e" failed, or "" when it succeeded (or a later
// "Abrir CT-e" replaced its half-built document). While set, "2.Salvar CT-e"
// writes nothing.
extern QString LastBuildFailure;
// The file the last complete "Abrir CT-e" opened.
extern QString LastOpenedFile;
// The document label of the log lines.
inline const QString kDocLabel = QStringLiteral("CT-e");

class TForm1 : public QWidget {
  Q_OBJECT
 public:
  explicit TForm1(QWidget* parent = nullptr);

  // The document editor ValueListEditor<number>; throws when there is none.
  cte::gui::ValueListEditor& Editor(int number) const;
  const cte::gui::EditorSet& Editors() const { return editors_; }

  // Handlers, each connected to its control through the default error handler.
  void Button1Click();  // "1.Novo CT-e"
  void Button2Click();  // "2.Salvar CT-e"
  void Button3Click();  // "Abrir CT-e"
  void Button4Click();  // "Imprimir DACTE"
  void Button5Click();  // "Limpar Campos"
  void Button6Click();  // "Gerar cCT"
  void Button7Click();  // "Gerar chave"
  void Button1MouseMove();
  void Button4MouseMove();

  QTabWidget* PageControl25 = nullptr;  // "Informações", "Cte"
  QTabWidget* PageControl1 = nullptr;   // "InfCTe", "InfCTeSupl", "Funções Diversas"
  cte::gui::XmlView* WebBrowser1 = nullptr;
  QPlainTextEdit* Memo1 = nullptr;  // the log
  QPlainTextEdit* Memo3 = nullptr;  // the help area
  QLineEdit* Edit1 = nullptr;       // the access key
  QLineEdit* Edit2 = nullptr;       // its check digit
  QList<QLineEdit*> IssuerEdits;    // Edit6 to Edit12
  QPushButton* Button1 = nullptr;
  QPushButton* Button2 = nullptr;
  QPushButton* Button3 = nullptr;
  QPushButton* Button4 = nullptr;
  QPushButton* Button5 = nullptr;
  QPushButton* Button6 = nullptr;
  QPushButton* Button7 = nullptr;
  QGroupBox* RadioGroup1 = nullptr;

  // What the two file dialogs keep between uses.
  QString SaveDialog1FileName = QStringLiteral("NF-e.xml");
  QString OpenDialog1Title;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* BuildCteTab();
  void BuildFuncoesDiversas(QWidget* page);
  // OpenDialog1 with its current title; "" when cancelled.
  QString RunOpenDialog1();

  cte::gui::EditorSet editors_;
};

}  // namespace mirendal
