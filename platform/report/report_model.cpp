/*
 * Evaluates the parsed model against parameter values. A condition is an OR over alternatives,
 * each an AND of terms. Reports are looked up by name with ASCII case ignored. Texts are built
 * from literals and masked parameter values.
 */
#include "platform/report/report_model.h"

namespace cte::report {

namespace {

bool TermHolds(const Term& t, const ReportParams& params) {
  const std::string& v = params.Get(t.name);
  switch (t.op) {
    case Term::Op::Set: return !v.empty();
    case Term::Op::Empty: return v.empty();
    case Term::Op::Equals: return v == t.value;
    case Term::Op::Differs: return v != t.value;
  }
  return false;
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Only ASCII letters are folded, so accented letters must match byte for byte.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

bool Condition::Holds(const ReportParams& params) const {
  if (anyOf.empty()) return true;
  for (const auto& all : anyOf) {
    bool ok = true;
    // Once a term fails, the && stops the remaining terms of that alternative from being tested.
    for (const auto& t : all) ok = ok && TermHolds(t, params);
    if (ok) return true;
  }
  return false;
}

const Report* Project::Find(std::string_view name) const {
  for (const auto& r : reports)
    if (SameNameIgnoringCase(r.name, name)) return &r;
  return nullptr;
}

std::string ExpandText(const std::vector<TextPiece>& pieces, const ReportParams& params) {
  std::string out;
  // A piece that names a parameter uses only that parameter's masked value and ignores its
  // literal.
  for (const auto& p : pieces) out += p.param.empty() ? p.literal : ApplyMask(p.mask, params.Get(p.param));
  return out;
}

}  // namespace cte::report
