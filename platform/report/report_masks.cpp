/*
 * Turns raw field values into their printed form for each mask, and maps the names of masks in a
 * project to the Mask values. A value that lacks the shape a mask expects falls through to the end
 * of ApplyMask and comes back unchanged.
 */
#include "platform/report/report_masks.h"

#include <QString>
#include <algorithm>
#include <cctype>

namespace cte::report {

namespace {

bool AllDigits(std::string_view s) {
  // An empty string is not all digits, so an empty value never matches a digit mask.
  return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

// Lays digits into a pattern where '9' takes the next digit.
std::string Pattern(std::string_view digits, std::string_view pattern) {
  std::string out;
  size_t d = 0;
  // The caller must first check that the digit count equals the count of '9's in the pattern. Each
  // mask below tests the length before calling this.
  for (char p : pattern) out += p == '9' ? digits[d++] : p;
  return out;
}

std::string GroupsOfFour(std::string_view digits) {
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // For example, "123456789" becomes "1234 5678 9". A blank comes before every fourth digit
    // except the first.
    if (i && i % 4 == 0) out += ' ';
    out += digits[i];
  }
  return out;
}

// "1234567.891" with minDecimals 2: "1.234.567,891". nullopt when the text
// is not a plain decimal number.
std::optional<std::string> DecimalComma(std::string_view v, size_t minDecimals) {
  std::string_view sign;
  if (!v.empty() && v[0] == '-') {
    sign = "-";
    v.remove_prefix(1);
  }
  size_t dot = v.find('.');
  std::string_view whole = v.substr(0, dot);
  std::string_view frac = dot == std::string_view::npos ? std::string_view() : v.substr(dot + 1);
  // Both ".5" and "5." fail here, because an empty whole or fraction is not all digits. The value
  // is then shown unchanged.
  if (!AllDigits(whole) || (dot != std::string_view::npos && !AllDigits(frac))) return std::nullopt;
  std::string out(sign);
  for (size_t i = 0; i < whole.size(); ++i) {
    // A dot goes where the count of digits left is a multiple of three. For "1234567", the dots
    // fall before index 1 and index 4, giving "1.234.567".
    if (i && (whole.size() - i) % 3 == 0) out += '.';
    out += whole[i];
  }
  std::string decimals(frac);
  // Decimals are only padded, never cut. Money turns "-5" into "-5,00", and Number leaves "5" as
  // "5".
  if (decimals.size() < minDecimals) decimals.append(minDecimals - decimals.size(), '0');
  if (!decimals.empty()) out += ',' + decimals;
  return out;
}

// yyyy-mm-dd with an optional Thh:mm[:ss] and anything after it (a zone).
std::string DateOf(std::string_view v, bool withTime) {
  auto digitsAt = [&](size_t pos, size_t n) { return v.size() >= pos + n && AllDigits(v.substr(pos, n)); };
  // A value longer than ten characters must have 'T' or a blank after the date. Otherwise, like
  // any other shape, it is returned as given.
  if (!(digitsAt(0, 4) && v.size() >= 10 && v[4] == '-' && digitsAt(5, 2) && v[7] == '-' && digitsAt(8, 2)) ||
      (v.size() > 10 && v[10] != 'T' && v[10] != ' '))
    return std::string(v);
  std::string out = std::string(v.substr(8, 2)) + "/" + std::string(v.substr(5, 2)) + "/" + std::string(v.substr(0, 4));
  // Without a full hh:mm at positions 11 to 15, only the date is shown, even for DateTime.
  if (!withTime || v.size() < 16 || !digitsAt(11, 2) || v[13] != ':' || !digitsAt(14, 2)) return out;
  out += " " + std::string(v.substr(11, 5));
  // Seconds are kept when ":ss" follows, otherwise ":00" is added. Anything after them, such as a
  // zone, is dropped.
  out += v.size() >= 19 && v[16] == ':' && digitsAt(17, 2) ? std::string(v.substr(16, 3)) : ":00";
  return out;
}

}  // namespace

std::optional<Mask> MaskByName(std::string_view name) {
  static constexpr std::pair<std::string_view, Mask> kNames[] = {
      {"", Mask::None},         {"none", Mask::None},       {"cnpj", Mask::Cnpj},     {"cpf", Mask::Cpf},
      {"cnpjcpf", Mask::CnpjCpf}, {"cep", Mask::Cep},       {"key", Mask::Key},       {"date", Mask::Date},
      {"datetime", Mask::DateTime}, {"money", Mask::Money}, {"number", Mask::Number}, {"fone", Mask::Fone},
      {"upper", Mask::Upper},
  };
  for (const auto& [n, m] : kNames)
    if (n == name) return m;
  return std::nullopt;
}

std::string ApplyMask(Mask mask, std::string_view v) {
  switch (mask) {
    case Mask::None: break;
    case Mask::Cnpj:
      if (v.size() == 14 && AllDigits(v)) return Pattern(v, "99.999.999/9999-99");
      break;
    case Mask::Cpf:
      if (v.size() == 11 && AllDigits(v)) return Pattern(v, "999.999.999-99");
      break;
    case Mask::CnpjCpf:
      // Any length other than 11 goes to Cnpj, which leaves the value unchanged unless it is
      // exactly 14 digits.
      return ApplyMask(v.size() == 11 ? Mask::Cpf : Mask::Cnpj, v);
    case Mask::Cep:
      if (v.size() == 8 && AllDigits(v)) return Pattern(v, "99999-999");
      break;
    case Mask::Key:
      if (AllDigits(v)) return GroupsOfFour(v);
      break;
    case Mask::Date: return DateOf(v, false);
    case Mask::DateTime: return DateOf(v, true);
    case Mask::Money:
      if (auto s = DecimalComma(v, 2)) return *s;
      break;
    case Mask::Number:
      if (auto s = DecimalComma(v, 0)) return *s;
      break;
    case Mask::Fone:
      if (v.size() == 10 && AllDigits(v)) return Pattern(v, "(99) 9999-9999");
      if (v.size() == 11 && AllDigits(v)) return Pattern(v, "(99) 99999-9999");
      break;
    case Mask::Upper:
      // Qt's case mapping is used here so that accented letters in the UTF-8 text are raised too,
      // and not only ASCII.
      return QString::fromUtf8(v.data(), static_cast<qsizetype>(v.size())).toUpper().toStdString();
  }
  return std::string(v);
}

}  // namespace cte::report
