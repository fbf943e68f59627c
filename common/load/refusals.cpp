#include "common/load/refusals.h"

#include <algorithm>
#include <climits>

#include "common/files/document_size.h"
#include "common/text/no_row_twice.h"
#include "common/text/utf8.h"

namespace cte::load {

namespace {

constexpr cte::RefusalRow kRows[] = {
#define REFUSAL(name, wrong, todo) {wrong, todo},
#include "common/load/refusals.def"
};

// The words that differ by reader, for the rows' reader keys.
struct ReaderWords {
  const char* key;
  const char* reading;
  const char* signing;
};
constexpr ReaderWords kReaderWords[] = {
#define READER_WORDS(key, reading, signing) {key, reading, signing},
#include "common/load/refusals.def"
};

// No text stands in two rows: what went wrong in each row, and each
// reader's words (a row's way out is one of a few shared by many rows).
constexpr std::string_view kWrongTexts[] = {
#define REFUSAL(name, wrong, todo) wrong,
#include "common/load/refusals.def"
};
static_assert(cte::NoRowTwice(kWrongTexts), "what went wrong stands in two rows of refusals.def");
constexpr std::string_view kReaderTexts[] = {
#define READER_WORDS(key, reading, signing) key, reading, signing,
#include "common/load/refusals.def"
};
static_assert(cte::NoRowTwice(kReaderTexts), "a reader's words stand in two rows of refusals.def");

// The row's text with its reader keys in the reader's words; the caller's
// keys stay, to be filled after (so no piece of a document is read for keys).
std::string ForPurpose(std::string text, Purpose purpose) {
  for (const ReaderWords& w : kReaderWords) {
    const std::string_view key = w.key, words = purpose == Purpose::kSigning ? w.signing : w.reading;
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + words.size()))
      text.replace(at, key.size(), words);
  }
  return text;
}

// The first `maxChars` characters of the text, as UTF-8: a byte that is not
// part of a UTF-8 character is taken as a Latin-1 character, so the line
// shows in a box as it is.
std::string FirstCharsAsUtf8(std::string_view s, size_t maxChars) {
  std::string out;
  size_t chars = 0;
  for (size_t i = 0; i < s.size() && chars < maxChars; ++chars) {
    if (const size_t n = cte::Utf8CharLength(s, i, cte::Utf8Rule::kStrict)) {
      out.append(s.substr(i, n));
      i += n;
    } else {
      cte::AppendUtf8(out, static_cast<unsigned char>(s[i++]));
    }
  }
  return out;
}

}  // namespace

RefusalValue Counted(std::string_view key, uint64_t n) { return {key, cte::Thousands(n)}; }

std::string RefusalText(const Refused& refused, Purpose purpose) {
  const cte::RefusalRow& row = kRows[static_cast<size_t>(refused.code)];
  std::vector<RefusalValue> values = refused.values;
  values.push_back(Words("tamanho", cte::SizeText(cte::kDocumentSizeLimit)));
  return cte::FilledText(ForPurpose(row.wrong, purpose), values) + ' ' +
         cte::FilledText(ForPurpose(row.todo, purpose), values);
}

std::string LoadErrorText(const Refused& refused, Purpose purpose) {
  std::string text = RefusalText(refused, purpose);
  if (refused.line == 0) return text;
  text += "\nLine: ";
  text += std::to_string(std::min<uint64_t>(refused.line, INT_MAX));
  text += '\n';
  text += refused.sourceLine;
  return text;
}

Refused AtLine(Refused refused, std::string_view text, uint64_t line) {
  refused.line = line;
  refused.sourceLine.clear();
  if (line == 0) return refused;
  size_t start = 0;
  for (uint64_t l = 1; l < line; ++l) {
    const size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) return refused;
    start = nl + 1;
  }
  const size_t end = text.find_first_of("\r\n", start);
  refused.sourceLine =
      FirstCharsAsUtf8(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start), 40);
  return refused;
}

}  // namespace cte::load
