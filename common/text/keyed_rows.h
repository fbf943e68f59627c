// KeyedRows: the few operations that field cleaning and the form field tables
// need of a value-list editor (rows of a key and a value). The program kit
// implements it on its Qt editor; MemoryRows is a plain in-memory one for
// code and tests that run without windows. Texts are UTF-8.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cte {

class KeyedRows {
 public:
  virtual ~KeyedRows() = default;

  // The number of rows, the title row included: data rows are 1 to
  // RowCount() - 1, as the editor counts them.
  virtual int RowCount() const = 0;
  // The key of data row `row` (1 to RowCount() - 1); "" outside that range.
  virtual std::string Key(int row) const = 0;
  // The value of the first row whose key matches without regard to letter
  // case; "" when no row matches.
  virtual std::string Value(std::string_view key) const = 0;
  // Writes the value of the first row whose key matches without regard to
  // letter case; appends a row with that key at the end when none does.
  virtual void SetValue(std::string_view key, std::string_view value) = 0;
};

// Rows kept in a vector, in order; keys match without regard to the case of
// ASCII and Latin-1 letters.
class MemoryRows : public KeyedRows {
 public:
  using Row = std::pair<std::string, std::string>;  // key, value
  MemoryRows() = default;
  MemoryRows(std::initializer_list<Row> rows) : rows_(rows) {}
  explicit MemoryRows(std::vector<Row> rows) : rows_(std::move(rows)) {}

  int RowCount() const override { return static_cast<int>(rows_.size()) + 1; }
  std::string Key(int row) const override;
  std::string Value(std::string_view key) const override;
  void SetValue(std::string_view key, std::string_view value) override;

  const std::vector<Row>& Rows() const { return rows_; }

 private:
  std::vector<Row> rows_;
};

// Whether two UTF-8 texts are equal without regard to the case of ASCII and
// Latin-1 letters ("DHEMI" and "dhEmi", "ÇÃO" and "ção").
bool SameText(std::string_view a, std::string_view b);

}  // namespace cte
