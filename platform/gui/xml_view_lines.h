// The lines of the XML view, made from the node a streaming reader is at
// (common/load/document_stream.h): each as the view draws it, every value
// cut to what a line shows (platform/gui/long_text.h), or whole, for a
// clerk who reads the line or its value whole.
#pragma once

#include <libxml/xmlreader.h>

#include <QString>
#include <cstdint>

namespace cte::gui::xml_lines {

enum class Values { kCut, kWhole };

// The qualified name of the element the reader is at.
QString QualifiedName(xmlTextReaderPtr reader);

// The start tag of the element the reader is at, without its closing ">":
// its namespace declarations, then its attributes, the values escaped.
// Leaves the reader at the element.
QString OpenTag(xmlTextReaderPtr reader, Values values);

// Whether a node of this reader type is shown: not a blank text nor the
// document type. Only elements, texts, CDATA, comments, processing
// instructions and entity references are.
bool Shown(int nodeType);
// Whether a node of this reader type may stand in an element's one line:
// texts, blank or not, CDATA and references.
bool InOneLine(int nodeType);

// The line of the node the reader is at, other than an element: a text
// trimmed, a CDATA section, a comment, a processing instruction, an entity
// reference.
QString NodeLine(xmlTextReaderPtr reader, Values values);
// Its value: the text untrimmed, or what the markup holds (a CDATA
// section's, a comment's or an instruction's content), or the reference as
// written.
QString NodeValue(xmlTextReaderPtr reader);

// The content of an element whose children are all texts, CDATA sections
// and references, added child by child as its line draws it; cut, the
// mark counts the characters of the whole content.
class OneLine {
 public:
  explicit OneLine(Values values) : values_(values) {}
  // Adds the node the reader is at.
  void Add(xmlTextReaderPtr reader);
  bool Empty() const { return characters_ == 0 && drawn_.isEmpty(); }
  // As the line draws it: texts escaped, CDATA in its markup, references
  // as written.
  QString Drawn() const;
  // The content itself (Values::kWhole only): texts and CDATA contents,
  // references as written.
  QString Value() const { return value_; }

 private:
  Values values_;
  QString drawn_, value_;
  uint64_t characters_ = 0;
};

}  // namespace cte::gui::xml_lines
