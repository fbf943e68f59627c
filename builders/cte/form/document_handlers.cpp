/*
 * Runs the two document actions of TForm1. "1.Novo CT-e" builds a fresh CT-e by walking the field
 * table in two ranges of blocks, and builds and saves the road-modal document between them. "Abrir
 * CT-e" loads a chosen file and writes the form's rows into it. Both read editors through an
 * EditorOf made over editors_ and log to Memo1, and each catches every exception after logging it;
 * only the new build records a failure text in LastBuildFailure.
 */
#include "builders/cte/form/document_handlers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTabWidget>
#include <stdexcept>

#include "builders/cte/form/document_walk.h"
#include "builders/cte/form/field_table.h"
#include "builders/cte/form/unit1.h"
#include "platform/gui/error_handler.h"
#include "platform/gui/log_line.h"
#include "platform/gui/value_list_editor.h"
#include "platform/gui/xml_view.h"

namespace mirendal {

namespace {

// Converts a Qt path to the local 8-bit file-name encoding that the std::string file calls take.
std::string LocalPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// The returned function keeps a reference to editors, so it is valid only while that set lives;
// the handlers pass the member editors_, and each lookup goes through Get.
EditorOf EditorsOf(const cte::gui::EditorSet& editors) {
  return [&editors](std::string_view name) -> cte::KeyedRows& { return editors.Get(name); };
}

}  // namespace

// Built on each call from the current home folder; the folder "Orvane" is created only by
// SaveRoadModal.
QString RoadModalFile() { return QDir::home().filePath(QStringLiteral("Orvane/ModalRodoviario.xml")); }

// The values are fixed and read from no editor, so every new CT-e gets the same road-modal sample.
cteModalRodoviario_v300::IXMLRodo NewRoadModal() {
  auto rodo = cteModalRodoviario_v300::Newrodo();
  rodo.Set_RNTRC("0");
  auto occ = rodo.Get_Occ();
  occ.Set_Serie("123");
  occ.Set_NOcc("123456");
  occ.Set_DEmi("20161019 ");
  return rodo;
}

// QDir::mkpath also returns true when the folder already exists, so only a real failure to create
// it throws.
void SaveRoadModal(const cteModalRodoviario_v300::IXMLRodo& rodo) {
  const QString file = RoadModalFile();
  // A fresh home has no such folder; without it no new CT-e could ever be built.
  if (!QDir().mkpath(QFileInfo(file).path()))
    throw std::runtime_error("Não foi possível criar a pasta \"" + LocalPath(QFileInfo(file).path()) +
                             "\" para o documento do modal rodoviário. Verifique as permissões da sua pasta pessoal.");
  // Saves the whole owner document of rodo, not just the rodo node, replacing any earlier file.
  rodo.OwnerDocument().SaveToFile(LocalPath(file));
}

void TForm1::Button1Click() {
  // Nothing is undone on a failure: the document keeps the rows written so
  // far, and "2.Salvar CT-e" refuses it until a build succeeds or a file is
  // opened.
  LastBuildFailure = QStringLiteral("Falha desconhecida");
  try {
    PageControl1->setCurrentIndex(0);
    CurrentCTe = cte_v300::NewCTe();
    const EditorOf editors = EditorsOf(editors_);
    // Blocks 1 to kLastBlockBeforeRoadModal go first. The road modal is built and saved only after
    // they succeed, and a save failure ends the build before the remaining blocks.
    WriteNewRows(CurrentCTe, editors, 1, kLastBlockBeforeRoadModal);
    CurrentRodo = NewRoadModal();
    SaveRoadModal(CurrentRodo);
    // The upper bound is the block number of the last table row, 99 for infCTeSupl, so every block
    // after the road modal is walked.
    WriteNewRows(CurrentCTe, editors, kLastBlockBeforeRoadModal + 1, FieldTable().back().block->number);
    cte::gui::AppendLog(Memo1, QStringLiteral(" -") + kDocLabel +
                                   QStringLiteral(" Gerada com Sucesso! Clique em \"Salvar\" para gerar o arquivo "
                                                  "XML referente à ") +
                                   kDocLabel + QStringLiteral(" criada"));
    // Cleared only after both walks and the save succeed; the sentinel set at the top stays for
    // any exit through the catch.
    LastBuildFailure.clear();
  } catch (...) {
    // Replaces the sentinel with the text that FailureMessage makes of the caught exception,
    // whatever its type.
    LastBuildFailure = cte::gui::FailureMessage(std::current_exception());
    cte::gui::AppendLog(Memo1, QStringLiteral(" - Erro ao tentar gerar ") + kDocLabel + QStringLiteral("!"));
  }
}

void TForm1::Button3Click() {
  try {
    const QString chosen = RunOpenDialog1();
    // A cancelled dialog returns with nothing changed.
    if (chosen.isEmpty()) return;
    PageControl1->setCurrentIndex(0);
    // CurrentCTe is assigned only after LoadCTe returns, so a file that fails to load leaves the
    // previous document in place.
    CurrentCTe = cte_v300::LoadCTe(LocalPath(chosen));
    // A successful load clears any earlier build failure.
    LastBuildFailure.clear();
    WriteOpenedRows(CurrentCTe, EditorsOf(editors_));
    // Set only after the rows are written, so a failed open keeps the previous file for the view.
    LastOpenedFile = chosen;
    WebBrowser1->Navigate(LastOpenedFile);
    cte::gui::AppendLog(Memo1,
                        QStringLiteral(" - Arquivo de Conhecimento de Transporte Eletronico carregado com sucesso!"));
  } catch (...) {
    cte::gui::AppendLog(Memo1, QStringLiteral(" - Erro ao tentar carregar Arquivo de Conhecimento de Transporte "
                                              "Eletronico! Selecione a opção \"Validar\" para mais informações"));
  }
}

}  // namespace mirendal
