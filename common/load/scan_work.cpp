/*
 * Keeps NamespaceWork's running sums as elements are entered and left: one Frame per open element
 * over a root frame that is never popped, each prefix's in-scope declarations in nearest_, and the
 * prefixes to unwind in declared_. Also holds the open-addressed string set, the per-element
 * attribute name set and the count of ordering comparisons.
 */
#include "common/load/scan_work.h"

#include <algorithm>
#include <functional>

#include "common/text/keyed_hash.h"

namespace cte::load {

void NamespaceWork::EnterDeclaring(const std::vector<Declaration>& declared) {
  // The new frame starts from the parent's sums, with every declaration in scope one level
  // farther. Redeclaring a prefix takes off its earlier declarations' distance, depth minus the
  // nearest's depth plus one: for a prefix declared at depth 1 and again at depth 3, that is 3
  // taken off, and then both count 1.
  const Frame& parent = frames_.back();
  Frame f{parent.declarations + declared.size(), parent.steps + parent.declarations, parent.prefixes,
          parent.prefixBytes, parent.nameBytes, declared.size()};
  const uint64_t depth = frames_.size();
  for (const Declaration& d : declared) {
    std::vector<At>& at = nearest_[d.prefix];
    // This prefix's earlier declarations now stop one level up, and the
    // nearest is this one.
    if (!at.empty()) f.steps -= at.size() * (depth - at.back().depth + 1);
    // Only each prefix's nearest namespace name is counted.
    if (!at.empty()) f.nameBytes -= at.back().declared.nameBytes;
    if (at.empty()) ++f.prefixes;
    at.push_back({depth, d});
    f.steps += at.size();
    f.prefixBytes += d.prefix.size();
    f.nameBytes += d.nameBytes;
    declared_.push_back(d.prefix);
  }
  frames_.push_back(f);
}

void NamespaceWork::LeaveDeclaring() {
  // The root frame stays. An element's declarations pop last first, restoring each prefix's
  // earlier nearest.
  if (frames_.size() == 1) return;
  for (size_t n = frames_.back().declared; n > 0; --n) {
    nearest_[declared_.back()].pop_back();
    declared_.pop_back();
  }
  frames_.pop_back();
}

uint64_t NamespaceWork::PrefixedLookupSteps(std::string_view prefix) const {
  if (prefix == "xml") return 1;  // bound once for all, never looked for
  auto it = nearest_.find(prefix);
  return StepsTo(it == nearest_.end() ? nullptr : &it->second, prefix.size());
}

const NamespaceWork::Declaration* NamespaceWork::Bound(std::string_view prefix) const {
  auto it = nearest_.find(prefix);
  return it == nearest_.end() || it->second.empty() ? nullptr : &it->second.back().declared;
}

size_t StringSet::Slot(const std::vector<std::string_view>& table, std::string_view s) const {
  const size_t mask = table.size() - 1;
  size_t at = HashBytes(s) & mask;
  while (table[at].data() != nullptr && table[at] != s) at = (at + 1) & mask;
  return at;
}

bool StringSet::Insert(std::string_view s) {
  // The empty string is kept as a flag, since its view may have null data and look like a free
  // slot.
  if (s.empty()) {
    if (hasEmpty_) return false;
    hasEmpty_ = true;
    ++size_;
    return true;
  }
  if (slots_.empty()) slots_.resize(1024);
  const size_t at = Slot(slots_, s);
  if (slots_[at].data() != nullptr) return false;
  slots_[at] = s;
  if (2 * (++size_) > slots_.size()) {
    std::vector<std::string_view> grown(2 * slots_.size());
    for (std::string_view kept : slots_)
      if (kept.data() != nullptr) grown[Slot(grown, kept)] = kept;
    slots_.swap(grown);
  }
  return true;
}

size_t AttributeNames::Slot(Name name) const {
  // A byte no UTF-8 text holds between the parts.
  size_t at = KeyedHash().Add(name.first).Add("\xFF").Add(name.second).Value() & (kSlots - 1);
  while (stamp_[at] == generation_ && names_[index_[at]] != name) at = (at + 1) & (kSlots - 1);
  return at;
}

bool AttributeNames::InsertHashed(Name name) {
  // At the ninth name, the first eight enter the table under the current generation. Clear bumps
  // the generation, so no slot is wiped between elements.
  if (names_.size() == kFew) {  // the first few into the table
    for (size_t k = 0; k < kFew; ++k) {
      const size_t at = Slot(names_[k]);
      stamp_[at] = generation_;
      index_[at] = static_cast<uint16_t>(k);
    }
  }
  if (names_.size() >= kSlots / 2) {  // past what the table holds at half its slots: one by one
    if (std::find(names_.begin(), names_.end(), name) != names_.end()) return false;
    names_.push_back(name);
    return true;
  }
  const size_t at = Slot(name);
  if (stamp_[at] == generation_) return false;
  stamp_[at] = generation_;
  index_[at] = static_cast<uint16_t>(names_.size());
  names_.push_back(name);
  return true;
}

uint64_t AttributeOrderSteps(std::vector<uint64_t>& nameBytes) {
  if (nameBytes.size() < 2) return 0;
  // Longest first: the j-th is the shorter of its pairs with the j before it.
  std::sort(nameBytes.begin(), nameBytes.end(), std::greater<>());
  uint64_t steps = 0;
  // Lengths 3, 5, 2 sort to 5, 3, 2, giving 1*(1+3) + 2*(1+2) = 10 steps.
  for (size_t j = 1; j < nameBytes.size(); ++j) steps += j * (1 + nameBytes[j]);
  return steps;
}

}  // namespace cte::load
