// A document to be signed, from its bytes: the one load of a document read
// from outside (common/load/document_load.h) within the signing's budget,
// which adds to every reader's bounds the size the signed file is written
// at, and whose refusals speak of the signature. The signing's other checks of its own (the Id, what a verifier would
// read otherwise) are made on the parsed tree (signing/signable_checks.h).
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "common/load/document_load.h"
#include "common/load/scan_budget.h"

namespace polvenir {

using cte::load::ScanBudget;

// Every reader's bounds, and the signed file as it is written (the saved
// file and the canonical form escape some characters at several bytes), with
// room for the smallest signature: what passes the cap could not be read
// back.
inline constexpr ScanBudget kScanBudget = [] {
  ScanBudget budget = cte::load::kReadBudget;
  budget.writtenBytes = cte::kDocumentSizeLimit - 2048;
  budget.purpose = cte::load::Purpose::kSigning;
  return budget;
}();

// The document, or why not in the signing's words (the load-error format:
// a refusal at a line ends with it).
struct LoadedForSigning {
  cte::load::OwnedDoc doc;
  std::string refusal;
};

// Never throws: a lack of memory is a refusal too.
inline LoadedForSigning LoadForSigning(std::string_view bytes) {
  cte::load::Loaded loaded = cte::load::LoadOrRefuse(bytes, kScanBudget);
  if (!loaded.refusal) return {std::move(loaded.doc), {}};
  return {nullptr, cte::load::LoadErrorText(*loaded.refusal, kScanBudget.purpose)};
}

// The checks before the parse alone: why the bytes would be refused before
// it, empty when the parse would go on.
inline std::string RefusalBeforeParse(std::string_view bytes) {
  return cte::load::RefusalBeforeParse(bytes, kScanBudget);
}

}  // namespace polvenir
