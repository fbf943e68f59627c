/*
 * Picks the output that reports go to, and writes a report as a single A4 PDF page. An output
 * installed for testing takes precedence over the window output, which is made on first use.
 * RecordingOutput keeps a log of each run and can also render it to a PDF.
 */
#include "platform/report/report_output.h"

#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include "platform/gui/dialogs.h"
#include "platform/report/report_project.h"
#include "platform/report/report_renderer.h"
#include "platform/report/report_windows.h"

namespace cte::report {

namespace {
ReportOutput* installed = nullptr;
}  // namespace

ReportOutput& CurrentReportOutput() {
  static WindowOutput windows;
  // The installed pointer is not owned here: the caller must keep it alive, and passing nullptr
  // restores the window output.
  return installed ? *installed : windows;
}

void SetReportOutputForTesting(ReportOutput* out) { installed = out; }

void RenderToPdf(const Report& report, const ReportParams& params, const std::string& path) {
  // QPainter on a PDF writer needs a GUI application. A non-empty reason returned here means none
  // could be started.
  if (!QGuiApplication::instance()) {
    std::string why = gui::EnsureGuiAvailable();
    if (!why.empty()) throw ReportError(why);
  }
  // QSaveFile writes to a temporary file, so an existing PDF at the path is replaced only when
  // commit succeeds.
  QSaveFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::WriteOnly))
    throw ReportError("Não foi possível criar o arquivo PDF " + path + ": " + file.errorString().toStdString());
  {
    QPdfWriter writer(&file);
    // With zero margins, the rectangle below covers the whole sheet in 600 dpi device units, about
    // 4961 by 7016 for portrait A4.
    writer.setResolution(600);
    writer.setCreator(QStringLiteral("CT-e toolkit"));
    writer.setTitle(QString::fromStdString(report.name));
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4),
                                     report.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                     QMarginsF(0, 0, 0, 0)));
    QPainter painter;
    if (!painter.begin(&writer)) throw ReportError("Não foi possível desenhar o arquivo PDF " + path);
    PaintReport(painter, QRectF(0, 0, writer.width(), writer.height()), report, params);
    painter.end();
  }
  if (!file.commit())
    throw ReportError("Não foi possível gravar o arquivo PDF " + path + ": " + file.errorString().toStdString());
}

void RecordingOutput::Show(const Project& project, const Report& report, const ReportParams& params,
                           const std::string& documentName) {
  runs.push_back({project.fileName, report.name, params, documentName});
  // With an empty pdfPath, the run is only recorded.
  if (!pdfPath.empty()) RenderToPdf(report, params, pdfPath);
}

}  // namespace cte::report
