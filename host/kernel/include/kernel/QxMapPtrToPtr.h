// A hashed map from pointer to pointer with pooled associations, as the transmit-file
// conversion's caches use it. Buckets come in ascending order when iterating, and within a
// bucket the most recently inserted association comes first. The hash drops the low 4 bits of
// the key, so small consecutive indexes share a bucket.
#pragma once

#include "kernel/QxTArray.h"

#include <cstddef>
#include <cstdint>

class QxMapPtrToPtr {
 public:
  using Position = void*;
  static constexpr std::uint32_t kDefaultBuckets = 4099;

  explicit QxMapPtrToPtr(int blockSize = 10);
  ~QxMapPtrToPtr();
  QxMapPtrToPtr(const QxMapPtrToPtr&) = delete;
  QxMapPtrToPtr& operator=(const QxMapPtrToPtr&) = delete;

  bool Lookup(void* key, void*& value) const;
  // The value of `key`, inserted with value null when absent.
  void*& operator[](void* key);
  void SetAt(void* key, void* value) { (*this)[key] = value; }
  bool Remove(void* key);
  void RemoveAll();
  // Frees the old table; with `allocate`, makes a zeroed table of `size` buckets (4099 for 0).
  void InitHashTable(std::uint32_t size, bool allocate = true);

  std::uint32_t GetCount() const { return count_; }
  std::uint32_t GetBucketCount() const { return bucket_count_; }
  // Before the first entry (all bits set) when there are entries, else null.
  Position GetFirstPosition() const;
  // Gives the entry at `position` and moves it on (null after the last).
  void GetNextEntry(Position& position, void*& key, void*& value) const;
  void GetKeys(QxTArray<void*>& keys) const;
  void GetValues(QxTArray<void*>& values) const;

 private:
  struct Association {
    Association* next;
    void* key;
    void* value;
  };
  static_assert(sizeof(Association) == 24 || sizeof(void*) != 8);
  struct Block {
    Block* next;
  };

  std::uint32_t Bucket(void* key) const {
    return static_cast<std::uint32_t>((reinterpret_cast<std::uintptr_t>(key) >> 4) % bucket_count_);
  }
  Association* Find(void* key, std::uint32_t& bucket) const;
  Association* NewAssociation();
  Association* FirstFrom(std::uint32_t bucket) const;

  Association** table_ = nullptr;
  std::uint32_t bucket_count_ = kDefaultBuckets;
  std::uint32_t count_ = 0;
  Association* free_ = nullptr;
  Block* blocks_ = nullptr;
  int block_size_;
};
