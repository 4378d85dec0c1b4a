// A hashed map from pointer to pointer with pooled associations, as the transmit-file
// conversion's caches use it: the pointer instance of QxTHashMap with 4099 buckets and a table
// that never grows. Buckets come in ascending order when iterating, and within a bucket the most
// recently inserted association comes first. The hash drops the low 4 bits of the key, so small
// consecutive indexes share a bucket. Removing the last association frees the table and blocks.
#pragma once

#include "kernel/QxTArray.h"
#include "kernel/QxTHashMap.h"

#include <cstddef>
#include <cstdint>

class QxMapPtrToPtr : private QxTHashMap<void*, void*, QxPointerHash> {
  using Base = QxTHashMap<void*, void*, QxPointerHash>;

 public:
  using Position = void*;
  static constexpr std::uint32_t kDefaultBuckets = 4099;

  explicit QxMapPtrToPtr(int blockSize = 10) : Base(kDefaultBuckets, blockSize < 1 ? 10 : blockSize) {}
  QxMapPtrToPtr(const QxMapPtrToPtr&) = delete;
  QxMapPtrToPtr& operator=(const QxMapPtrToPtr&) = delete;

  bool Lookup(void* key, void*& value) const;
  // The value of `key`, inserted with value null when absent.
  using Base::operator[];
  void SetAt(void* key, void* value) { (*this)[key] = value; }
  bool Remove(void* key);
  using Base::RemoveAll;
  // Frees the old table; with `allocate`, makes a zeroed table of `size` buckets (4099 for 0).
  void InitHashTable(std::uint32_t size, bool allocate = true) {
    Base::InitHashTable(size == 0 ? kDefaultBuckets : size, allocate);
  }

  std::uint32_t GetCount() const { return Base::GetCount(); }
  std::uint32_t GetBucketCount() const { return Base::GetBucketCount(); }
  // Before the first entry (all bits set) when there are entries, else null.
  Position GetFirstPosition() const;
  // Gives the entry at `position` and moves it on (null after the last).
  void GetNextEntry(Position& position, void*& key, void*& value) const;
  void GetKeys(QxTArray<void*>& keys) const;
  void GetValues(QxTArray<void*>& values) const;

 private:
  static_assert(sizeof(Entry) == 24 || sizeof(void*) != 8);
};
