// The report component a caller drives: name a project file, hand it named
// text parameters, then run one of its reports by name. The project file is
// read when a report runs (anew on every run), and the values the project
// stores are applied then, after the caller's, winning over them.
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

  // Opens the project, applies its stored values, and runs the report of
  // that name through the current output (report_output.h). Throws
  // ReportError when the project is missing or faulty (the message names
  // the file), when it has no report of that name (the message names the
  // report), or when the output fails.
  void ExecuteReport(std::string_view name);

 private:
  std::string projectFile_;
  ReportParams params_;
};

}  // namespace cte::report
