/*
 * Runs one report by name. The project is either shared per file or parsed afresh, and its stored
 * values are laid over the caller's parameters. The report is then found and passed to the current
 * output.
 */
#include "platform/report/report_component.h"

#include "platform/report/report_output.h"
#include "platform/report/report_project.h"
#include "platform/report/report_renderer.h"

namespace cte::report {

void ReportComponent::ExecuteReport(std::string_view name) {
  std::shared_ptr<const Project> project = CurrentEngineOptions().reuseProjects
                                               ? SharedProjectFile(projectFile_)
                                               : std::make_shared<const Project>(LoadProjectFile(projectFile_));
  // These writes go into params_ itself, so stored values remain there and still apply to later
  // runs of this component.
  for (const auto& [param, value] : project->storedParams) params_.Set(param, value);
  const Report* report = project->Find(name);
  if (!report)
    throw ReportError("Relatório \"" + std::string(name) + "\" não encontrado no projeto " + projectFile_);
  CurrentReportOutput().Show(*project, *report, params_, documentName_);
}

}  // namespace cte::report
