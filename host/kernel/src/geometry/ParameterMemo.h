// A memo of values met at exact parameters: open addressing over a table of keys at most half
// full, so that a look-up reads one or two keys of one array instead of walking a chain of
// nodes, each a miss of the cache. Keys compare with ==, so 0 and -0 are one key and NaN is
// never found.
#pragma once

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kgeom {

template <class T>
class ParameterMemo {
 public:
  // The value kept at `key`, or null.
  const T* Find(double key) const {
    if (values_.empty()) return nullptr;
    for (size_t slot = Home(key);; slot = (slot + 1) & Mask()) {
      const std::int32_t at = index_[slot];
      if (at < 0) return nullptr;
      if (keys_[slot] == key) return &values_[static_cast<size_t>(at)];
    }
  }

  void InsertOrAssign(double key, const T& value) {
    if (T* met = const_cast<T*>(Find(key)); met != nullptr) {
      *met = value;
      return;
    }
    if (2 * (values_.size() + 1) > index_.size()) Grow();
    Place(key, static_cast<std::int32_t>(values_.size()));
    placed_.push_back(key);
    values_.push_back(value);
  }

  size_t Size() const { return values_.size(); }

  void Clear() {
    keys_.clear();
    index_.clear();
    placed_.clear();
    values_.clear();
  }

 private:
  size_t Mask() const { return index_.size() - 1; }

  size_t Home(double key) const {
    // -0 hashes as 0, since the two compare equal; Fibonacci hashing spreads nearby parameters.
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(key == 0.0 ? 0.0 : key);
    const int shift = 64 - std::countr_zero(index_.size());
    return static_cast<size_t>((bits * 0x9E3779B97F4A7C15ULL) >> shift);
  }

  void Place(double key, std::int32_t at) {
    size_t slot = Home(key);
    while (index_[slot] >= 0)
      slot = (slot + 1) & Mask();
    keys_[slot] = key;
    index_[slot] = at;
  }

  void Grow() {
    const size_t size = index_.empty() ? kFirstSlots : 2 * index_.size();
    keys_.assign(size, 0.0);
    index_.assign(size, -1);
    for (size_t k = 0; k < values_.size(); ++k)
      Place(placed_[k], static_cast<std::int32_t>(k));
  }

  static constexpr size_t kFirstSlots = 64;  // a power of two
  std::vector<double> keys_;
  std::vector<std::int32_t> index_;  // into values_, -1 for an empty slot
  std::vector<double> placed_;       // the key of each value
  std::vector<T> values_;
};

}  // namespace kgeom
