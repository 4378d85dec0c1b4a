// The kernel's chained hash map with pooled entries: the layout of the pointer map and of the
// reader's caches. A table of bucket heads is made at the first insert; each bucket is a chain
// with the latest insert first; entries come from blocks of `block size`, handed out in address
// order. The caller chooses the hash, the bucket count and whether the table grows (it doubles
// when the entries outnumber the buckets). A clear costs the entries made since the last clear,
// never the table, so a map that once held a large body does not slow the small ones after it.
#pragma once

#include "kernel/QxObject.h"

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

// The pointer map's hash: the key shifted right by 4 bits (allocations are 16-byte aligned),
// truncated to 32 bits.
struct QxPointerHash {
  std::uint32_t operator()(const void* key) const {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(key) >> 4);
  }
};

// The hash of an index: itself, with the high half of a 64-bit key folded in.
struct QxIndexHash {
  std::uint32_t operator()(std::uint64_t key) const {
    return static_cast<std::uint32_t>(key) ^ (static_cast<std::uint32_t>(key >> 32) * 0x9E3779B1u);
  }
};

// The value of a map that serves as a set.
struct QxNoValue {};

enum class QxHashTableSize { Fixed, Grows };

template <class K, class V, class Hash>
class QxTHashMap {
  // A clear finds the buckets through the keys left in the blocks, so keys are plain values.
  static_assert(std::is_trivially_copyable_v<K> && std::is_trivially_destructible_v<K>);

 public:
  struct Entry {
    Entry() {}
    ~Entry() {}
    Entry* next;
    K key;
    union {
      V value;  // alive while the entry is in the table
    };
  };

  QxTHashMap(std::uint32_t buckets, int blockSize, QxHashTableSize size = QxHashTableSize::Fixed)
      : bucket_count_(buckets < 1 ? 1 : buckets), block_size_(blockSize < 1 ? 1 : blockSize), size_(size) {}
  ~QxTHashMap() { RemoveAll(); }
  QxTHashMap(const QxTHashMap&) = delete;
  QxTHashMap& operator=(const QxTHashMap&) = delete;

  std::uint32_t GetCount() const { return count_; }
  bool IsEmpty() const { return count_ == 0; }
  std::uint32_t GetBucketCount() const { return bucket_count_; }

  // The value of `key`, or null.
  V* Find(const K& key) {
    Entry* entry = FindEntry(key);
    return entry != nullptr ? &entry->value : nullptr;
  }
  const V* Find(const K& key) const {
    const Entry* entry = FindEntry(key);
    return entry != nullptr ? &entry->value : nullptr;
  }
  bool Contains(const K& key) const { return FindEntry(key) != nullptr; }
  // The value of `key` and whether it is new: a new entry's value is value-initialised and the
  // entry is the head of its bucket.
  std::pair<V*, bool> Insert(const K& key) {
    if (Entry* found = FindEntry(key)) return {&found->value, false};
    if (table_ == nullptr) {
      InitHashTable(bucket_count_, true);
    } else if (size_ == QxHashTableSize::Grows && count_ >= bucket_count_) {
      Rehash(bucket_count_ * 2 + 1);
    }
    Entry* entry = NewEntry();
    entry->key = key;
    Entry*& head = table_[Bucket(key)];
    entry->next = head;
    head = entry;
    return {&entry->value, true};
  }
  V& operator[](const K& key) { return *Insert(key).first; }
  // Unlinks the entry of `key` and gives it back to the pool; false when absent.
  bool Remove(const K& key) {
    if (table_ == nullptr) return false;
    for (Entry** link = &table_[Bucket(key)]; *link != nullptr; link = &(*link)->next) {
      Entry* entry = *link;
      if (!(entry->key == key)) continue;
      *link = entry->next;
      std::destroy_at(&entry->value);
      entry->next = free_;
      free_ = entry;
      --count_;
      return true;
    }
    return false;
  }
  // Empties the map and frees its blocks; the table stays, emptied bucket by bucket.
  void Clear() { ReleaseEntries(true); }
  // Empties the map and frees the table and every block.
  void RemoveAll() {
    ReleaseEntries(false);
    QxgFreeArray(table_);
    table_ = nullptr;
  }
  // Frees the old table (without its entries); with `allocate`, makes a zeroed one of `buckets`.
  void InitHashTable(std::uint32_t buckets, bool allocate) {
    QxgFreeArray(table_);
    table_ = nullptr;
    bucket_count_ = buckets < 1 ? 1 : buckets;
    if (allocate) table_ = AllocateTable(bucket_count_);
  }

