// TForm1's handlers. The document handlers run their steps under one guard
// that turns any failure into one log line; "Testa Retorno" answers in a
// message box; "Limpar Campos" leaves failures to the default error handler.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextCursor>
#include <optional>
#include <stdexcept>

#include "platform/gui/dialogs.h"
#include "platform/gui/log_line.h"
#include "platform/gui/value_list_editor.h"
#include "platform/gui/xml_view.h"
#include "queries/brisquel/unit1.h"
#include "queries/query_documents.h"
#include "queries/status_query.h"

namespace brisquel {

using cte::gui::CurrentDialogs;

namespace {

const QString kXmlFilter = QStringLiteral("Arquivos XML (*.xml)");

// The log lines leave the time out at exactly midnight, as the programs' date-time text does.
void Log(QPlainTextEdit* memo, const QString& text) { cte::gui::AppendLog(memo, text, true); }

QString LoadFailureLine() {
  return QStringLiteral(" - Erro ao tentar carregar arquivo de ") + DocTitle +
         QStringLiteral("! Selecione a opção \"Validar\" para mais informações");
}

// The save dialog's default extension, added to a name that has none.
QString WithDefaultExtension(const QString& path) {
  return QFileInfo(path).suffix().isEmpty() ? path + QStringLiteral(".xml") : path;
}

// Adds the lines below what the memo holds, empty lines included.
void AppendMemoLines(QPlainTextEdit* memo, const std::vector<std::string>& lines) {
  QStringList texts;
  for (const std::string& line : lines) texts << QString::fromStdString(line);
  QTextCursor cursor(memo->document());
  cursor.movePosition(QTextCursor::End);
  cursor.insertText((memo->document()->isEmpty() ? QString() : QStringLiteral("\n")) + texts.join(u'\n'));
}

// The simple message box: the text, an OK button, the program's name as caption.
void ShowMessage(QWidget* parent, const QString& text) {
  CurrentDialogs().Message(parent, cte::gui::MsgKind::Information, QCoreApplication::applicationName(), text);
}

}  // namespace

QString TForm1::RunOpenDialog1() { return CurrentDialogs().OpenFileName(this, QString(), QString(), QString()); }

void TForm1::Button10Click() {
  try {
    ConsSitCTeDoc = NewRequestFromRows(*ValueListEditor76);
    Log(Memo1, QStringLiteral(" - ") + DocTitle +
                   QStringLiteral(" gerada com Sucesso! Clique em \"Salvar\" para gerar o arquivo XML referente a ") +
                   DocTitle + QStringLiteral(" criada"));
  } catch (...) {
    Log(Memo1, QStringLiteral(" - Erro ao tentar gerar ") + DocTitle + QStringLiteral("!"));
  }
}

void TForm1::Button2Click() {
  try {
    const std::string suggested = queries::SuggestedFileName(ValueListEditor76->Value("chCTe"), "-ped-sit.xml");
    QString chosen = CurrentDialogs().SaveFileName(
        this, QString(), QDir::home().filePath(QString::fromStdString(suggested)), kXmlFilter);
    if (chosen.isEmpty()) return;
    chosen = WithDefaultExtension(chosen);
    PageControl25->setCurrentIndex(0);
    if (ConsSitCTeDoc.IsNull()) throw std::runtime_error("no query yet");
    ConsSitCTeDoc.OwnerDocument().SaveToFile(chosen.toStdString());
    WebBrowser1->Navigate(chosen);
    Log(Memo1, QStringLiteral(" - Arquivo de ") + DocTitle + QStringLiteral("(") + chosen +
                   QStringLiteral(") salvo com sucesso!"));
  } catch (...) {
    Log(Memo1, QStringLiteral(" - Erro ao tentar Salvar Conhecimento de Transporte Eletronico!"));
  }
}

void TForm1::Button12Click() {
  try {
    const QString chosen = RunOpenDialog1();
    if (chosen.isEmpty()) return;
    PageControl25->setCurrentIndex(0);
    ConsSitCTeDoc = consSitCTe_v300::LoadconsSitCTe(chosen.toStdString());
    ShowRequest(ConsSitCTeDoc, *ValueListEditor76);
    WebBrowser1->Navigate(chosen);
    Log(Memo1, QStringLiteral(" - Arquivo de ") + DocTitle + QStringLiteral(" carregado com sucesso!"));
  } catch (...) {
    Log(Memo1, LoadFailureLine());
  }
}

void TForm1::Button3Click() {
  try {
    const QString chosen = RunOpenDialog1();
    if (chosen.isEmpty()) return;
    PageControl25->setCurrentIndex(0);
    RetConsSitCTeDoc = retConsSitCTe_v300::LoadretConsSitCTe(chosen.toStdString());
    AppendMemoLines(Memo4, AnswerLines(RetConsSitCTeDoc));
    WebBrowser1->Navigate(chosen);
    Log(Memo1, QStringLiteral(" - Arquivo de ") + DocTitle + QStringLiteral(" carregado com sucesso!"));
  } catch (...) {
    Log(Memo1, LoadFailureLine());
  }
}

void TForm1::Button5Click() {
  PageControl25->setCurrentIndex(1);
  for (int row = 1; row < ValueListEditor76->RowCount(); ++row) ValueListEditor76->SetValueAt(row, QStringLiteral("0"));
}

void TForm1::Button1Click() {
  try {
    // The status of the loaded answer.
    if (RetConsSitCTeDoc.IsNull()) throw std::runtime_error("no answer loaded");
    const std::optional<std::string> message = queries::StatusMessageOf(RetConsSitCTeDoc.Get_CStat());
    if (!message) throw std::runtime_error("cStat is no integer");
    ShowMessage(this, QString::fromStdString(*message));
  } catch (...) {
    ShowMessage(this, QStringLiteral("Erro ao testar campo CStat"));
  }
}

}  // namespace brisquel
