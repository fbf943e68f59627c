/*
 * Holds a document's bytes and hands out libxml2 text readers over it. StreamedDocument runs
 * CheckAndScan once, and keeps either the scan's decoded text or, on a refusal, the raw bytes.
 * Each StreamReader either carries a refusal from the start or feeds libxml2 the text piece by
 * piece through ReadPiece, advancing `unread_`. Errors reach `failure_` through CollectError, and
 * Step turns them into a stop.
 */
#include "common/load/document_stream.h"

#include <libxml/parser.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <utility>

#include "common/load/document_load.h"
#include "common/load/error_scope.h"
#include "common/load/parse_failure.h"
#include "common/load/parser_defaults.h"

namespace cte::load {

StreamedDocument::StreamedDocument(std::string bytes, const ScanBudget& budget) : bytes_(std::move(bytes)) {
  parsed_ = CheckAndScan(bytes_, storage_, budget);
  // A text the scan decoded is all a reader needs: the bytes go.
  if (parsed_.decoded && !parsed_.refusal) {
    bytes_.clear();
    bytes_.shrink_to_fit();
  }
}

std::string_view StreamedDocument::Text() const { return parsed_.refusal ? std::string_view(bytes_) : parsed_.text; }

std::unique_ptr<StreamReader> StreamedDocument::Reader() const {
  std::optional<Refused> refusal = parsed_.refusal;
  // A text over INT_MAX bytes gets a refusal here instead of a libxml2 reader.
  if (!refusal && parsed_.text.size() > static_cast<size_t>(INT_MAX)) refusal = Refused{Refusal::kTooLargeToParse};
  if (refusal) return std::unique_ptr<StreamReader>(new StreamReader({}, false, std::move(refusal)));
  return std::unique_ptr<StreamReader>(new StreamReader(parsed_.text, parsed_.decoded, std::nullopt));
}

StreamReader::StreamReader(std::string_view text, bool decoded, std::optional<Refused> refusal)
    : failure_(std::move(refusal)), errors_(CollectError, this), text_(text), unread_(text) {
  // A refused reader has no libxml2 reader, so Step always returns false.
  if (failure_) return;
  // The reader takes the text piece by piece, as the load's parse of a
  // decoded text does: no second copy of a large file.
  const OwnParserDefaults defaults;
  reader_ = xmlReaderForIO(ReadPiece, nullptr, &unread_, nullptr, nullptr, ParseOptions(decoded));
  if (reader_ == nullptr) {
    // An error collected while the reader was being made keeps its place over the generic
    // out-of-memory refusal.
    if (!failure_) failure_ = Refused{Refusal::kNoMemory};
    return;
  }
  xmlTextReaderSetStructuredErrorHandler(reader_, CollectError, this);
  // Pinned as the load pins them, whatever defaults the process set.
  xmlTextReaderSetParserProp(reader_, XML_PARSER_LOADDTD, 0);
  xmlTextReaderSetParserProp(reader_, XML_PARSER_DEFAULTATTRS, 0);
  xmlTextReaderSetParserProp(reader_, XML_PARSER_VALIDATE, 0);
  xmlTextReaderSetParserProp(reader_, XML_PARSER_SUBST_ENTITIES, 0);
}

StreamReader::~StreamReader() {
  if (reader_ != nullptr) xmlFreeTextReader(reader_);
}

void StreamReader::CollectError(void* context, xmlErrorPtr error) {
  auto* self = static_cast<StreamReader*>(context);
  // Only the first error at error level or above is kept; warnings are ignored.
  if (self->failure_ || error == nullptr || error->level < XML_ERR_ERROR) return;
  try {
    self->failure_ = AtLine(ParseFailure(*error), self->text_, static_cast<uint64_t>(std::max(error->line, 0)));
  } catch (const std::bad_alloc&) {
    self->failure_ = Refused{Refusal::kNoMemory};
  }
}

bool StreamReader::Step(int (*move)(xmlTextReaderPtr)) {
  if (failure_ || reader_ == nullptr) return false;
  const int moved = move(reader_);
  // A move succeeds only if it returned 1 and raised no error; 0 means the end, which is false
  // without a failure.
  if (moved == 1 && !failure_) return true;
  if (moved < 0 && !failure_) failure_ = Refused{Refusal::kNotWellFormed};
  return false;
}

bool StreamReader::Read() { return Step(xmlTextReaderRead); }
bool StreamReader::Next() { return Step(xmlTextReaderNext); }

}  // namespace cte::load
