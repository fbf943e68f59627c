// A document read from outside read node by node instead of kept as a
// tree: its bytes checked, decoded and scanned once as LoadOrRefuse checks,
// decodes and scans them (common/load/document_load.h), then its text read
// by libxml2's streaming reader with the load's parse options, never
// reaching the network, loading no DTD and substituting no entity, as often
// as its reader needs, from the start each time. Only the text is kept: a
// reader holds the nodes it is at, not the document.
#pragma once

#include <libxml/xmlreader.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/load/error_scope.h"
#include "common/load/parsed_text.h"
#include "common/load/refusals.h"
#include "common/load/scan_budget.h"

namespace cte::load {

class StreamReader;

class StreamedDocument {
 public:
  // Checks and scans the bytes, and keeps them, or only the text decoded
  // from them. Never throws: a lack of memory is a refusal too.
  explicit StreamedDocument(std::string bytes, const ScanBudget& budget = kReadBudget);
  StreamedDocument(const StreamedDocument&) = delete;
  StreamedDocument& operator=(const StreamedDocument&) = delete;

  // Why the bytes may not be read, as LoadOrRefuse refuses them before its
  // parse; nullopt when they may.
  const std::optional<Refused>& WhyRefused() const { return parsed_.refusal; }
  // The bytes as they were given when refused; else the UTF-8 text a reader
  // reads, the bytes themselves where they are UTF-8.
  std::string_view Text() const;
  // The text's XML declaration, its views into Text().
  const XmlDeclaration& Declaration() const { return parsed_.declaration; }

  // A reader at the start of the text; one whose Read() fails at once when
  // the bytes are refused or memory ran out. The document outlives it.
  std::unique_ptr<StreamReader> Reader() const;

 private:
  std::string bytes_, storage_;
  ParsedText parsed_;
};

// A reader of the text, for one walk: while it lives, libxml2's errors on
// its thread come to it, so it is read and let go in one call.
class StreamReader {
 public:
  ~StreamReader();
  StreamReader(const StreamReader&) = delete;
  StreamReader& operator=(const StreamReader&) = delete;

  // Moves to the next node in document order (Next: past the current one's
  // subtree). True when at a node; false at the end of the document or at
  // its first error, which Failure() then tells.
  bool Read();
  bool Next();
  // The reader, for libxml2's xmlTextReader* look-ups of the current node.
  xmlTextReaderPtr get() const { return reader_; }
  // Why the read stopped before the end: the parser's first error at its
  // line, or a refusal of the document; nullopt while none.
  const std::optional<Refused>& Failure() const { return failure_; }

 private:
  friend class StreamedDocument;
  StreamReader(std::string_view text, bool decoded, std::optional<Refused> refusal);
  bool Step(int (*move)(xmlTextReaderPtr));
  static void CollectError(void* self, xmlErrorPtr error);

  std::optional<Refused> failure_;
  // While the reader lives, libxml2's errors on this thread without the
  // reader's context (an encoding's, a lack of memory) come to it too.
  ErrorScope errors_;
  std::string_view text_, unread_;
  xmlTextReaderPtr reader_ = nullptr;
};

}  // namespace cte::load
