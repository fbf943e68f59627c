// A hash of byte strings under a key drawn once per process (SipHash-1-3),
// for every table keyed by what a document holds: a document cannot choose
// names that meet in a table, as it could under a fixed hash, so every
// look-up costs the same whatever the keys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace cte {

// Several pieces may be hashed as one string, each after a separator of its
// own when asked.
class KeyedHash {
 public:
  KeyedHash();
  KeyedHash& Add(std::string_view bytes);
  uint64_t Value() const;

 private:
  void Block(uint64_t m);
  uint64_t v_[4];
  uint64_t tail_ = 0;  // the bytes past the last whole block
  uint64_t length_ = 0;
};

inline uint64_t HashBytes(std::string_view s) { return KeyedHash().Add(s).Value(); }

// For the standard containers of strings.
struct KeyedStringHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return HashBytes(s); }
};

}  // namespace cte