 protected:
  std::uint32_t Bucket(const K& key) const { return Hash{}(key) % bucket_count_; }
  // The first entry of the first bucket from `bucket` on that holds one: iterating goes through
  // the buckets in ascending order, and within a bucket from the latest insert.
  Entry* FirstFrom(std::uint32_t bucket) const {
    if (table_ == nullptr) return nullptr;
    for (std::uint32_t b = bucket; b < bucket_count_; ++b) {
      if (table_[b] != nullptr) return table_[b];
    }
    return nullptr;
  }

 private:
  struct Block {
    Block* next;
  };

  static Entry** AllocateTable(std::uint32_t buckets) {
    auto** table = QxgAllocateArray<Entry*>(buckets);
    if (table == nullptr) throw QxuMallocException(sizeof(Entry*) * buckets);
    return table;
  }
  Entry* FindEntry(const K& key) const {
    if (table_ == nullptr) return nullptr;
    for (Entry* entry = table_[Bucket(key)]; entry != nullptr; entry = entry->next) {
      if (entry->key == key) return entry;
    }
    return nullptr;
  }
  static Entry* EntriesOf(Block* block) { return reinterpret_cast<Entry*>(block + 1); }
  Entry* NewEntry() {
    static_assert(sizeof(Block) % alignof(Entry) == 0);
    if (free_ == nullptr) {
      // One block: its link, then the entries, pushed from the last so that they go out in order.
      const std::size_t bytes = sizeof(Block) + sizeof(Entry) * static_cast<std::size_t>(block_size_);
      auto* block = static_cast<Block*>(QxgAllocateArray(bytes, 1));
      if (block == nullptr) throw QxuMallocException(bytes);
      block->next = blocks_;
      blocks_ = block;
      Entry* entries = EntriesOf(block);
      for (int i = block_size_ - 1; i >= 0; --i) {
        Entry* entry = ::new (static_cast<void*>(&entries[i])) Entry;
        entry->key = K{};
        entry->next = free_;
        free_ = entry;
      }
    }
    Entry* entry = free_;
    assert(entry != nullptr);  // a block holds at least one entry
    free_ = entry->next;
    ++count_;
    entry->key = K{};
    ::new (static_cast<void*>(&entry->value)) V{};
    return entry;
  }
  // Every entry of a block, in the table or not, names a bucket through its key: emptying those
  // buckets empties the table in time proportional to the blocks.
  void ReleaseEntries(bool keepTable) {
    if (table_ != nullptr && (keepTable || !std::is_trivially_destructible_v<V>)) {
      for (Block* block = blocks_; block != nullptr; block = block->next) {
        Entry* entries = EntriesOf(block);
        for (int i = 0; i < block_size_; ++i) {
          Entry*& head = table_[Bucket(entries[i].key)];
          for (Entry* entry = head; entry != nullptr; entry = entry->next)
            std::destroy_at(&entry->value);
          head = nullptr;
        }
      }
    }
    while (Block* block = blocks_) {
      blocks_ = block->next;
      QxgFreeArray(block);
    }
    count_ = 0;
    free_ = nullptr;
  }
  void Rehash(std::uint32_t buckets) {
    Entry** table = AllocateTable(buckets);
    const std::uint32_t old = bucket_count_;
    bucket_count_ = buckets;
    for (std::uint32_t b = 0; b < old; ++b) {
      for (Entry* entry = table_[b]; entry != nullptr;) {
        Entry* next = entry->next;
        Entry*& head = table[Bucket(entry->key)];
        entry->next = head;
        head = entry;
        entry = next;
      }
    }
    QxgFreeArray(table_);
    table_ = table;
  }

  Entry** table_ = nullptr;
  std::uint32_t bucket_count_;
  std::uint32_t count_ = 0;
  Entry* free_ = nullptr;
  Block* blocks_ = nullptr;
  int block_size_;
  QxHashTableSize size_;
};
