// The signing's refusals, made from the one table of them (refusals.def,
// which says what each one means), and the text a clerk reads for each.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace polvenir {

enum class Refusal {
#define REFUSAL(name, wrong, todo) name,
#include "signing/refusals.def"
#undef REFUSAL
};

// What a refusal's text puts in place of "{key}".
struct RefusalValue {
  std::string_view key;
  std::string text;
};

// A piece of the document (a name, an Id, a value): quoted cut where it is
// long (cte::Shortened), whatever its size.
RefusalValue Quoted(std::string_view key, std::string_view piece);
// Our own words or a count: put in whole.
RefusalValue Words(std::string_view key, std::string words);

// What went wrong, a blank and what to do, each {key} of the table replaced
// by the value of that key; a key without a value stays as written.
std::string RefusalText(Refusal refusal, std::initializer_list<RefusalValue> values = {});
// What went wrong alone, its keys replaced: the clause of a refusal that
// another text frames (the scan's, after "O arquivo não é um XML bem
// formado: ").
std::string RefusalWords(Refusal refusal, std::initializer_list<RefusalValue> values = {});

}  // namespace polvenir
