// The named text values a report receives before it runs. The list keeps the
// rules hosts of the report engine rely on: names are compared without
// regard to letter case, setting a name again replaces its value, setting a
// name to the empty text removes it, and a name that is not present reads as
// the empty text. Values are UTF-8.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace cte::report {

class ReportParams {
 public:
  // Stores value under name (replacing any value of the same name in any
  // letter case); an empty value removes the name.
  void Set(std::string_view name, std::string_view value);
  // The value, or "" when the name is not present.
  const std::string& Get(std::string_view name) const;
  bool Has(std::string_view name) const;
  size_t Size() const { return values_.size(); }
  void Clear() { values_.clear(); }

  // Every present name, spelled as it was last set, with its value; in
  // order of the case-folded names.
  std::map<std::string, std::string> Snapshot() const;

 private:
  struct Entry {
    std::string name;  // the spelling of the last setting
    std::string value;
  };
  std::map<std::string, Entry, std::less<>> values_;  // keyed by the folded name
};

}  // namespace cte::report
