#include "platform/report/report_component.h"

#include "platform/report/report_output.h"
#include "platform/report/report_project.h"

namespace cte::report {

void ReportComponent::ExecuteReport(std::string_view name) {
  Project project = LoadProjectFile(projectFile_);
  for (const auto& [param, value] : project.storedParams) params_.Set(param, value);
  const Report* report = project.Find(name);
  if (!report)
    throw ReportError("Relatório \"" + std::string(name) + "\" não encontrado no projeto " + projectFile_);
  CurrentReportOutput().Show(project, *report, params_);
}

}  // namespace cte::report
