#include "common/load/document_scan.h"

#include "common/load/document_scan_reader.h"

namespace cte::load {

namespace scan {

// [1] document ::= prolog element Misc*
// [22] prolog ::= XMLDecl? Misc* (doctypedecl Misc*)?
void Reader::Document() {
  t_.Written(kWrittenDeclaration);
  if (At("\xEF\xBB\xBF"))
    Fail(Refusal::kScanSecondMark);
  if (declaration_.present) XmlDeclaration();
  Miscellany();
  if (At("<!DOCTYPE")) {
    DocumentType();
    Miscellany();
  }
  if (i_ >= n_) Fail(Refusal::kNoRoot);
  if (s_[i_] != '<' || i_ + 1 >= n_ || !NameStartsAt(i_ + 1))
    Fail(s_[i_] == '<' ? Refusal::kScanMarkupBeforeRoot : Refusal::kScanTextBeforeRoot);
  Element();
  Miscellany();
  if (i_ < n_) Fail(Refusal::kContentAfterRoot);
}

}  // namespace scan

namespace {

std::optional<Refused> Scan(std::string_view text, const XmlDeclaration& declaration, const ScanBudget& budget,
                            ScanTally& tally) {
  try {
    scan::Reader(text, declaration, tally, budget).Document();
  } catch (Refused& refused) {
    return std::move(refused);
  }
  return std::nullopt;
}

}  // namespace

std::optional<Refused> ScanDocument(std::string_view text, const XmlDeclaration& declaration,
                                    const ScanBudget& budget) {
  ScanTally tally(text.size(), budget);
  return Scan(text, declaration, budget, tally);
}

std::optional<Refused> ScanDocument(std::string_view text, const XmlDeclaration& declaration, const ScanBudget& budget,
                                    ScanTally::Charges& charged) {
  ScanTally tally(UINT64_MAX, budget);
  std::optional<Refused> refused = Scan(text, declaration, budget, tally);
  charged = tally.Charged();
  return refused;
}

}  // namespace cte::load
