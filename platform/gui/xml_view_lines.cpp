/*
 * Turns the node a libxml2 text reader is at into the strings the tree draws: a start tag, the
 * line of a node that is not an element, its value, or the content of an element built up piece by
 * piece. In Values::kCut every value goes through the line cutting of long_text, so a huge value
 * costs only its first characters and a count; in kWhole the text is kept in full. The walk feeds
 * OneLine one node at a time while it is inside an element, and reads it once when the element
 * ends.
 */
#include "platform/gui/xml_view_lines.h"

#include <QChar>
#include <string_view>

#include "platform/gui/long_text.h"

namespace cte::gui::xml_lines {

namespace {

std::string_view View(const xmlChar* s) {
  // A null from the reader, as for a node without a value, gives an empty view.
  return s ? std::string_view(reinterpret_cast<const char*>(s)) : std::string_view();
}
QString U(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

QString Escaped(const QString& s, bool attribute) {
  QString r = s.toHtmlEscaped();  // & < > " as entities
  // In text a double quote needs no entity, so it is turned back; attribute values keep &quot;
  // because they are drawn inside double quotes. Example: a<"b" in text becomes a&lt;"b".
  if (!attribute) r.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
  return r;
}

// A value as a line shows it: cut, or whole.
QString Shown(std::string_view utf8, Values values) {
  return values == Values::kCut ? CutUtf8ForLine(utf8) : U(utf8);
}

// The code point that starts at `at` and its length in bytes; a byte that
// starts none stands for itself.
char32_t CodePointAt(std::string_view s, size_t at, size_t* length) {
  const auto b = static_cast<unsigned char>(s[at]);
  // The leading byte gives the length: 0xxxxxxx gives 1, 110xxxxx gives 2, 1110xxxx gives 3,
  // 11110xxx gives 4, and any other byte gives 1.
  const size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
  // A sequence cut off by the end of the text is taken as a single byte.
  if (at + n > s.size()) {
    *length = 1;
    return b;
  }
  // Example: C3 A9 gives n=2, then C3 & 1F = 03, and 03<<6 | (A9 & 3F) = E9.
  char32_t c = n == 1 ? b : b & (0x7F >> n);
  for (size_t i = 1; i < n; ++i) c = c << 6 | (static_cast<unsigned char>(s[at + i]) & 0x3F);
  *length = n;
  return c;
}

// The text without the blanks at its ends, as QString::trimmed takes them,
// without decoding the rest of a long text.
std::string_view Trimmed(std::string_view s) {
  // Only the blanks at the two ends are decoded, so a long text costs no more than its blank
  // edges.
  size_t n = 0;
  while (!s.empty() && QChar::isSpace(CodePointAt(s, 0, &n))) s.remove_prefix(n);
  while (!s.empty()) {
    // Stepping back over 10xxxxxx continuation bytes finds where the last code point starts; for a
    // trailing E3 80 80 it moves back two bytes and tests U+3000.
    size_t start = s.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
    if (!QChar::isSpace(CodePointAt(s, start, &n))) break;
    s.remove_suffix(s.size() - start);
  }
  return s;
}

std::string_view ValueOf(xmlTextReaderPtr reader) { return View(xmlTextReaderConstValue(reader)); }
std::string_view NameOf(xmlTextReaderPtr reader) { return View(xmlTextReaderConstName(reader)); }

}  // namespace

QString QualifiedName(xmlTextReaderPtr reader) { return U(NameOf(reader)); }

QString OpenTag(xmlTextReaderPtr reader, Values values) {
  QString tag = u'<' + QualifiedName(reader);
  // Namespace declarations come first, as the element holds them.
  for (int more = xmlTextReaderMoveToFirstAttribute(reader); more == 1;
       more = xmlTextReaderMoveToNextAttribute(reader))
    tag += u' ' + U(NameOf(reader)) + QStringLiteral("=\"") + Escaped(Shown(ValueOf(reader), values), true) + u'"';
  // Moving through the attributes leaves the reader on the last one; going back to the element
  // lets the callers read the element's name afterwards.
  xmlTextReaderMoveToElement(reader);
  return tag;
}

bool Shown(int nodeType) {
  switch (nodeType) {
    case XML_READER_TYPE_ELEMENT: case XML_READER_TYPE_TEXT: case XML_READER_TYPE_CDATA:
    case XML_READER_TYPE_COMMENT: case XML_READER_TYPE_PROCESSING_INSTRUCTION:
    case XML_READER_TYPE_ENTITY_REFERENCE: return true;
    default: return false;
  }
}

// Blank nodes may stand in an element's one line; not being Shown, they join its content but never
// become items.
bool InOneLine(int nodeType) {
  switch (nodeType) {
    case XML_READER_TYPE_TEXT: case XML_READER_TYPE_WHITESPACE: case XML_READER_TYPE_SIGNIFICANT_WHITESPACE:
    case XML_READER_TYPE_CDATA: case XML_READER_TYPE_ENTITY_REFERENCE: return true;
    default: return false;
  }
}

QString NodeLine(xmlTextReaderPtr reader, Values values) {
  const std::string_view value = ValueOf(reader);
  switch (xmlTextReaderNodeType(reader)) {
    // The line trims the text, while NodeValue keeps it untrimmed.
    case XML_READER_TYPE_TEXT: return Escaped(Shown(Trimmed(value), values), false);
    // CDATA content is not escaped, since its markup is drawn around it.
    case XML_READER_TYPE_CDATA: return QStringLiteral("<![CDATA[%1]]>").arg(Shown(value, values));
    case XML_READER_TYPE_COMMENT: return QStringLiteral("<!--%1-->").arg(Shown(value, values));
    case XML_READER_TYPE_PROCESSING_INSTRUCTION:
      return QStringLiteral("<?%1 %2?>").arg(QualifiedName(reader), Shown(value, values));
    case XML_READER_TYPE_ENTITY_REFERENCE: return u'&' + QualifiedName(reader) + u';';
    default: return {};
  }
}

QString NodeValue(xmlTextReaderPtr reader) {
  // A reference's value is its written form, the same as its line.
  if (xmlTextReaderNodeType(reader) == XML_READER_TYPE_ENTITY_REFERENCE) return u'&' + QualifiedName(reader) + u';';
  return U(ValueOf(reader));
}

void OneLine::Add(xmlTextReaderPtr reader) {
  const int type = xmlTextReaderNodeType(reader);
  const bool reference = type == XML_READER_TYPE_ENTITY_REFERENCE;
  // A reference has no text of its own in the reader, so its written form is built and kept in
  // reference_text while piece views it.
  const std::string reference_text = reference ? "&" + std::string(NameOf(reader)) + ";" : std::string();
  const std::string_view piece = reference ? std::string_view(reference_text) : ValueOf(reader);
  // In kWhole nothing is counted and characters_ stays 0, so Empty depends on drawn_ alone.
  if (values_ == Values::kWhole) {
    const QString whole = U(piece);
    value_ += whole;
    drawn_ += type == XML_READER_TYPE_CDATA ? QStringLiteral("<![CDATA[%1]]>").arg(whole)
              : reference                   ? whole
                                            : Escaped(whole, false);
    return;
  }
  // The content's characters past what a line shows are only counted.
  const uint64_t characters = Utf8CharacterCount(piece);
  // Only the room left of a line is drawn: with 10 characters already drawn, a piece keeps its
  // first kLineCharacters - 10, and every character still adds to the count.
  if (characters_ < static_cast<uint64_t>(kLineCharacters)) {
    const auto room = static_cast<qsizetype>(kLineCharacters - characters_);
    const QString kept = Utf8LineStart(piece, room);
    // A cut CDATA section is left without "]]>", since the length mark follows it.
    if (type == XML_READER_TYPE_CDATA)
      drawn_ += QStringLiteral("<![CDATA[") + kept + (characters <= static_cast<uint64_t>(room) ? "]]>" : "");
    else
      drawn_ += reference ? kept : Escaped(kept, false);
  }
  // Escaping happens after the cut, so the room counts content characters, not entity text.
  characters_ += characters;
}

QString OneLine::Drawn() const {
  // The mark is added only when the whole content is longer than a line, and it carries the
  // content's full count, not the count of what is drawn.
  if (values_ == Values::kCut && characters_ > static_cast<uint64_t>(kLineCharacters))
    return drawn_ + LengthMark(characters_);
  return drawn_;
}

}  // namespace cte::gui::xml_lines
