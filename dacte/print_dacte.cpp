#include "dacte/print_dacte.h"

#include <filesystem>
#include <stdexcept>

#include "platform/hostdir.h"
#include "platform/report/report_component.h"
#include "platform/report/report_windows.h"

namespace dacte {

namespace {

constexpr const char* kNoFile = "-2 ERRO: Caminho do arquivo XML inexistente. Verifique: ";
// "DANFE" is the text hosts know, though the document is a DACTE.
constexpr const char* kFailure = "-1 ERRO: Erro durante o processo de Impressão do DANFE. Verifique: ";

}  // namespace

std::string ImprimeDacte(const std::string& arquivoXML, const HostHeader& header, bool paisagem) {
  std::error_code ec;
  if (arquivoXML.empty() || !std::filesystem::is_regular_file(arquivoXML, ec)) return kNoFile + arquivoXML;
  try {
    Source source(cte_v102::LoadCTe(arquivoXML), header);
    cte::report::ReportComponent report;
    report.SetProjectFile(cte::HostProgramFile(paisagem ? kLandscapeProject : kPortraitProject));
    RunParameterSteps(source, report);
    // A saved copy is named after the document, so the next one does not
    // offer to overwrite it; by a name within the folder the clerk chose,
    // whatever the document's Id holds.
    const QString key = cte::report::PlainFileName(QString::fromStdString(report.Params().Get("Barcode")));
    report.SetDocumentName(key.isEmpty() ? "dacte" : (key + QStringLiteral("-dacte")).toStdString());
    report.ExecuteReport(kReportName);
    return {};
  } catch (const std::exception& e) {
    return kFailure + std::string(e.what());
  }
}

}  // namespace dacte
