// The handlers of TForm1. Each document handler runs inside one guard: a
// failure ends it with one fixed log line and never shows its own message;
// what was done before the failure stays done. A cancelled dialog ends a
// handler with no line.
#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextDocument>
#include <stdexcept>

#include "builders/cteos/form/answer_tab.h"
#include "builders/cteos/form/document_walks.h"
#include "builders/cteos/form/unit1.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/error_handler.h"
#include "platform/gui/log_line.h"
#include "platform/gui/value_list_editor.h"
#include "platform/gui/xml_view.h"

namespace oskatel {

using cte::gui::CurrentDialogs;

namespace {

const QString kLoadFailed = QStringLiteral("! Selecione a opção \"Validar\" para mais informações");

// The suggested file name keeps to the dialog's folder: path separators in
// the typed Id become "_".
QString SuggestedName(QString id) {
  id.replace(u'/', u'_').replace(u'\\', u'_');
  return id + QStringLiteral("-cteOS.xml");
}

// Appends lines below the memo's text, the first of them possibly empty.
void AppendMemoLines(QPlainTextEdit* memo, const QStringList& lines) {
  if (lines.isEmpty()) return;
  QTextCursor cursor(memo->document());
  cursor.movePosition(QTextCursor::End);
  cursor.insertText((memo->document()->isEmpty() ? QString() : QStringLiteral("\n")) + lines.join(u'\n'));
}

}  // namespace

void TForm1::Log(const QString& text) { cte::gui::AppendLog(Memo1, text, /*omitMidnight=*/true); }

void TForm1::Button10Click() {
  // A failure keeps the half-built document current; "3. Salvar" refuses it
  // until a build succeeds or a file is opened.
  LastBuildFailure = QStringLiteral("Falha desconhecida");
  try {
    CurrentCTeOS = cteOS_v300::NewCTeOS();
    CurrentCTeOS.OwnerDocument().SetEncoding("UTF-8");
    WriteNewDocument(
        CurrentCTeOS, [this](std::string_view name) -> cte::KeyedRows& { return editors_.Get(name); },
        [] {
          CurrentRodoOS = NewRoadModal();
          SaveRoadModal(CurrentRodoOS);
        });
    Log(QStringLiteral(" - ") + kLogLabel +
        QStringLiteral(" gerado com Sucesso! Clique em \"Salvar\" para gerar o arquivo XML referente a ") + kLogLabel +
        QStringLiteral("."));
    LastBuildFailure.clear();
  } catch (...) {
    LastBuildFailure = cte::gui::FailureMessage(std::current_exception());
    Log(QStringLiteral(" - Erro ao tentar gerar ") + kLogLabel + QStringLiteral("!"));
  }
}

void TForm1::Button12Click() {
  try {
    const QString file = CurrentDialogs().OpenFileName(this, QString(), QString(), QString());
    if (file.isEmpty()) return;
    LastOpenedFile = file;
    PageControl25->setCurrentIndex(0);
    CurrentCTeOS = cteOS_v300::LoadCTeOS(file.toStdString());
    LastBuildFailure.clear();
    WriteOverOpened(CurrentCTeOS, [this](std::string_view name) -> cte::KeyedRows& { return editors_.Get(name); });
    WebBrowser1->Navigate(LastOpenedFile);
    Log(QStringLiteral(" - Arquivo de ") + kLogLabel + QStringLiteral(" carregado com sucesso!"));
  } catch (...) {
    Log(QStringLiteral(" - Erro ao tentar carregar arquivo de ") + kLogLabel + kLoadFailed);
  }
}

void TForm1::Button11Click() {
  if (!LastBuildFailure.isEmpty()) {
    // A half-built document is not a CT-e OS: say why instead of saving it.
    Log(QStringLiteral(" - Erro ao tentar Salvar Conhecimento de Transporte Eletronico!"));
    CurrentDialogs().Message(this, cte::gui::MsgKind::Error, QCoreApplication::applicationName(),
                             cte::gui::DefaultErrorText(QStringLiteral("O CT-e OS não foi salvo: a última geração "
                                                                       "(\"2. Novo\") falhou.\r\n") +
                                                        LastBuildFailure));
    return;
  }
  try {
    SaveDialog1FileName = SuggestedName(Editor(2).Values(QStringLiteral("ID")));
    const QString chosen = cte::gui::AskXmlSaveFile(this, SaveDialog1FileName);
    if (chosen.isEmpty()) return;
    SaveDialog1FileName = chosen;
    PageControl25->setCurrentIndex(0);
    if (CurrentCTeOS.IsNull()) throw std::runtime_error("no CT-e OS has been made or opened");
    const std::string told = CurrentCTeOS.OwnerDocument().SaveToFile(chosen.toStdString());
    WebBrowser1->Navigate(chosen);
    Log(QStringLiteral(" - Arquivo de ") + kLogLabel + QStringLiteral("(") + chosen +
        QStringLiteral(") salvo com sucesso!"));
    if (!told.empty()) Log(QStringLiteral(" - ") + QString::fromStdString(told));
  } catch (...) {
    Log(QStringLiteral(" - Erro ao tentar Salvar Conhecimento de Transporte Eletronico!"));
  }
}

void TForm1::Button2Click() {
  cte::gui::ValueListEditor& editor = Editor(2);
  editor.SetValues(QStringLiteral("Id"), QStringLiteral("CTe") + editor.Values(QStringLiteral("Id")));
}

void TForm1::Button5Click() {
  PageControl25->setCurrentIndex(1);
  cte::gui::ClearEditors(editors_);
}

void TForm1::Button3Click() {
  try {
    const QString file = CurrentDialogs().OpenFileName(this, QString(), QString(), QString());
    if (file.isEmpty()) return;
    PageControl25->setCurrentIndex(0);
    CurrentRetCTeOS = retCTeOS_v300::LoadretCTeOS(file.toStdString());
    QStringList lines;
    try {
      AppendAnswerLines(CurrentRetCTeOS, lines);
    } catch (...) {
      AppendMemoLines(Memo4, lines);
      throw;
    }
    AppendMemoLines(Memo4, lines);
    WebBrowser1->Navigate(file);
    Log(QStringLiteral(" - Arquivo de ") + kLogLabel + QStringLiteral(" carregado com sucesso!"));
  } catch (...) {
    Log(QStringLiteral(" - Erro ao tentar carregar arquivo de ") + kLogLabel + kLoadFailed);
  }
}

void TForm1::Button1Click() {
  QString text;
  try {
    text = AnswerStatusMessage(CurrentRetCTeOS);
  } catch (...) {
    text = QStringLiteral("Erro ao testar campo CStat");
  }
  CurrentDialogs().Message(this, cte::gui::MsgKind::Information, QCoreApplication::applicationName(), text);
}

}  // namespace oskatel
