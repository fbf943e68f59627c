// The model of what reading and signing a document costs beyond its size,
// fed by the scan before the parse: the namespace look-ups of the parse and
// of the canonical form, and the ordering of each element's attributes by
// the canonical form. Each step is a comparison or a level walked, and a
// comparison of names weighs one step more per byte compared, as libxml2
// compares names byte by byte.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/text/keyed_hash.h"

namespace cte::load {

// The namespace declarations in scope along the path to an element, and the
// steps of the look-ups made there.
class NamespaceWork {
 public:
  struct Declaration {
    std::string_view prefix;  // empty for the default namespace
    uint64_t nameBytes;       // of the namespace name
    std::string_view name;    // the namespace name as read (references resolved)
  };
  NamespaceWork() { frames_.reserve(32); }
  // Enters an element below the current one, with its declarations.
  void Enter(const std::vector<Declaration>& declared) {
    if (!declared.empty()) return EnterDeclaring(declared);
    // Most elements declare nothing: each declaration in scope is one level
    // farther from them.
    Frame f = frames_.back();
    f.steps += f.declarations;
    f.declared = 0;
    frames_.push_back(f);
  }
  void Leave() {
    if (frames_.size() > 1 && frames_.back().declared == 0)
      frames_.pop_back();
    else
      LeaveDeclaring();
  }
  // Elements open, the current one included.
  size_t Depth() const { return frames_.size() - 1; }
  // The steps of looking a prefix up from the current element, as the parse
  // does for the element and each of its prefixed attributes: the levels up
  // to the nearest element declaring it, and the declarations compared on
  // the way.
  uint64_t LookupSteps(std::string_view prefix) const {
    return prefix.empty() ? StepsTo(&defaultNearest_, 0) : PrefixedLookupSteps(prefix);
  }
  // The declaration the prefix is bound by at the current element; null
  // when unbound.
  const Declaration* Bound(std::string_view prefix) const;
  // The canonical form's steps at the current element: each declaration in
  // scope (repeats too) is looked up from the element; the nearest of each
  // prefix is then compared with those already written, its namespace name
  // once.
  uint64_t CanonicalSteps() const {
    const Frame& f = frames_.back();
    return f.steps + f.prefixes * (f.declarations + f.prefixBytes) + f.nameBytes;
  }

 private:
  struct Frame {
    uint64_t declarations = 0;  // in scope, repeats counted
    uint64_t steps = 0;         // each declaration's levels up to its prefix's nearest declaration
    uint64_t prefixes = 0;      // distinct prefixes in scope
    uint64_t prefixBytes = 0;   // of the declarations in scope
    uint64_t nameBytes = 0;     // of the namespace names each prefix is bound to
    size_t declared = 0;        // by this element: the last of declared_
  };
  struct At {
    uint64_t depth;
    Declaration declared;
  };
  void EnterDeclaring(const std::vector<Declaration>& declared);
  uint64_t PrefixedLookupSteps(std::string_view prefix) const;
  // The levels up to the nearest of the declarations `at` (the document's
  // when none), and the declarations compared on the way, each weighing a
  // prefix of `prefixBytes` more.
  uint64_t StepsTo(const std::vector<At>* at, size_t prefixBytes) const {
    const uint64_t nearest = at == nullptr || at->empty() ? 1 : at->back().depth;
    const uint64_t compared = frames_.back().declarations - frames_[nearest - 1].declarations;
    return frames_.size() - nearest + compared * (1 + prefixBytes);
  }
  void LeaveDeclaring();

  std::vector<Frame> frames_{Frame{}};
  std::vector<std::string_view> declared_;  // the prefixes each open element declares, in order
  std::unordered_map<std::string_view, std::vector<At>, cte::KeyedStringHash> nearest_;  // each prefix's declarations in scope
  // The default namespace's, looked up by every element without a prefix.
  std::vector<At>& defaultNearest_ = nearest_[std::string_view()];
};

// A set of strings (views of text kept elsewhere) in open addressing under
// the keyed hash: no allocation per string, and a look-up walks as far
// whatever strings a document picks.
class StringSet {
 public:
  // False when the string is in already.
  bool Insert(std::string_view s);
  size_t size() const { return size_; }

 private:
  size_t Slot(const std::vector<std::string_view>& table, std::string_view s) const;
  std::vector<std::string_view> slots_;
  size_t size_ = 0;
  bool hasEmpty_ = false;
};

// The names of one element's attributes (at most a few hundred), each a
// pair: a namespace name and a local name, or a whole name and nothing.
// Few are compared one by one; more, through a small table kept from
// element to element.
class AttributeNames {
 public:
  struct Name {
    std::string_view first, second;
    bool operator==(const Name&) const = default;
  };
  void Clear() {
    names_.clear();
    ++generation_;
  }
  // False when the name is in already.
  bool Insert(Name name) {
    if (names_.size() < kFew) {
      for (const Name& n : names_)
        if (n == name) return false;
      names_.push_back(name);
      return true;
    }
    return InsertHashed(name);
  }

 private:
  static constexpr size_t kFew = 8, kSlots = 1024;
  bool InsertHashed(Name name);
  // Where the name is in the table, or the empty slot it would take.
  size_t Slot(Name name) const;

  std::vector<Name> names_;
  // An index into names_ for each slot, valid where stamped with this generation.
  std::array<uint32_t, kSlots> stamp_{};
  std::array<uint16_t, kSlots> index_{};
  uint32_t generation_ = 1;
};

// The comparisons of ordering one element's attributes (and namespace
// declarations) by name, as the canonical form inserts each into a sorted
// list: every pair may be compared, at the cost of the shorter of the two
// names (with the namespace name of a prefixed one).
uint64_t AttributeOrderSteps(std::vector<uint64_t>& nameBytes);

}  // namespace cte::load
