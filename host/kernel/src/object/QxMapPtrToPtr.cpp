// The pointer map: what it adds to the chained map (the emptying at the last removal and the
// iteration by position).
#include "kernel/QxMapPtrToPtr.h"

namespace {
// Start marker for an iteration: all bits set, so it differs from null, which means the end, and
// from the address of a real entry.
void* const kBeforeFirst = reinterpret_cast<void*>(~std::uintptr_t{0});
}  // namespace

// On a miss value keeps what the caller put there; the return value tells a stored null from a
// missing key.
bool QxMapPtrToPtr::Lookup(void* key, void*& value) const {
  void* const* found = Find(key);
  if (found == nullptr) return false;
  value = *found;
  return true;
}

bool QxMapPtrToPtr::Remove(void* key) {
  if (!Base::Remove(key)) return false;
  if (IsEmpty()) RemoveAll();
  return true;
}

QxMapPtrToPtr::Position QxMapPtrToPtr::GetFirstPosition() const {
  return GetCount() > 0 ? kBeforeFirst : nullptr;
}

// Position holds the address of the entry to return next, so that entry must stay in the map until
// the following call.
void QxMapPtrToPtr::GetNextEntry(Position& position, void*& key, void*& value) const {
  const Entry* entry = position == kBeforeFirst ? FirstFrom(0) : static_cast<const Entry*>(position);
  if (entry == nullptr) {
    position = nullptr;
    return;
  }
  key = entry->key;
  value = entry->value;
  // Follows the chain first, then moves on to later buckets: after the last entry of bucket 3 the
  // search resumes at bucket 4. Null results when nothing is left.
  position = entry->next != nullptr ? entry->next : FirstFrom(Bucket(entry->key) + 1);
}

void QxMapPtrToPtr::GetKeys(QxTArray<void*>& keys) const {
  keys.RemoveAll();
  for (Position p = GetFirstPosition(); p != nullptr;) {
    void *key = nullptr, *value = nullptr;
    GetNextEntry(p, key, value);
    keys.Add(key);
  }
}

// Walks in the same order as GetKeys, so on an unchanged map the two arrays correspond index by
// index.
void QxMapPtrToPtr::GetValues(QxTArray<void*>& values) const {
  values.RemoveAll();
  for (Position p = GetFirstPosition(); p != nullptr;) {
    void *key = nullptr, *value = nullptr;
    GetNextEntry(p, key, value);
    values.Add(value);
  }
}
