// TForm1's handlers. The document handlers run their steps under one guard
// that turns any failure into one log line; "Testa Retorno" answers in a
// message box; "Limpar Campos" leaves failures to the default error handler.
#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <optional>
#include <stdexcept>

#include "platform/gui/dialogs.h"
#include "platform/gui/long_value_edit.h"
#include "platform/gui/value_list_editor.h"
#include "queries/brisquel/unit1.h"
#include "queries/form/query_form.h"
#include "queries/query_documents.h"
#include "queries/status_query.h"

namespace brisquel {

using cte::gui::CurrentDialogs;

namespace {

using queries::LogLine;

// Adds the lines below what the memo holds, empty lines included.
void AppendMemoLines(cte::gui::LongValueEdit* memo, const std::vector<std::string>& lines) {
  QStringList texts;
  for (const std::string& line : lines) texts << QString::fromStdString(line);
  memo->AppendValue((memo->document()->isEmpty() ? QString() : QStringLiteral("\n")) + texts.join(u'\n'));
}

// The simple message box: the text, an OK button, the program's name as caption.
void ShowMessage(QWidget* parent, const QString& text) {
  CurrentDialogs().Message(parent, cte::gui::MsgKind::Information, QCoreApplication::applicationName(), text);
}

}  // namespace

queries::QueryFormParts TForm1::Parts() { return {this, PageControl25, WebBrowser1, Memo1, DocTitle}; }

void TForm1::Button10Click() {
  try {
    ConsSitCTeDoc = NewRequestFromRows(*ValueListEditor76);
    LogLine(Memo1, QStringLiteral(" - ") + DocTitle +
                       QStringLiteral(" gerada com Sucesso! Clique em \"Salvar\" para gerar o arquivo XML referente a ") +
                       DocTitle + QStringLiteral(" criada"));
  } catch (...) {
    LogLine(Memo1, QStringLiteral(" - Erro ao tentar gerar ") + DocTitle + QStringLiteral("!"));
  }
}

void TForm1::Button2Click() {
  queries::SaveDocument(Parts(), queries::SuggestedFileName(ValueListEditor76->Value("chCTe"), "-ped-sit.xml"),
                        QStringLiteral(" - Erro ao tentar Salvar Conhecimento de Transporte Eletronico!"),
                        [](const std::string& file) {
                          if (ConsSitCTeDoc.IsNull()) throw std::runtime_error("no query yet");
                          return ConsSitCTeDoc.OwnerDocument().SaveToFile(file);
                        });
}

void TForm1::Button12Click() {
  queries::OpenDocument(Parts(), [this](const std::string& file) {
    ConsSitCTeDoc = consSitCTe_v300::LoadconsSitCTe(file);
    ShowRequest(ConsSitCTeDoc, *ValueListEditor76);
  });
}

void TForm1::Button3Click() {
  queries::OpenDocument(Parts(), [this](const std::string& file) {
    RetConsSitCTeDoc = retConsSitCTe_v300::LoadretConsSitCTe(file);
    AppendMemoLines(Memo4, AnswerLines(RetConsSitCTeDoc));
  });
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
