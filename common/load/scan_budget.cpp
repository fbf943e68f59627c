/*
 * Throws, as a Refused naming the bound, each ScanTally count that passes its ScanBudget limit,
 * and keeps the counts too long to inline: distinct strings with their dictionary bytes, ID and
 * reference values, and the document type's sizes.
 */
#include "common/load/scan_budget.h"

#include "common/files/document_size.h"
#include "common/load/scan_work.h"

namespace cte::load {

namespace {

// A bound of the budget passed.
[[noreturn]] void Past(Refusal refusal, uint64_t limit) { throw Refused{refusal, {Counted("limite", limit)}}; }

}  // namespace

void ScanTally::Refuse(Count count) const {
  // Every case but kWritten ends in Past, which never returns, so none falls through; kWritten
  // alone reaches the throw below.
  switch (count) {
    case kNodes: Past(Refusal::kTooManyNodes, b_.nodes);
    case kElementsAndAttributes: Past(Refusal::kTooManyElements, b_.elementsAndAttributes);
    case kNamespaceDeclarations: Past(Refusal::kTooManyNamespaceDeclarations, b_.namespaceDeclarations);
    case kNamespaceSteps: Past(Refusal::kNamespaceWork, b_.namespaceWork);
    case kOrderSteps: Past(Refusal::kAttributeOrder, b_.attributeOrder);
    case kDeclaredLookups: Past(Refusal::kDeclaredAttributeLookups, b_.declaredAttributeLookups);
    case kWritten: break;
  }
  throw Refused{Refusal::kSignedTooLarge, {Words("tamanho", cte::SizeText(cte::kDocumentSizeLimit))}};
}

void ScanTally::RefuseName() const { Past(Refusal::kNameTooLong, b_.nameBytes); }
void ScanTally::RefuseLookAhead() const { Past(Refusal::kLookAhead, b_.lookAheadBytes); }

void ScanTally::KeepDistinct(std::string_view kept) {
  // A repeat costs nothing; a new string counts once toward the distinct strings and adds its
  // length plus one to the dictionary bytes, so "cte" adds 4.
  if (!kept_.Insert(kept)) return;
  if (kept_.size() > b_.distinctStrings) Past(Refusal::kTooManyDistinctNames, b_.distinctStrings);
  if ((keptBytes_ += kept.size() + 1) > b_.dictionaryBytes) Past(Refusal::kDictionary, b_.dictionaryBytes);
}

void ScanTally::Id(std::string_view value) {
  // IDs and references share the one idValues bound, and every ID, repeats too, adds its bytes
  // plus one to the dictionary.
  if (++ids_ + references_ > b_.idValues) Past(Refusal::kTooManyIds, b_.idValues);
  if ((keptBytes_ += value.size() + 1) > b_.dictionaryBytes) Past(Refusal::kDictionary, b_.dictionaryBytes);
}

void ScanTally::Reference(std::string_view value, bool first) {
  if (ids_ + ++references_ > b_.idValues) Past(Refusal::kTooManyIds, b_.idValues);
  // Only the first use of a value becomes a key and takes dictionary bytes.
  if (!first) return;
  ++referenceKeys_;
  if ((keptBytes_ += value.size() + 1) > b_.dictionaryBytes) Past(Refusal::kDictionary, b_.dictionaryBytes);
}

void ScanTally::KeepParts(std::string_view name) {
  // Without a colon, substr takes the whole name once; "cte:infCte" keeps "cte" and "infCte"
  // apart.
  const size_t colon = name.find(':');
  Keep(name.substr(0, colon));
  if (colon != std::string_view::npos) Keep(name.substr(colon + 1));
}

void ScanTally::Attributes(size_t onElement, std::string_view element) {
  if (onElement > b_.attributesPerElement)
    throw Refused{Refusal::kTooManyAttributes,
                      {Quoted("elemento", element), Counted("limite", b_.attributesPerElement)}};
}

void ScanTally::DocumentTypeBytes(uint64_t bytes) {
  if (bytes > b_.documentTypeBytes)
    throw Refused{Refusal::kDocumentTypeSize, {Words("limite", cte::SizeText(b_.documentTypeBytes))}};
}

void ScanTally::Declaration() {
  // Charged as a node first, so the node bound can refuse before the declaration bound.
  Node();
  if (++declarations_ > b_.documentTypeDeclarations) Past(Refusal::kTooManyDeclarations, b_.documentTypeDeclarations);
}

void ScanTally::EnumerationValues(size_t values) {
  if (values > b_.enumerationValues) Past(Refusal::kEnumeration, b_.enumerationValues);
}

void ScanTally::ContentModel(size_t tokens, size_t depth) {
  // Either bound passed gives the one refusal, carrying both limits.
  if (tokens > b_.contentModelTokens || depth > b_.contentModelDepth)
    throw Refused{Refusal::kContentModel,
                      {Counted("limite", b_.contentModelTokens), Counted("niveis", b_.contentModelDepth)}};
}

}  // namespace cte::load
