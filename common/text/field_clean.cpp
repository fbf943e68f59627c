#include "common/text/field_clean.h"

#include <array>

#include "common/text/allowed_chars.h"

namespace cte {

namespace {

// Accented letters and their plain letters, paired by position.
constexpr std::u32string_view kAccented = U"áéíóúàèìòùâêîôûäëïöüãõñçÁÉÍÓÚÀÈÌÒÙÂÊÎÔÛÄËÏÖÜÃÕÑÇ";
constexpr std::u32string_view kPlain = U"aeiouaeiouaeiouaeiouaoncAEIOUAEIOUAEIOUAEIOUAONC";
static_assert(kAccented.size() == 48 && kPlain.size() == 48);

// The characters a text field keeps (ASCII letters are matched upper-cased).
constexpr std::string_view kTextSet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
    "àâêôûãõáéíóúçü"
    "ÀÂÊÔÛÃÕÁÉÍÓÚÇÜ"
    " "
    "0123456789"
    ".;,<>?/[]{}*&^%$#@!_+-="
    "\"`~\\";
constexpr std::string_view kNumberSet = "0123456789.";

// The plain letter of each code point U+00C0..U+00FF, or 0 when it stays.
constexpr std::array<char, 64> MakePlainTable() {
  std::array<char, 64> table{};
  for (size_t j = 0; j < kAccented.size(); ++j) table[kAccented[j] - 0xC0] = static_cast<char>(kPlain[j]);
  return table;
}
constexpr std::array<char, 64> kPlainOf = MakePlainTable();

size_t CharCount(std::string_view s) {
  size_t count = 0;
  for (size_t i = 0; i < s.size(); i += CharLength(s, i)) ++count;
  return count;
}

std::string_view FirstChars(std::string_view s, size_t count) {
  size_t i = 0;
  for (; i < s.size() && count > 0; --count) i += CharLength(s, i);
  return s.substr(0, i);
}

std::string_view Trim(std::string_view s) {
  auto low = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  while (!s.empty() && low(s.front())) s.remove_prefix(1);
  while (!s.empty() && low(s.back())) s.remove_suffix(1);
  return s;
}

// KeepAllowedChars over the whole text. That filter stops after 255 kept
// characters, which would silently cut long fields (observations,
// justifications); handing it pieces of at most 255 bytes, split between
// characters, keeps every allowed character of the text.
std::string KeepAll(std::string_view s, std::string_view allowed) {
  constexpr size_t kPiece = 255;
  std::string out;
  while (!s.empty()) {
    size_t end = 0;
    while (end < s.size() && end + CharLength(s, end) <= kPiece) end += CharLength(s, end);
    if (end == 0) end = CharLength(s, 0);
    out += KeepAllowedChars(s.substr(0, end), allowed);
    s.remove_prefix(end);
  }
  return out;
}

// A number as people type it here: with a comma, the (last) comma is the
// decimal separator and the full stops and commas before it group the
// thousands, so "4.800,00" reads "4800.00" and "1,50" reads "1.50". Without a
// comma the text is left as it is.
std::string WithDecimalPoint(std::string_view s) {
  size_t comma = s.rfind(',');
  if (comma == std::string_view::npos) return std::string(s);
  std::string out;
  for (char c : s.substr(0, comma))
    if (c != '.' && c != ',') out += c;
  out += '.';
  out.append(s.substr(comma + 1));
  return out;
}

}  // namespace

std::string StripAccents(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    size_t n = CharLength(s, i);
    auto b0 = static_cast<unsigned char>(s[i]);
    if (n == 2 && (b0 == 0xC3)) {  // U+00C0..U+00FF
      char plain = kPlainOf[static_cast<unsigned char>(s[i + 1]) & 0x3F];
      if (plain != 0) {
        out += plain;
        i += n;
        continue;
      }
    }
    out.append(s.substr(i, n));
    i += n;
  }
  return out;
}

std::string ZeroPadLeft(std::string_view s, uint8_t width) {
  if (width == 0) return {};
  size_t chars = CharCount(s);
  std::string out(chars < width ? width - chars : 0, '0');
  out.append(s);
  return out;
}

bool CleanField(KeyedRows& editor, std::string_view key, char fieldType, int32_t maxLen) {
  // Each step reads the row again and writes its result back. The filter
  // runs before the cut, so characters it drops (the blanks of an access key
  // pasted in groups of four) take no room from the value; the last trim
  // removes blanks that the filter or the cut left at either end.
  editor.SetValue(key, Trim(editor.Value(key)));
  switch (fieldType) {
    case 'C':
    case 'c':
      editor.SetValue(key, KeepAll(editor.Value(key), kTextSet));
      editor.SetValue(key, StripAccents(editor.Value(key)));
      break;
    case 'N':
    case 'n':
    case 'D':
    case 'd':
      editor.SetValue(key, KeepAll(WithDecimalPoint(editor.Value(key)), kNumberSet));
      break;
    default:
      break;
  }
  if (maxLen != -1) {
    std::string value = editor.Value(key);
    editor.SetValue(key, maxLen > 0 ? FirstChars(value, static_cast<size_t>(maxLen)) : std::string_view());
  }
  editor.SetValue(key, Trim(editor.Value(key)));
  return !editor.Value(key).empty();
}

}  // namespace cte
