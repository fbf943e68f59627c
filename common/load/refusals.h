// The refusals of a document read from outside, made from the one table of
// them (refusals.def, which says what each one means), and the text a clerk
// reads for each.
#pragma once

#include <initializer_list>
#include <string>

#include "common/text/quoted_text.h"

namespace cte::load {

enum class Refusal {
#define REFUSAL(name, wrong, todo) name,
#include "common/load/refusals.def"
#undef REFUSAL
};

// What the document is loaded for, and so who reads its refusal: the
// signing, or any other reader (the DACTE, a program's open, the XML
// view...), to whom signing is nothing. The rows' reader keys are filled in
// its words.
enum class Purpose { kReading, kSigning };

// What a refusal's text puts in place of "{key}": a piece of the document
// quoted cut (Quoted), or our own words and counts (Words).
using RefusalValue = cte::TextValue;
using cte::Quoted;
using cte::Words;

// What went wrong, a blank and what to do, in the purpose's words, each
// {key} of the table replaced by the value of that key; a key without a
// value stays as written.
std::string RefusalText(Refusal refusal, Purpose purpose, std::initializer_list<RefusalValue> values = {});
// What went wrong alone, its keys replaced: the clause of a refusal that
// another text frames (the scan's, after "O arquivo não é um XML bem
// formado: ").
std::string RefusalWords(Refusal refusal, std::initializer_list<RefusalValue> values = {});

}  // namespace cte::load
