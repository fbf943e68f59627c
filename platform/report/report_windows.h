// The report output a person sees: the setup window (printer, preview or
// PDF file), then Qt's print dialog, a modal print preview from which the
// person prints or saves, or a file dialog for the PDF. Every window is
// modal; Show returns when the person is done.
#pragma once

#include "platform/report/report_output.h"

#include <QString>

class QPrinter;

namespace cte::report {

class WindowOutput : public ReportOutput {
 public:
  // Throws ReportError when windows cannot be shown (no display, not the
  // GUI thread) or the printer or file fails; a cancelled window is no
  // failure.
  void Show(const Project& project, const Report& report, const ReportParams& params,
            const std::string& documentName) override;
};

// The file the PDF window offers: documentName (else the project's name)
// made a plain file name (PlainFileName), with ".pdf", in the folder a PDF
// was last saved to in this process (at first the home folder).
QString SuggestedPdfPath(const Project& project, const std::string& documentName);

// The most of a name the PDF window offers, in UTF-8 bytes: well inside the
// 255 a file name may hold on the usual disks, with room left for ".pdf" and
// for what the clerk adds to it.
inline constexpr qsizetype kLongestFileName = 200;

// The name as a file's name within one folder, plain to every eye: without
// '/' and without control, format, line and paragraph separator characters
// (Unicode Cc, Cf, Zl, Zp: a right-to-left override would have it read
// backwards, a zero-width blank hide in it); beginning with neither a dot
// (a hidden file, or a folder), '-' (read as an option by commands) nor a
// blank; cut to kLongestFileName bytes between the characters a reader sees
// (a letter keeps its accents, a flag both its halves). "" when nothing is
// left.
QString PlainFileName(const QString& name);

// Sets the printer's sheet to the report's A4 page, edge to edge.
void PreparePrinter(QPrinter& printer, const Report& report);
// Draws the report on the printer (one page); throws ReportError when the
// printer cannot be used.
void PrintReport(QPrinter& printer, const Report& report, const ReportParams& params);

}  // namespace cte::report
