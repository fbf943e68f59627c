// The report component a caller drives: name a project file, hand it named
// text parameters, then run one of its reports by name. The project file is
// read when a report runs, and the values the project
// stores are applied then, after the caller's, winning over them. The
// parsed project is kept while its file stays the same (SharedProjectFile).
#pragma once

#include <string>
#include <string_view>

#include "platform/report/report_params.h"

namespace cte::report {

class ReportComponent {
 public:
  // The full path of the project file; not opened here.
  void SetProjectFile(std::string path) { projectFile_ = std::move(path); }
  const std::string& ProjectFile() const { return projectFile_; }

  // Stores a parameter (list rules of ReportParams: an empty value removes).
  void SetParam(std::string_view name, std::string_view value) { params_.Set(name, value); }
  const ReportParams& Params() const { return params_; }

  // The name a saved copy of the report is offered under (no extension);
  // empty: the project file's name.
  void SetDocumentName(std::string name) { documentName_ = std::move(name); }

  // Opens the project, applies its stored values, and runs the report of
  // that name through the current output (report_output.h). Throws
  // ReportError when the project is missing or faulty (the message names
  // the file), when it has no report of that name (the message names the
  // report), or when the output fails.
  void ExecuteReport(std::string_view name);

 private:
  std::string projectFile_;
  ReportParams params_;
  std::string documentName_;
};

}  // namespace cte::report
