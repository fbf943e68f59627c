// TForm1's handlers. The document handlers run their steps under one guard
// that turns any failure into one log line; "Testa Retorno" answers in a
// message box; "Limpar Campos" leaves failures to the default error handler.
#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <optional>
#include <stdexcept>

#include "platform/gui/dialogs.h"
#include "platform/gui/value_list_editor.h"
#include "queries/form/query_form.h"
#include "queries/query_documents.h"
#include "queries/quendrift/unit1.h"
#include "queries/receipt_query.h"

namespace quendrift {

using cte::gui::CurrentDialogs;

using queries::LogLine;

// Parts is built afresh on each call, so the shared flows get the form's widgets and DocTitle as
// they are at the click.
queries::QueryFormParts TForm1::Parts() { return {this, PageControl25, WebBrowser1, Memo1, DocTitle}; }

void TForm1::Button10Click() {
  try {
    // ConsReciCTeDoc is replaced only when NewRequestFromRows returns. A throw keeps the previous
    // request and logs the failure line instead.
    ConsReciCTeDoc = NewRequestFromRows(*ValueListEditor76);
    LogLine(Memo1, QStringLiteral(" - ") + DocTitle +
                       QStringLiteral(" gerado com Sucesso! Clique em \"Salvar\" para gerar o arquivo XML referente a ") +
                       DocTitle + QStringLiteral("."));
  } catch (...) {
    LogLine(Memo1, QStringLiteral(" - Erro ao tentar gerar ") + DocTitle + QStringLiteral("!"));
  }
}

void TForm1::Button2Click() {
  // The suggested name is built from the nRec row's current value and "-ped-rec.xml".
  queries::SaveDocument(Parts(), queries::SuggestedFileName(ValueListEditor76->Value("nRec"), "-ped-rec.xml"),
                        QStringLiteral(" - Erro ao tentar Salvar Nota Fiscal Eletronica!"),
                        [](const std::string& file) {
                          // Throwing rather than returning makes SaveDocument log its failure line
                          // when no request has been made or opened yet.
                          if (ConsReciCTeDoc.IsNull()) throw std::runtime_error("no request yet");
                          return ConsReciCTeDoc.OwnerDocument().SaveToFile(file);
                        });
}

void TForm1::Button12Click() {
  queries::OpenDocument(Parts(), [this](const std::string& file) {
    // The loaded document is assigned before ShowRequest runs. If showing it throws, the new
    // request stays current while the log reports a load failure.
    ConsReciCTeDoc = consReciCTe_v300::LoadconsReciCTe(file);
    ShowRequest(ConsReciCTeDoc, *ValueListEditor76);
  });
}

void TForm1::Button3Click() {
  queries::OpenDocument(Parts(), [this](const std::string& file) {
    RetConsReciCTeDoc = retConsReciCTe_v300::LoadretConsReciCTe(file);
    // The three answer editors are passed in: the header, protCTe and infProt.
    ShowAnswer(RetConsReciCTeDoc, *ValueListEditor1, *ValueListEditor2, *ValueListEditor13);
  });
}

void TForm1::Button5Click() {
  // Both "Limpar Campos" buttons land here. A click on the answer tab therefore also turns to the
  // request tab and resets the request rows as well as the answer rows.
  PageControl25->setCurrentIndex(1);
  for (cte::gui::ValueListEditor* editor : {ValueListEditor76, ValueListEditor1, ValueListEditor2, ValueListEditor13})
    for (int row = 1; row < editor->RowCount(); ++row) editor->SetValueAt(row, QStringLiteral("0"));
}

void TForm1::Button1Click() {
  try {
    // The batch status of the loaded answer, as its row now reads.
    if (RetConsReciCTeDoc.IsNull()) throw std::runtime_error("no answer loaded");
    // The status is read from the cStat row, not from the document. A value typed into that row
    // after loading is what gets tested; the document only has to be loaded.
    const std::optional<std::string> message = queries::StatusMessageOf(ValueListEditor1->Value("cStat"));
    // An empty optional means the text is not an integer. The throw sends it to the error box.
    if (!message) throw std::runtime_error("cStat is no integer");
    CurrentDialogs().Message(this, cte::gui::MsgKind::Information, QCoreApplication::applicationName(),
                             QString::fromStdString(*message));
  } catch (...) {
    // Unlike the success box, the failure box is of kind Error and has a fixed caption instead of
    // the program's name.
    CurrentDialogs().Message(this, cte::gui::MsgKind::Error, QStringLiteral("Atenção"),
                             QStringLiteral("Erro ao testar campo CStat"));
  }
}

}  // namespace quendrift
