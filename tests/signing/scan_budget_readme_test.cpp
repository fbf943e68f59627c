// The README's table of the bounds a document is read within says what the
// budget holds: each row names its field, and its number is the field's.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "signing/load_for_signing.h"

namespace {

struct Row {
  std::string field;
  std::string number;  // as written: "200,000", "1 MiB"
};

std::string Trimmed(std::string s) {
  const size_t from = s.find_first_not_of(' ');
  if (from == std::string::npos) return "";
  return s.substr(from, s.find_last_not_of(' ') - from + 1);
}

// The rows of the table that follows the header naming the budget's fields:
// the number in its second cell, the field (`name`) in its third.
std::vector<Row> TableRows(std::istream& readme) {
  std::vector<Row> rows;
  bool inTable = false;
  for (std::string line; std::getline(readme, line);) {
    line = Trimmed(line);
    if (!inTable) {
      inTable = line.starts_with("| Bound |") && line.find("`ScanBudget`") != std::string::npos;
      continue;
    }
    if (!line.starts_with("|")) break;
    std::vector<std::string> cells;
    std::stringstream cellsOf(line.substr(1));
    for (std::string cell; std::getline(cellsOf, cell, '|');) cells.push_back(Trimmed(cell));
    if (cells.size() < 3 || cells[1].starts_with("-")) continue;  // the line under the header
    std::string field = cells[2];
    if (field.size() > 2 && field.front() == '`' && field.back() == '`') field = field.substr(1, field.size() - 2);
    rows.push_back({field, cells[1]});
  }
  return rows;
}

// A number as the README writes it: digits grouped by commas, or a count of
// MiB. -1 for anything else.
int64_t NumberOf(std::string text) {
  int64_t unit = 1;
  if (text.ends_with(" MiB")) text.resize(text.size() - 4), unit = int64_t{1} << 20;
  int64_t n = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ',' && i > 0 && (text.size() - i) % 4 == 0) continue;
    if (text[i] < '0' || text[i] > '9') return -1;
    n = n * 10 + (text[i] - '0');
  }
  return text.empty() ? -1 : n * unit;
}

TEST(ScanBudgetInTheReadme, EachRowOfTheTableIsTheBudgetsField) {
  constexpr polvenir::ScanBudget b = polvenir::kScanBudget;
  // A bound added to the budget and to the README's table is a line here.
#define FIELD(name) {#name, static_cast<int64_t>(b.name)}
  const std::map<std::string, int64_t> fields = {
      FIELD(attributesPerElement),
      FIELD(namespaceDeclarations),
      FIELD(elementsAndAttributes),
      FIELD(nodes),
      FIELD(distinctStrings),
      FIELD(documentTypeBytes),
      FIELD(documentTypeDeclarations),
      FIELD(enumerationValues),
      FIELD(contentModelTokens),
      FIELD(contentModelDepth),
      FIELD(declaredAttributeLookups),
      FIELD(namespacesInScope),
      FIELD(depth),
      FIELD(nameBytes),
      FIELD(valueBytes),
      FIELD(idValues),
      FIELD(lookAheadBytes),
      FIELD(dictionaryBytes),
  };
#undef FIELD
  std::ifstream readme(README_MD);
  ASSERT_TRUE(readme) << README_MD;
  std::map<std::string, int> seen;
  for (const Row& row : TableRows(readme)) {
    ++seen[row.field];
    const auto field = fields.find(row.field);
    if (field == fields.end()) {
      ADD_FAILURE() << "the README's row of `" << row.field << "` names no field of the budget";
      continue;
    }
    EXPECT_EQ(NumberOf(row.number), field->second) << "the README gives `" << row.field << "` as " << row.number;
  }
  for (const auto& [name, value] : fields)
    EXPECT_EQ(seen[name], 1) << "rows of `" << name << "` (" << value << ") in the README's table";
}

}  // namespace
