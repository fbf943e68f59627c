#include "platform/report/report_params.h"

namespace cte::report {

namespace {

// Parameter names are ASCII identifiers; bytes outside A-Z are kept as they
// are, so a name with other letters still compares exactly.
std::string Fold(std::string_view name) {
  std::string folded(name);
  for (char& c : folded)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return folded;
}

}  // namespace

void ReportParams::Set(std::string_view name, std::string_view value) {
  std::string key = Fold(name);
  if (value.empty()) {
    values_.erase(key);
    return;
  }
  Entry& e = values_[std::move(key)];
  e.name = std::string(name);
  e.value = std::string(value);
}

const std::string& ReportParams::Get(std::string_view name) const {
  static const std::string empty;
  auto it = values_.find(Fold(name));
  return it == values_.end() ? empty : it->second.value;
}

bool ReportParams::Has(std::string_view name) const { return values_.count(Fold(name)) != 0; }

std::map<std::string, std::string> ReportParams::Snapshot() const {
  std::map<std::string, std::string> out;
  for (const auto& [key, e] : values_) out.emplace(e.name, e.value);
  return out;
}

}  // namespace cte::report
