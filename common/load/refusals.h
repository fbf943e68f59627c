// Why a document read from outside is refused: a row of the one table of
// the load's refusals (refusals.def, which says what each one means) and
// the values of its keys, made into the text a clerk reads only where it is
// told, in the words of whoever reads it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/text/quoted_text.h"

namespace cte::load {

enum class Refusal {
#define REFUSAL(name, wrong, todo) name,
#include "common/load/refusals.def"
};

// What the document is loaded for, and so who reads its refusal: the
// signing, or any other reader (the DACTE, a program's open, the XML
// view...), to whom signing is nothing. The rows' reader keys are filled in
// its words.
enum class Purpose { kReading, kSigning };

// What a refusal's text puts in place of "{key}": a piece of the document
// quoted cut (Quoted), our own words (Words) or a count (Counted).
using RefusalValue = cte::TextValue;
using cte::Quoted;
using cte::Words;
RefusalValue Counted(std::string_view key, uint64_t n);

// A refusal: its row, the values of the row's keys, and the line (counted
// from 1) it points at with the first characters of that line's text, or
// line 0 for a refusal of the whole document (a bound, a declaration, the
// bytes' encoding, a file that cannot be read).
struct Refused {
  Refused() = default;
  Refused(Refusal refusal, std::vector<RefusalValue> keyValues = {}, uint64_t atLine = 0)
      : code(refusal), values(std::move(keyValues)), line(atLine) {}

  Refusal code = Refusal::kNotWellFormed;
  std::vector<RefusalValue> values;
  uint64_t line = 0;
  std::string sourceLine;
};

// What went wrong, a blank and what to do, in the purpose's words, each
// {key} replaced by the value of that key; a key without a value stays as
// written. {tamanho} is the largest document read unless a value says
// otherwise.
std::string RefusalText(const Refused& refused, Purpose purpose);

// The load-error format the node layer throws, the DACTE prints and the
// programs show: the text; where it points at a line, a line break, "Line",
// ": ", the line number, a line break and the first 40 characters of the
// line.
std::string LoadErrorText(const Refused& refused, Purpose purpose);

// The refusal pointed at line `line` (counted from 1) of the text, its
// first characters kept for the load-error format.
Refused AtLine(Refused refused, std::string_view text, uint64_t line);

}  // namespace cte::load
