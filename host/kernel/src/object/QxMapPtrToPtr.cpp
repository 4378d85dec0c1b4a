// The pointer map: a bucket table over associations taken from blocks of `block size`.
#include "kernel/QxMapPtrToPtr.h"

#include <cassert>

namespace {
void* const kBeforeFirst = reinterpret_cast<void*>(~std::uintptr_t{0});
}  // namespace

QxMapPtrToPtr::QxMapPtrToPtr(int blockSize) : block_size_(blockSize < 1 ? 10 : blockSize) {}

QxMapPtrToPtr::~QxMapPtrToPtr() {
  RemoveAll();
}

void QxMapPtrToPtr::InitHashTable(std::uint32_t size, bool allocate) {
  QxgFreeArray(table_);
  table_ = nullptr;
  bucket_count_ = size == 0 ? kDefaultBuckets : size;
  if (allocate) {
    table_ = QxgAllocateArray<Association*>(bucket_count_);
    if (table_ == nullptr) throw QxuMallocException(sizeof(Association*) * bucket_count_);
  }
}

void QxMapPtrToPtr::RemoveAll() {
  QxgFreeArray(table_);
  table_ = nullptr;
  while (Block* block = blocks_) {
    blocks_ = block->next;
    QxgFreeArray(block);
  }
  count_ = 0;
  free_ = nullptr;
}

QxMapPtrToPtr::Association* QxMapPtrToPtr::Find(void* key, std::uint32_t& bucket) const {
  bucket = Bucket(key);
  if (table_ == nullptr) return nullptr;
  for (Association* a = table_[bucket]; a != nullptr; a = a->next) {
    if (a->key == key) return a;
  }
  return nullptr;
}

bool QxMapPtrToPtr::Lookup(void* key, void*& value) const {
  std::uint32_t bucket;
  const Association* a = Find(key, bucket);
  if (a == nullptr) return false;
  value = a->value;
  return true;
}

QxMapPtrToPtr::Association* QxMapPtrToPtr::NewAssociation() {
  if (free_ == nullptr) {
    // One block: its link, then the associations, handed out in address order.
    const std::size_t bytes = sizeof(Block) + sizeof(Association) * static_cast<std::size_t>(block_size_);
    auto* block = static_cast<Block*>(QxgAllocateArray(bytes, 1));
    if (block == nullptr) throw QxuMallocException(bytes);
    block->next = blocks_;
    blocks_ = block;
    auto* associations = reinterpret_cast<Association*>(block + 1);
    for (int i = block_size_ - 1; i >= 0; --i) {
      associations[i].next = free_;
      free_ = &associations[i];
    }
  }
  Association* a = free_;
  assert(a != nullptr);  // a block holds at least one association
  free_ = a->next;
  ++count_;
  a->key = nullptr;
  a->value = nullptr;
  return a;
}

void*& QxMapPtrToPtr::operator[](void* key) {
  std::uint32_t bucket;
  if (Association* found = Find(key, bucket)) return found->value;
  if (table_ == nullptr) InitHashTable(bucket_count_, true);
  Association* a = NewAssociation();
  a->key = key;
  a->next = table_[bucket];
  table_[bucket] = a;
  return a->value;
}

bool QxMapPtrToPtr::Remove(void* key) {
  if (table_ == nullptr) return false;
  for (Association** link = &table_[Bucket(key)]; *link != nullptr; link = &(*link)->next) {
    Association* a = *link;
    if (a->key != key) continue;
    *link = a->next;
    a->next = free_;
    free_ = a;
    if (--count_ == 0) RemoveAll();
    return true;
  }
  return false;
}

QxMapPtrToPtr::Position QxMapPtrToPtr::GetFirstPosition() const {
  return count_ > 0 ? kBeforeFirst : nullptr;
}

QxMapPtrToPtr::Association* QxMapPtrToPtr::FirstFrom(std::uint32_t bucket) const {
  if (table_ == nullptr) return nullptr;
  for (std::uint32_t b = bucket; b < bucket_count_; ++b) {
    if (table_[b] != nullptr) return table_[b];
  }
  return nullptr;
}

void QxMapPtrToPtr::GetNextEntry(Position& position, void*& key, void*& value) const {
  auto* a = static_cast<Association*>(position == kBeforeFirst ? FirstFrom(0) : position);
  if (a == nullptr) {
    position = nullptr;
    return;
  }
  key = a->key;
  value = a->value;
  position = a->next != nullptr ? a->next : FirstFrom(Bucket(a->key) + 1);
}

void QxMapPtrToPtr::GetKeys(QxTArray<void*>& keys) const {
  keys.RemoveAll();
  for (Position p = GetFirstPosition(); p != nullptr;) {
    void *key = nullptr, *value = nullptr;
    GetNextEntry(p, key, value);
    keys.Add(key);
  }
}

void QxMapPtrToPtr::GetValues(QxTArray<void*>& values) const {
  values.RemoveAll();
  for (Position p = GetFirstPosition(); p != nullptr;) {
    void *key = nullptr, *value = nullptr;
    GetNextEntry(p, key, value);
    values.Add(value);
  }
}
