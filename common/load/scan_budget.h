// The bounds every document read from outside is read within, and the tally
// the scan before the parse (common/load/document_scan.h) counts against
// them. Each bound
// is far above what real documents carry and far below what costs: under
// all of them, reading and signing any file under the size cap costs about
// the time and memory of a plain batch of CT-e at the cap
// (bench/signing_bounds.cpp). The tests, the benchmark, the texts and the
// README take the numbers from here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/files/regular_file.h"
#include "common/load/refusals.h"
#include "common/load/scan_work.h"

namespace cte::load {

struct ScanBudget {
  // libxml2's own limits, which the parse after the scan lifts: a value,
  // text, comment, CDATA section or instruction, counted in bytes of UTF-8
  // as read, and the levels of nested elements.
  size_t valueBytes = 10'000'000;
  size_t depth = 256;
  // A CT-e element has a handful of attributes, a SOAP envelope some tens
  // of declarations; a batch at the size cap some tens of thousands.
  size_t attributesPerElement = 256;
  uint64_t namespaceDeclarations = 200'000;
  // Each element and attribute costs the parse and the canonical form about
  // a microsecond: a batch of CT-e at the size cap has some 2,300,000.
  uint64_t elementsAndAttributes = 4'000'000;
  // Every node costs about as much, whatever its kind; an attribute twice
  // (its value is a text node of its own), and a comment, an instruction
  // or a CDATA section twice (a buffer of its own besides the node). The
  // same batch has some 6,270,000 nodes, texts counted.
  uint64_t nodes = 6'500'000;
  // libxml2 keeps names, namespace names and short texts in one dictionary
  // that stops growing at some sixteen thousand chains: past the bound the
  // longer chains cost more than a plain batch. A CT-e has some two hundred.
  size_t distinctStrings = 25'000;
  // The document type. A CT-e has none; some issuers write a bare DOCTYPE
  // or one ATTLIST declaring an ID; a DTD of every element of a CT-e is some
  // tens of kilobytes. The parse keeps every token of the subset, compares
  // each value of an enumeration with those before it, and walks a content
  // model by recursion.
  uint64_t documentTypeBytes = 1 << 20;
  uint64_t documentTypeDeclarations = 10'000;
  size_t enumerationValues = 256;
  size_t contentModelTokens = 256;
  size_t contentModelDepth = 32;
  // The steps of the namespace look-ups of the parse and the canonical form
  // (common/load/scan_work.h): a plain batch at the cap makes some 100,000,000,
  // one in a SOAP envelope of three prefixes some 560,000,000, one inside
  // 70 wrappers that each declare their namespace again some 900,000,000.
  uint64_t namespaceWork = 1'200'000'000;
  // The comparisons of ordering attributes by name: a batch of CT-e makes
  // some hundred thousand.
  uint64_t attributeOrder = 1'000'000'000;
  // Where the file has a document type, the parse and the Id check look
  // each attribute up in its declarations by the element's whole name, a
  // byte at a time (the parse again by its local name, which is never
  // longer): the bytes of the element names so looked up. A batch at the
  // cap, with a document type, some 30,000,000.
  uint64_t declaredAttributeLookups = 300'000'000;
  // Canonicalising the signed group costs, at each of its elements, time
  // that grows with the square of the namespaces bound in scope there
  // (libxml2's canonical form, and a verifier's too). A CT-e binds one to
  // three; 64 leaves room for any generator. A declaration that binds a
  // prefix to the namespace it already has in scope (ERP wrappers and SOAP
  // stacks repeat theirs on every element) adds nothing to the canonical
  // form and is not counted; what repeats cost is bounded by the work above.
  size_t namespacesInScope = 64;
  // What the readers of the signed file refuse with their own defaults,
  // applied here so that nothing is signed that they cannot read. A JDK's
  // parser reads no name of more than 1,000 characters (counted here in
  // bytes, never fewer). libxml2 (xmllint) stops where it would hold more
  // than 10,000,000 bytes of the text at once, counted from some thousands
  // of bytes before the piece it reads: a start or end tag, or markup and
  // blanks in a row that nothing lets go of (before and after the root,
  // tags with no long text, comment or run of short pieces between them);
  // and it keeps no new block of names once its blocks pass 10,000,000
  // bytes, which the distinct strings kept (with a byte each) can make
  // happen from three quarters of that on.
  size_t nameBytes = 1'000;
  // libxml2 keeps every value of an xml:id, or of an attribute the
  // document type declares ID, in a table; and for every attribute one
  // declares IDREF or IDREFS (found by the local names of the element and
  // the attribute) a record, a list link and a copy of its value in
  // another, whose keys are its distinct values. Each key is in the
  // dictionary of names too, at a cost that grows with the square of their
  // number past some hundred thousand. Every such attribute is counted
  // here, a repeated value too. A CT-e has none; a batch whose document
  // type declares the Id of infCte an ID has one a CT-e, some 25,000 at the
  // cap.
  uint64_t idValues = 100'000;
  uint64_t lookAheadBytes = 9'800'000;
  uint64_t dictionaryBytes = 7'000'000;
  // The signed file as it is written (the saved file and the canonical form
  // escape some characters at several bytes): the signing's own bound
  // (polvenir::kScanBudget); a document only read is written at no size.
  uint64_t writtenBytes = UINT64_MAX;
  // Whose refusals these are: the signing's speak of the signature, every
  // other reader's of reading the file (common/load/refusals.h).
  Purpose purpose = Purpose::kReading;
};

// Every reader's bounds.
inline constexpr ScanBudget kReadBudget{};

// The counts of one scan. Each call adds to a count and throws Refused
// (common/load/refusals.h), the row that names the bound, once the count
// passes it.
class ScanTally {
 public:
  // `textBytes`, the size of the text counted: each distinct string kept
  // takes bytes of its own in it, so a text shorter than the bound on them
  // cannot pass it, and its strings are not looked at.
  explicit ScanTally(uint64_t textBytes, const ScanBudget& budget = kReadBudget)
      : b_(budget), keepNone_(textBytes < budget.distinctStrings) {}

