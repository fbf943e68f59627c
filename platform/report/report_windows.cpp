#include "platform/report/report_windows.h"

#include <QDir>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>
#include <QTextBoundaryFinder>
#include <optional>

#include "common/text/quoted_text.h"
#include "platform/gui/dialogs.h"
#include "platform/report/report_project.h"
#include "platform/report/report_renderer.h"
#include "platform/report/report_setup_dialog.h"

namespace cte::report {

void PreparePrinter(QPrinter& printer, const Report& report) {
  printer.setFullPage(true);
  printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4),
                                    report.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                    QMarginsF(0, 0, 0, 0)));
  printer.setDocName(QString::fromStdString(report.name));
}

void PrintReport(QPrinter& printer, const Report& report, const ReportParams& params) {
  QPainter painter;
  if (!painter.begin(&printer)) throw ReportError("Não foi possível iniciar a impressão em " +
                                                  printer.printerName().toStdString());
  PaintReport(painter, QRectF(0, 0, printer.width(), printer.height()), report, params);
  painter.end();
  if (printer.printerState() == QPrinter::Error)
    throw ReportError("Erro na impressão em " + printer.printerName().toStdString());
}

namespace {

QString& LastPdfFolder() {
  static QString folder;  // GUI thread only, as every window
  return folder;
}

// The wait of a window shown to nobody, as a clerk reads a count.
std::string BoundSeconds() { return Thousands(static_cast<uint64_t>(gui::kUnansweredWindowBound.count())); }

// Why the report was not printed when one of its windows, shown where
// nobody sees it, went unanswered: `what` the window asked for.
ReportError Unanswered(const std::string& what) {
  return ReportError("Ninguém respondeu em " + BoundSeconds() +
                     " segundos à janela que pedia " + what + ": nada foi impresso.");
}

// Runs one of the report's windows. Where nobody can answer it
// (gui::ExecAnsweredInTime) and nobody did, the report is not printed and
// the host is told why.
int RunAnswered(QDialog& dialog, const std::string& what) {
  const std::string seconds = BoundSeconds();
  const QString told = QString::fromStdString("O relatório espera " + what +
                                              ", numa janela aberta onde ninguém a vê; sem resposta em " + seconds +
                                              " segundos ela se fecha e nada é impresso.");
  bool unanswered = false;
  const int result = gui::ExecAnsweredInTime(dialog, told, &unanswered);
  if (unanswered) throw Unanswered(what);
  return result;
}

// The preview as large as the screen's available area, its frame inside:
// Qt opens it at two thirds of the screen, where on a small screen its
// print button hides behind the tool bar's extension. Maximised too, where
// a window manager does that.
void FillTheScreen(QDialog& dialog) {
  QScreen* screen = dialog.screen();
  if (!screen) return;
  // The window manager's frame is known only once a window is framed; a
  // common one is assumed until then.
  const QMargins frame(8, 31, 8, 8);
  dialog.setGeometry(screen->availableGeometry().marginsRemoved(frame));
  dialog.setWindowState(dialog.windowState() | Qt::WindowMaximized);
}

// Characters that show nothing of their own, or move what follows.
bool Unseen(char32_t c) {
  switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
      return true;
    default:
      return false;
  }
}

bool CannotBegin(char32_t c) { return c == U'.' || c == U'-' || QChar::category(c) == QChar::Separator_Space; }

// At most `most` UTF-8 bytes of the text, cut between grapheme clusters.
QString CutBetweenCharacters(const QString& text, qsizetype most) {
  if (text.toUtf8().size() <= most) return text;
  QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
  qsizetype kept = 0, bytes = 0;
  for (qsizetype next = clusters.toNextBoundary(); next > kept; next = clusters.toNextBoundary()) {
    bytes += QStringView(text).sliced(kept, next - kept).toUtf8().size();
    if (bytes > most) break;
    kept = next;
  }
  return text.left(kept);
}

}  // namespace

QString PlainFileName(const QString& name) {
  QString plain;
  for (const char32_t c : name.toUcs4()) {
    if (c == U'/' || Unseen(c) || (plain.isEmpty() && CannotBegin(c))) continue;
    plain += QStringView(QChar::fromUcs4(c));
  }
  return CutBetweenCharacters(plain, kLongestFileName);
}

QString SuggestedPdfPath(const Project& project, const std::string& documentName) {
  QString name = PlainFileName(QString::fromStdString(documentName));
  if (name.isEmpty()) name = PlainFileName(QFileInfo(QString::fromStdString(project.fileName)).completeBaseName());
  QString folder = LastPdfFolder();
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = QDir::homePath();
  return QDir(folder).filePath(name + QStringLiteral(".pdf"));
}

void WindowOutput::Show(const Project& project, const Report& report, const ReportParams& params,
                        const std::string& documentName) {
  std::string why = gui::EnsureGuiAvailable();
  if (!why.empty()) throw ReportError(why);

  ReportSetupDialog setup(QString::fromStdString(report.name));
  if (RunAnswered(setup, "a escolha de onde imprimi-lo (impressora, visualização ou arquivo PDF)") !=
      QDialog::Accepted)
    return;

  switch (setup.Choice()) {
    case Destination::Printer: {
      QPrinter printer(QPrinter::HighResolution);
      PreparePrinter(printer, report);
      QPrintDialog dialog(&printer);
      if (RunAnswered(dialog, "a escolha da impressora") == QDialog::Accepted) PrintReport(printer, report, params);
      return;
    }
    case Destination::Preview: {
      QPrinter printer(QPrinter::HighResolution);
      PreparePrinter(printer, report);
      QPrintPreviewDialog dialog(&printer);
      dialog.setWindowTitle(QStringLiteral("Visualizar - ") + QString::fromStdString(report.name));
      // Failures cannot cross Qt's event loop: keep the first, raise it after.
      std::optional<ReportError> failure;
      QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter* target) {
        try {
          PrintReport(*target, report, params);
        } catch (const ReportError& e) {
          if (!failure) failure = e;
        }
      });
      FillTheScreen(dialog);
      RunAnswered(dialog, "quem feche a sua visualização");
      if (failure) throw *failure;
      return;
    }
    case Destination::Pdf: {
      gui::UnansweredWindows unanswered;
      QString path = gui::CurrentDialogs().SaveFileName(nullptr, QStringLiteral("Salvar o relatório em PDF"),
                                                        SuggestedPdfPath(project, documentName),
                                                        QStringLiteral("Arquivos PDF (*.pdf)"));
      // Nobody chose a file: no PDF was made, which the empty text would deny.
      if (path.isEmpty() && unanswered.Any()) throw Unanswered("o nome do arquivo PDF");
      if (path.isEmpty()) return;
      RenderToPdf(report, params, path.toStdString());
      LastPdfFolder() = QFileInfo(path).absolutePath();
      return;
    }
  }
}

}  // namespace cte::report
