// Bytes in and out of a libxml2 document: the parse's error text (the parse
// itself is the load's, common/load/document_load.h), serialisation in the
// document's declared encoding, and whole-file reads and writes. Internal to
// the node layer (TXMLDocument is the public face).
#pragma once

#include <string>
#include <string_view>

#include <libxml/tree.h>

#include "common/xml/node.h"

namespace xmlb::detail {

// The parser's error as the node layer reports it: reason, line break,
// "Line", ": ", the line number, line break, the first 40 characters of the
// offending source line.
std::string ParseErrorText(std::string_view reason, int line, std::string_view sourceLine);
// Line `line` (counted from 1) of the text, without its line end.
std::string_view SourceLine(std::string_view text, int line);

// The document's bytes: the XML declaration with the document's version and,
// when it declared one, its encoding (the bytes are in that encoding, else
// UTF-8); no indentation added.
std::string SerializeDocument(xmlDocPtr doc);

// A load refused for a reason in our own words rather than the parser's
// word on a fault of the XML: an empty input, a file that cannot be read, a
// document past the parser's limits. what() is in the parse-error format;
// Reason() is the text alone.
class ELoadRefused : public EXMLDocError {
 public:
  explicit ELoadRefused(const std::string& reason, int line = 0, std::string_view sourceLine = {});
  const std::string& Reason() const noexcept { return reason_; }

 private:
  std::string reason_;
};

// A file that opened but holds more than cte::kDocumentSizeLimit: its
// content is not loaded.
class EFileTooLarge : public ELoadRefused {
 public:
  using ELoadRefused::ELoadRefused;
};

// The whole file; throws ELoadRefused in the parse-error format (line 0)
// when it cannot be read, EFileTooLarge past cte::kDocumentSizeLimit. Only a
// regular file is read: a folder, a FIFO or a device is refused at once
// (cte::ReadRegularFile). Where `told` is given, it gets what the clerk is
// to be told though the file was read ("" for nothing).
std::string ReadFileBytes(const std::string& fileName, std::string* told = nullptr);

// Replaces the file's contents with the bytes (cte::ReplaceFileContents: a
// failed write leaves a whole text); throws EXMLDocError with the clerk's
// text. Returns what the clerk is to be told though the file was written
// ("" for nothing).
std::string WriteFileBytes(const std::string& fileName, std::string_view bytes);

}  // namespace xmlb::detail