  // The counts every node makes are checked here, inline; the refusals
  // are made apart.
  void Node(uint64_t weight = 1) {
    if ((nodes_ += weight) > b_.nodes) Refuse(kNodes);
  }
  void ElementOrAttribute() {
    Node();
    if (++elementsAndAttributes_ > b_.elementsAndAttributes) Refuse(kElementsAndAttributes);
  }
  // A string libxml2 keeps in its dictionary (the same bytes once).
  void Keep(std::string_view kept) {
    if (!keepNone_) KeepDistinct(kept);
  }
  // Each part of a name with a prefix is kept apart.
  void KeepName(std::string_view name) {
    if (!keepNone_) KeepParts(name);
  }
  // A name of the document type: kept whole as read, and in its parts.
  void KeepDeclaredName(std::string_view name) {
    if (keepNone_) return;
    KeepDistinct(name);
    if (name.find(':') != std::string_view::npos) KeepParts(name);
  }
  // Whether strings are kept at all (the text is long enough to pass the
  // bound on them).
  bool Keeps() const { return !keepNone_; }
  void Attributes(size_t onElement, std::string_view element);
  void NamespaceDeclaration() {
    if (++namespaceDeclarations_ > b_.namespaceDeclarations) Refuse(kNamespaceDeclarations);
  }
  void NamespaceSteps(uint64_t steps) {
    if ((namespaceSteps_ += steps) > b_.namespaceWork) Refuse(kNamespaceSteps);
  }
  void OrderSteps(uint64_t steps) {
    if ((orderSteps_ += steps) > b_.attributeOrder) Refuse(kOrderSteps);
  }
  void DeclaredAttributeLookup(uint64_t elementNameBytes) {
    if ((declaredLookups_ += elementNameBytes) > b_.declaredAttributeLookups) Refuse(kDeclaredLookups);
  }
  // The document type: its bytes, each declaration (a node too), the values
  // of one enumeration, the tokens and nesting of one content model.
  void DocumentTypeBytes(uint64_t bytes);
  void Declaration();
  void EnumerationValues(size_t values);
  void ContentModel(size_t tokens, size_t depth);
  // A name read, its bytes; the bytes libxml2 would hold at once where the
  // text reaches (see ScanBudget::lookAheadBytes).
  void NameBytes(size_t bytes) {
    if (bytes > b_.nameBytes) RefuseName();
  }
  // A value kept in the table of IDs (xml:id, or declared ID), and in the
  // dictionary.
  void Id(std::string_view value);
  // A use of a value kept in the table of references (declared IDREF or
  // IDREFS); the first of its value also a key, in the dictionary.
  void Reference(std::string_view value, bool first);
  void LookAhead(uint64_t bytes) {
    if (bytes > b_.lookAheadBytes) RefuseLookAhead();
  }
  // Bytes of the signed file.
  void Written(uint64_t bytes) {
    if ((written_ += bytes) > b_.writtenBytes) Refuse(kWritten);
  }

  const ScanBudget& Budget() const { return b_; }

  // What was charged, for the tests that hold it against the tables the
  // parse keeps (common/load/document_scan.h).
  struct Charges {
    uint64_t nodes, elementsAndAttributes, namespaceDeclarations, declarations;
    uint64_t strings;  // distinct names and short texts kept in the dictionary
    uint64_t ids, references, referenceKeys;
  };
  Charges Charged() const {
    return {nodes_, elementsAndAttributes_, namespaceDeclarations_, declarations_, kept_.size(), ids_,
            references_, referenceKeys_};
  }

 private:
  enum Count { kNodes, kElementsAndAttributes, kNamespaceDeclarations, kNamespaceSteps, kOrderSteps, kDeclaredLookups,
               kWritten };
  [[noreturn]] void Refuse(Count count) const;
  [[noreturn]] void RefuseName() const;
  [[noreturn]] void RefuseLookAhead() const;
  void KeepDistinct(std::string_view kept);
  void KeepParts(std::string_view name);

  const ScanBudget& b_;
  uint64_t nodes_ = 0, elementsAndAttributes_ = 0, namespaceDeclarations_ = 0, namespaceSteps_ = 0,
           orderSteps_ = 0, declaredLookups_ = 0, declarations_ = 0, written_ = 0;
  const bool keepNone_;
  // The distinct strings kept, and their bytes with one more each.
  StringSet kept_;
  uint64_t keptBytes_ = 0;
  // The IDs, and the references with their distinct values.
  uint64_t ids_ = 0, references_ = 0, referenceKeys_ = 0;
};

}  // namespace cte::load
