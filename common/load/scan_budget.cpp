#include "common/load/scan_budget.h"


#include "common/load/refusal_texts.h"
#include "common/load/scan_work.h"

namespace cte::load {

void ScanTally::Refuse(Count count) const {
  switch (count) {
    case kNodes: throw ScanRefused{TooManyNodesText(b_.nodes, b_.purpose)};
    case kElementsAndAttributes: throw ScanRefused{TooManyElementsText(b_.elementsAndAttributes, b_.purpose)};
    case kNamespaceDeclarations:
      throw ScanRefused{TooManyNamespaceDeclarationsText(b_.namespaceDeclarations, b_.purpose)};
    case kNamespaceSteps: throw ScanRefused{NamespaceWorkText(b_.namespaceWork, b_.purpose)};
    case kOrderSteps: throw ScanRefused{AttributeOrderText(b_.attributeOrder, b_.purpose)};
    case kDeclaredLookups: throw ScanRefused{DeclaredAttributeLookupsText(b_.declaredAttributeLookups, b_.purpose)};
    case kWritten: break;
  }
  throw ScanRefused{WrittenSizeText(cte::kDocumentSizeLimit)};
}

void ScanTally::RefuseName() const { throw ScanRefused{NameTooLongText(b_.nameBytes, b_.purpose)}; }
void ScanTally::RefuseLookAhead() const { throw ScanRefused{LookAheadText(b_.lookAheadBytes, b_.purpose)}; }

void ScanTally::KeepDistinct(std::string_view kept) {
  if (!kept_.Insert(kept)) return;
  if (kept_.size() > b_.distinctStrings) throw ScanRefused{TooManyDistinctNamesText(b_.distinctStrings, b_.purpose)};
  if ((keptBytes_ += kept.size() + 1) > b_.dictionaryBytes) throw ScanRefused{DictionaryText(b_.dictionaryBytes, b_.purpose)};
}

void ScanTally::IdValue(std::string_view value) {
  if (++idValues_ > b_.idValues) throw ScanRefused{TooManyIdsText(b_.idValues, b_.purpose)};
  if ((keptBytes_ += value.size() + 1) > b_.dictionaryBytes) throw ScanRefused{DictionaryText(b_.dictionaryBytes, b_.purpose)};
}

void ScanTally::KeepParts(std::string_view name) {
  const size_t colon = name.find(':');
  Keep(name.substr(0, colon));
  if (colon != std::string_view::npos) Keep(name.substr(colon + 1));
}

void ScanTally::Attributes(size_t onElement, std::string_view element) {
  if (onElement > b_.attributesPerElement)
    throw ScanRefused{TooManyAttributesText(b_.attributesPerElement, element, b_.purpose)};
}

void ScanTally::DocumentTypeBytes(uint64_t bytes) {
  if (bytes > b_.documentTypeBytes) throw ScanRefused{DocumentTypeSizeText(b_.documentTypeBytes, b_.purpose)};
}

void ScanTally::Declaration() {
  Node();
  if (++declarations_ > b_.documentTypeDeclarations)
    throw ScanRefused{TooManyDeclarationsText(b_.documentTypeDeclarations, b_.purpose)};
}

void ScanTally::EnumerationValues(size_t values) {
  if (values > b_.enumerationValues) throw ScanRefused{EnumerationText(b_.enumerationValues, b_.purpose)};
}

void ScanTally::ContentModel(size_t tokens, size_t depth) {
  if (tokens > b_.contentModelTokens || depth > b_.contentModelDepth)
    throw ScanRefused{ContentModelText(b_.contentModelTokens, b_.contentModelDepth, b_.purpose)};
}

}  // namespace cte::load
