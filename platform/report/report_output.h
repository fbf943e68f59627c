// Where a report goes when it runs. Normally the windows a person answers
// (report_windows.h: choose printer, preview or PDF file); in tests a
// recorder that keeps the parameters and can draw the page to a PDF file
// without any window. Also the one way a report becomes a PDF file.
#pragma once

#include <string>
#include <vector>

#include "platform/report/report_model.h"

namespace cte::report {

class ReportOutput {
 public:
  virtual ~ReportOutput() = default;
  // Delivers the report with its final parameters; returns when the person
  // is done with it. documentName names a saved copy ("" for the project's
  // name). Throws ReportError when the output fails.
  virtual void Show(const Project& project, const Report& report, const ReportParams& params,
                    const std::string& documentName) = 0;
};

// The window output, unless a test installed another.
ReportOutput& CurrentReportOutput();
// Test seam: installs out (not owned) in place of the windows; nullptr
// restores them.
void SetReportOutputForTesting(ReportOutput* out);

// Draws the report into a one-page PDF file at path, replacing the file only
// once it is complete. Needs no window, but a Qt GUI application for fonts:
// one is made when there is none (ReportError when that is not possible).
void RenderToPdf(const Report& report, const ReportParams& params, const std::string& path);

// Test seam: keeps each run instead of showing windows; when pdfPath is set,
// each run is also drawn to that file.
class RecordingOutput : public ReportOutput {
 public:
  struct Run {
    std::string projectFile;
    std::string reportName;
    ReportParams params;
    std::string documentName;
  };
  void Show(const Project& project, const Report& report, const ReportParams& params,
            const std::string& documentName) override;

  std::vector<Run> runs;
  std::string pdfPath;
};

}  // namespace cte::report
