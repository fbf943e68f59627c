// TForm1's handlers. The document handlers run their steps under one guard
// that turns any failure into one log line; "Testa Retorno" answers in a
// message box; "Limpar Campos" leaves failures to the default error handler.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <optional>
#include <stdexcept>

#include "platform/gui/dialogs.h"
#include "platform/gui/log_line.h"
#include "platform/gui/value_list_editor.h"
#include "platform/gui/xml_view.h"
#include "queries/query_documents.h"
#include "queries/quendrift/unit1.h"
#include "queries/receipt_query.h"

namespace quendrift {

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

}  // namespace

QString TForm1::RunOpenDialog1() { return CurrentDialogs().OpenFileName(this, QString(), QString(), QString()); }

void TForm1::Button10Click() {
  try {
    ConsReciCTeDoc = NewRequestFromRows(*ValueListEditor76);
    Log(Memo1, QStringLiteral(" - ") + DocTitle +
                   QStringLiteral(" gerado com Sucesso! Clique em \"Salvar\" para gerar o arquivo XML referente a ") +
                   DocTitle + QStringLiteral("."));
  } catch (...) {
    Log(Memo1, QStringLiteral(" - Erro ao tentar gerar ") + DocTitle + QStringLiteral("!"));
  }
}

void TForm1::Button2Click() {
  try {
    const std::string suggested =
        queries::SuggestedFileName(ValueListEditor76->Value("nRec"), "-ped-rec.xml");
    QString chosen = CurrentDialogs().SaveFileName(this, QString(), QDir::home().filePath(QString::fromStdString(suggested)),
                                                   kXmlFilter);
    if (chosen.isEmpty()) return;
    chosen = WithDefaultExtension(chosen);
    PageControl25->setCurrentIndex(0);
    if (ConsReciCTeDoc.IsNull()) throw std::runtime_error("no request yet");
    ConsReciCTeDoc.OwnerDocument().SaveToFile(chosen.toStdString());
    WebBrowser1->Navigate(chosen);
    Log(Memo1, QStringLiteral(" - Arquivo de ") + DocTitle + QStringLiteral("(") + chosen +
                   QStringLiteral(") salvo com sucesso!"));
  } catch (...) {
    Log(Memo1, QStringLiteral(" - Erro ao tentar Salvar Nota Fiscal Eletronica!"));
  }
}

void TForm1::Button12Click() {
  try {
    const QString chosen = RunOpenDialog1();
    if (chosen.isEmpty()) return;
    PageControl25->setCurrentIndex(0);
    ConsReciCTeDoc = consReciCTe_v300::LoadconsReciCTe(chosen.toStdString());
    ShowRequest(ConsReciCTeDoc, *ValueListEditor76);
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
    RetConsReciCTeDoc = retConsReciCTe_v300::LoadretConsReciCTe(chosen.toStdString());
    ShowAnswer(RetConsReciCTeDoc, *ValueListEditor1, *ValueListEditor2, *ValueListEditor13);
    WebBrowser1->Navigate(chosen);
    Log(Memo1, QStringLiteral(" - Arquivo de ") + DocTitle + QStringLiteral(" carregado com sucesso!"));
  } catch (...) {
    Log(Memo1, LoadFailureLine());
  }
}

void TForm1::Button5Click() {
  PageControl25->setCurrentIndex(1);
  for (cte::gui::ValueListEditor* editor : {ValueListEditor76, ValueListEditor1, ValueListEditor2, ValueListEditor13})
    for (int row = 1; row < editor->RowCount(); ++row) editor->SetValueAt(row, QStringLiteral("0"));
}

void TForm1::Button1Click() {
  try {
    // The batch status of the loaded answer, as its row now reads.
    if (RetConsReciCTeDoc.IsNull()) throw std::runtime_error("no answer loaded");
    const std::optional<std::string> message = queries::StatusMessageOf(ValueListEditor1->Value("cStat"));
    if (!message) throw std::runtime_error("cStat is no integer");
    CurrentDialogs().Message(this, cte::gui::MsgKind::Information, QCoreApplication::applicationName(),
                             QString::fromStdString(*message));
  } catch (...) {
    CurrentDialogs().Message(this, cte::gui::MsgKind::Error, QStringLiteral("Atenção"),
                             QStringLiteral("Erro ao testar campo CStat"));
  }
}

}  // namespace quendrift
