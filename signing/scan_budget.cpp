/*
 * Counts what the scan before the parse meets against the limits in b_, and throws ScanRefused
 * with the text for that limit the moment one is passed. Nodes, elements with attributes,
 * namespace declarations and steps, attribute-order steps, declared-attribute lookups,
 * declarations and written bytes are summed over the whole scan. Attributes per element,
 * document-type size, enumeration values and content models are checked per call. Distinct names
 * are counted in a set.
 */
#include "signing/scan_budget.h"

#include <iterator>

#include "signing/refusal_texts.h"

namespace polvenir {

void ScanTally::Node(uint64_t weight) {
  nodes_ += weight;
  // The test is ">", so a count equal to its limit still passes.
  if (nodes_ > b_.nodes) throw ScanRefused{TooManyNodesText(b_.nodes)};
}

void ScanTally::ElementOrAttribute() {
  // Each element or attribute, like each declaration, is counted as a node too.
  Node();
  if (++elementsAndAttributes_ > b_.elementsAndAttributes)
    throw ScanRefused{TooManyElementsText(b_.elementsAndAttributes)};
}

// Names repeat: the last few seen are compared before the set is looked at.
void ScanTally::Keep(std::string_view kept) {
  // The slot is picked from the length and first byte. Example: "cte" gives 3*31+99 = 192, taken
  // modulo the cache's size.
  std::string_view& recent = recent_[(kept.size() * 31 + (kept.empty() ? 0 : kept[0])) % std::size(recent_)];
  // An empty slot has null data, so it never matches.
  if (recent.data() != nullptr && recent == kept) return;
  recent = kept;
  // Only a new name grows the set, so repeats never reach the distinct-name limit.
  if (kept_.insert(kept).second && kept_.size() > b_.distinctStrings)
    throw ScanRefused{TooManyDistinctNamesText(b_.distinctStrings)};
}

void ScanTally::KeepName(std::string_view name) {
  // "cte:infCte" is kept as "cte" and "infCte". A name without a colon is kept whole, once.
  const size_t colon = name.find(':');
  Keep(name.substr(0, colon));
  if (colon != std::string_view::npos) Keep(name.substr(colon + 1));
}

void ScanTally::Attributes(size_t onElement, std::string_view element) {
  if (onElement > b_.attributesPerElement) throw ScanRefused{TooManyAttributesText(b_.attributesPerElement, element)};
}

void ScanTally::NamespaceDeclaration() {
  if (++namespaceDeclarations_ > b_.namespaceDeclarations)
    throw ScanRefused{TooManyNamespaceDeclarationsText(b_.namespaceDeclarations)};
}

void ScanTally::NamespaceSteps(uint64_t steps) {
  namespaceSteps_ += steps;
  if (namespaceSteps_ > b_.namespaceWork) throw ScanRefused{NamespaceWorkText(b_.namespaceWork)};
}

void ScanTally::OrderSteps(uint64_t steps) {
  orderSteps_ += steps;
  if (orderSteps_ > b_.attributeOrder) throw ScanRefused{AttributeOrderText(b_.attributeOrder)};
}

void ScanTally::DeclaredAttributeLookup(uint64_t elementNameBytes) {
  declaredLookups_ += elementNameBytes;
  if (declaredLookups_ > b_.declaredAttributeLookups)
    throw ScanRefused{DeclaredAttributeLookupsText(b_.declaredAttributeLookups)};
}

void ScanTally::DocumentTypeBytes(uint64_t bytes) {
  if (bytes > b_.documentTypeBytes) throw ScanRefused{DocumentTypeSizeText(b_.documentTypeBytes)};
}

void ScanTally::Declaration() {
  Node();
  if (++declarations_ > b_.documentTypeDeclarations)
    throw ScanRefused{TooManyDeclarationsText(b_.documentTypeDeclarations)};
}

void ScanTally::EnumerationValues(size_t values) {
  if (values > b_.enumerationValues) throw ScanRefused{EnumerationText(b_.enumerationValues)};
}

void ScanTally::ContentModel(size_t tokens, size_t depth) {
  if (tokens > b_.contentModelTokens || depth > b_.contentModelDepth)
    throw ScanRefused{ContentModelText(b_.contentModelTokens, b_.contentModelDepth)};
}

void ScanTally::Written(uint64_t bytes) {
  written_ += bytes;
  if (written_ > b_.writtenBytes) throw ScanRefused{WrittenSizeText(cte::kDocumentSizeLimit)};
}

}  // namespace polvenir
