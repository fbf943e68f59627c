// How a value is drawn on one line (a tree item, a grid's cell): whole when
// a line shows it, else its start and a mark with its whole length, so Qt
// lays out a few hundred characters whatever the value's size. Only the
// drawn text is cut: whoever draws a value keeps it whole for reading back,
// copying and saving.
#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <string_view>

namespace cte::gui {

// The characters of a value a line shows.
inline constexpr qsizetype kLineCharacters = 200;

// The mark after a cut value: "… (10.485.760 caracteres)".
QString LengthMark(uint64_t characters);

// The value as a line draws it: its line breaks each drawn as "↵" (CR LF as
// one), and when it holds more than `most` characters (code points), its
// first ones, cut between letters, then LengthMark of the whole value.
QString CutForLine(QStringView value, qsizetype most = kLineCharacters);

// The same of a UTF-8 value, of which only the start is decoded.
QString CutUtf8ForLine(std::string_view utf8, qsizetype most = kLineCharacters);

// What CutForLine keeps of the value, without the mark: the value's first
// `most` characters at most, cut between letters, its line breaks drawn.
QString LineStart(QStringView value, qsizetype most = kLineCharacters);
QString Utf8LineStart(std::string_view utf8, qsizetype most = kLineCharacters);

// The value's characters (code points).
uint64_t CharacterCount(QStringView value);
uint64_t Utf8CharacterCount(std::string_view utf8);

}  // namespace cte::gui
