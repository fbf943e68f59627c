/*
 * Interprets the parameter tables. RunParameterSteps runs the six steps in a fixed order. RunStep
 * makes each block's settings either once, when its guard holds, or once per list item with the
 * index appended to each name.
 */
#include "dacte/param_table.h"

#include <algorithm>

#include "dacte/params_complement.h"
#include "dacte/params_header.h"
#include "dacte/params_modals.h"
#include "dacte/params_norm.h"
#include "dacte/params_parties.h"
#include "dacte/params_values.h"
#include "platform/report/report_component.h"

namespace dacte {

namespace {

void Make(const Setting& s, const std::string& name, const Source& source, int item,
          cte::report::ReportComponent& report) {
  if (Value v = s.read(source, item)) report.SetParam(name, *v);
}

}  // namespace

void RunStep(Step step, const Source& source, cte::report::ReportComponent& report) {
  for (const Block& block : step) {
    if (!block.count) {
      // Only uncounted blocks consult guard; a counted block ignores it.
      if (block.guard && !block.guard(source.InfCte())) continue;
      for (const Setting& s : block.settings) Make(s, s.name, source, 0, report);
      continue;
    }
    // The count is read once and capped by limit. For example, a list of 5 items with limit 3
    // makes items 0, 1 and 2, and a limit of 0 makes none.
    int n = std::min(block.count(source.InfCte()), block.limit);
    for (int i = 0; i < n; ++i)
      for (const Setting& s : block.settings) Make(s, s.name + std::to_string(i), source, i, report);
  }
}

void RunParameterSteps(const Source& source, cte::report::ReportComponent& report) {
  for (Step step : {HeaderStep(), PartiesStep(), ValuesStep(), NormStep(), ModalsStep(), ComplementStep()})
    RunStep(step, source, report);
}

}  // namespace dacte
