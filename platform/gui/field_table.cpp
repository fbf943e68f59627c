/*
 * Splits group paths into steps and, over a whole field table, works out which repeated-element
 * items each row is the first to reach. A walk can then append item 0 of those elements before it
 * writes that row.
 */
#include "platform/gui/field_table.h"

#include <set>

namespace cte::gui {

// An empty group gives no steps. A trailing slash adds no empty step: "a/" gives just "a".
std::vector<std::string> GroupSteps(std::string_view group) {
  std::vector<std::string> steps;
  while (!group.empty()) {
    size_t slash = group.find('/');
    steps.emplace_back(group.substr(0, slash));
    if (slash == std::string_view::npos) break;
    group.remove_prefix(slash + 1);
  }
  return steps;
}

bool StepIsItem(std::string_view step) { return step.ends_with("[0]"); }

std::string_view StepElement(std::string_view step) {
  return StepIsItem(step) ? step.substr(0, step.size() - 3) : step;
}

std::vector<std::vector<std::string>> ItemsOpenedBefore(std::span<const FieldRow> table) {
  std::vector<std::vector<std::string>> opened(table.size());
  std::set<std::string> reached;
  for (size_t i = 0; i < table.size(); ++i) {
    std::string path;
    for (const std::string& step : GroupSteps(table[i].block->group)) {
      if (!path.empty()) path += '/';
      path += step;
      // The set is keyed on the full prefix, so "a/x[0]" and "b/x[0]" count as different items.
      // insert(...).second is false for a path an earlier row already reached, so each item is
      // listed only once, at its first row.
      if (StepIsItem(step) && reached.insert(path).second) opened[i].push_back(path);
    }
  }
  return opened;
}

}  // namespace cte::gui
