/*
 * Computes a 64-bit keyed hash over strings fed in pieces. Each whole 8-byte block takes one
 * round, and the pending bytes with the length's low byte take a final mix. The key comes from
 * getrandom once per process, on first use.
 */
#include "common/text/keyed_hash.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace cte {

namespace {

struct HashKey {
  uint64_t k[2];
  HashKey() {
    auto* bytes = reinterpret_cast<unsigned char*>(k);
    for (size_t got = 0; got < sizeof k;) {
      const ssize_t n = getrandom(bytes + got, sizeof k - got, 0);
      if (n < 0 && errno == EINTR) continue;
      // A call interrupted by a signal is retried; a failure or a zero-byte return throws, so no
      // key is left partly filled.
      if (n <= 0) throw std::runtime_error("getrandom");
      got += static_cast<size_t>(n);
    }
  }
};

const HashKey& Key() {
  static const HashKey key;
  return key;
}

inline uint64_t Rotl(uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

inline void SipRound(uint64_t (&v)[4]) {
  v[0] += v[1]; v[1] = Rotl(v[1], 13); v[1] ^= v[0]; v[0] = Rotl(v[0], 32);
  v[2] += v[3]; v[3] = Rotl(v[3], 16); v[3] ^= v[2];
  v[0] += v[3]; v[3] = Rotl(v[3], 21); v[3] ^= v[0];
  v[2] += v[1]; v[1] = Rotl(v[1], 17); v[1] ^= v[2]; v[2] = Rotl(v[2], 32);
}

}  // namespace

KeyedHash::KeyedHash() {
  const HashKey& key = Key();
  v_[0] = key.k[0] ^ 0x736f6d6570736575ull;
  v_[1] = key.k[1] ^ 0x646f72616e646f6dull;
  v_[2] = key.k[0] ^ 0x6c7967656e657261ull;
  v_[3] = key.k[1] ^ 0x7465646279746573ull;
}

void KeyedHash::Block(uint64_t m) {
  v_[3] ^= m;
  SipRound(v_);
  v_[0] ^= m;
}

KeyedHash& KeyedHash::Add(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t n = bytes.size();
  // Fill the block begun by an earlier piece, byte by byte.
  while (n > 0 && (length_ & 7) != 0) {
    tail_ |= static_cast<uint64_t>(*p++) << (8 * (length_++ & 7));
    --n;
    if ((length_ & 7) == 0) {
      Block(tail_);
      tail_ = 0;
    }
  }
  for (; n >= 8; n -= 8, p += 8, length_ += 8) {
    uint64_t m;
    std::memcpy(&m, p, 8);  // little-endian hosts
    Block(m);
  }
  for (; n > 0; --n) tail_ |= static_cast<uint64_t>(*p++) << (8 * (length_++ & 7));
  return *this;
}

uint64_t KeyedHash::Value() const {
  // Value works on a copy, so more pieces may be added after it and the hash goes on as one
  // string.
  uint64_t v[4] = {v_[0], v_[1], v_[2], v_[3]};
  // Only the length's low byte survives the shift: 11 bytes put 0x0B in the top byte above the
  // three pending bytes.
  const uint64_t b = (length_ << 56) | tail_;
  v[3] ^= b;
  SipRound(v);
  v[0] ^= b;
  v[2] ^= 0xff;
  SipRound(v);
  SipRound(v);
  SipRound(v);
  return v[0] ^ v[1] ^ v[2] ^ v[3];
}

}  // namespace cte
