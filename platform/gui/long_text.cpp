#include "platform/gui/long_text.h"

#include <QTextBoundaryFinder>
#include <algorithm>

#include "common/text/quoted_text.h"

namespace cte::gui {

namespace {

bool IsLineBreak(QChar c) {
  switch (c.unicode()) {
    case u'\n': case u'\r': case u'\v': case u'\f': case 0x85: case 0x2028: case 0x2029: return true;
    default: return false;
  }
}

// The units of `s` that hold its first `most` characters.
qsizetype UnitsOf(QStringView s, qsizetype most) {
  qsizetype at = 0;
  for (qsizetype n = 0; n < most && at < s.size(); ++n)
    at += (s[at].isHighSurrogate() && at + 1 < s.size() && s[at + 1].isLowSurrogate()) ? 2 : 1;
  return at;
}

// The kept start of a value, with its line breaks drawn.
QString Drawn(QStringView kept) {
  QString out;
  out.reserve(kept.size());
  for (qsizetype i = 0; i < kept.size(); ++i) {
    if (!IsLineBreak(kept[i])) {
      out += kept[i];
      continue;
    }
    out += QChar(0x21B5);
    if (kept[i] == u'\r' && i + 1 < kept.size() && kept[i + 1] == u'\n') ++i;
  }
  return out;
}

// What a line keeps of a value whose first characters `start` holds (at
// least most + 1 of them when it is longer), `characters` in all.
QString Kept(QStringView start, uint64_t characters, qsizetype most) {
  most = std::max<qsizetype>(most, 0);
  if (characters <= static_cast<uint64_t>(most)) return Drawn(start);
  qsizetype keep = UnitsOf(start, most);
  // A letter is not parted from the accents that follow it: a few units
  // past the cut are enough to find where the letter began.
  const QString window = start.left(keep + 32).toString();
  QTextBoundaryFinder letters(QTextBoundaryFinder::Grapheme, window);
  letters.setPosition(keep);
  if (!letters.isAtBoundary()) {
    const qsizetype before = letters.toPreviousBoundary();
    if (before > 0) keep = before;
  }
  return Drawn(start.left(keep));
}

QString Cut(QStringView start, uint64_t characters, qsizetype most) {
  QString kept = Kept(start, characters, most);
  if (characters > static_cast<uint64_t>(std::max<qsizetype>(most, 0))) kept += LengthMark(characters);
  return kept;
}

// The decoded start of a UTF-8 value, enough for a line of `most`
// characters and the few after them that the cut looks at, and the value's
// characters.
struct Utf8Start {
  QString decoded;
  uint64_t characters;
};
Utf8Start StartOf(std::string_view utf8, qsizetype most) {
  // A character is at most four bytes.
  const size_t startBytes = static_cast<size_t>(std::max<qsizetype>(most, 0) + 40) * 4;
  const std::string_view start = cte::CutAtCharacter(utf8, startBytes);
  QString decoded = QString::fromUtf8(start.data(), static_cast<qsizetype>(start.size()));
  const uint64_t characters = start.size() == utf8.size() ? CharacterCount(decoded) : Utf8CharacterCount(utf8);
  return {std::move(decoded), characters};
}

}  // namespace

uint64_t CharacterCount(QStringView value) {
  uint64_t n = 0;
  for (qsizetype i = 0; i < value.size(); ++i)
    n += !(value[i].isLowSurrogate() && i > 0 && value[i - 1].isHighSurrogate());
  return n;
}

uint64_t Utf8CharacterCount(std::string_view utf8) {
  return static_cast<uint64_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

QString LengthMark(uint64_t characters) {
  return QStringLiteral("… (%1 %2)").arg(QString::fromStdString(cte::Thousands(characters)),
                                         characters == 1 ? QStringLiteral("caractere") : QStringLiteral("caracteres"));
}

QString CutForLine(QStringView value, qsizetype most) { return Cut(value, CharacterCount(value), most); }

QString CutUtf8ForLine(std::string_view utf8, qsizetype most) {
  const Utf8Start start = StartOf(utf8, most);
  return Cut(start.decoded, start.characters, most);
}

QString LineStart(QStringView value, qsizetype most) { return Kept(value, CharacterCount(value), most); }

QString Utf8LineStart(std::string_view utf8, qsizetype most) {
  const Utf8Start start = StartOf(utf8, most);
  return Kept(start.decoded, start.characters, most);
}

}  // namespace cte::gui
