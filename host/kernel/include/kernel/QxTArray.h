// The kernel's growable array {element storage, 32-bit count, 32-bit capacity}.
//
// Appending to a full array grows it to 5 while the count is below 5, to count + 5 while the
// count is below 50, and by a tenth of the capacity from 50 on, so that appending costs
// amortised constant time. The elements move into the new storage and the old one is freed.
#pragma once

#include "kernel/QxObject.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>

// The capacity after appending to a full array of `count` elements with `capacity`; 0 when
// the 32-bit count would overflow.
constexpr std::uint32_t QxTArrayGrownCapacity(std::uint32_t count, std::uint32_t capacity) {
  constexpr std::uint32_t kFirst = 5, kStep = 5, kStepLimit = 50;
  if (count < kFirst) return kFirst;
  if (count < kStepLimit) return count + kStep;
  const std::uint64_t grown = std::uint64_t{capacity} + capacity / 10;
  return grown > 0xFFFFFFFFu ? 0 : static_cast<std::uint32_t>(grown);
}

template <class T>
class QxTArray {
 public:
  QxTArray() = default;
  QxTArray(std::initializer_list<T> values) {
    Reserve(static_cast<std::uint32_t>(values.size()));
    for (const T& value : values)
      Add(value);
  }
  QxTArray(const QxTArray& other) { CopyFrom(other); }
  QxTArray(QxTArray&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)),
        count_(std::exchange(other.count_, 0)),
        capacity_(std::exchange(other.capacity_, 0)) {}
  QxTArray& operator=(const QxTArray& other) {
    if (this != &other) {
      RemoveAll();
      CopyFrom(other);
    }
    return *this;
  }
  QxTArray& operator=(QxTArray&& other) noexcept {
    if (this != &other) {
      Free();
      data_ = std::exchange(other.data_, nullptr);
      count_ = std::exchange(other.count_, 0);
      capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
  }
  ~QxTArray() { Free(); }

  std::uint32_t GetCount() const { return count_; }
  std::uint32_t GetCapacity() const { return capacity_; }
  bool IsEmpty() const { return count_ == 0; }

  // Appends a copy of `value`; answers its index.
  std::uint32_t Add(const T& value) {
    if (count_ == capacity_) {
      T copy(value);  // `value` may live in the storage that is about to move
      Grow(QxTArrayGrownCapacity(count_, capacity_));
      new (data_ + count_) T(std::move(copy));
    } else {
      new (data_ + count_) T(value);
    }
    return count_++;
  }
  std::uint32_t Add(T&& value) {
    if (count_ == capacity_) {
      T moved(std::move(value));
      Grow(QxTArrayGrownCapacity(count_, capacity_));
      new (data_ + count_) T(std::move(moved));
    } else {
      new (data_ + count_) T(std::move(value));
    }
    return count_++;
  }

  // Element access; an index out of range raises QxStrongAssertFailed.
  T& operator[](std::uint32_t index) { return data_[Checked(index)]; }
  const T& operator[](std::uint32_t index) const { return data_[Checked(index)]; }
  T& Last() { return (*this)[count_ - 1]; }

  T* GetData() { return data_; }
  const T* GetData() const { return data_; }
  T* begin() { return data_; }
  T* end() { return data_ + count_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + count_; }

  // Makes room for `capacity` elements without changing the count.
  void Reserve(std::uint32_t capacity) {
    if (capacity > capacity_) Grow(capacity);
  }
  // Count becomes `count`: new elements are value-initialised, extra ones destroyed.
  void SetCount(std::uint32_t count) {
    Reserve(count);
    while (count_ < count)
      new (data_ + count_++) T();
    while (count_ > count)
      data_[--count_].~T();
  }
  void RemoveAt(std::uint32_t index) {
    Checked(index);
    for (std::uint32_t i = index; i + 1 < count_; ++i)
      data_[i] = std::move(data_[i + 1]);
    data_[--count_].~T();
  }
  void RemoveLast() { RemoveAt(count_ - 1); }
  // Count becomes 0; the storage stays.
  void RemoveAll() { SetCount(0); }
  // The index of the first element equal to `value`, or -1.
  std::int64_t Find(const T& value) const {
    for (std::uint32_t i = 0; i < count_; ++i) {
      if (data_[i] == value) return i;
    }
    return -1;
  }

 private:
  std::uint32_t Checked(std::uint32_t index) const {
    if (index >= count_) throw QxStrongAssertFailed("array index out of range");
    return index;
  }
  void Grow(std::uint32_t capacity) {
    if (capacity <= count_) throw QxuMallocException(sizeof(T) * (std::uint64_t{count_} + 1));
    T* storage = QxgAllocateArray<T>(capacity);
    if (storage == nullptr) throw QxuMallocException(sizeof(T) * std::uint64_t{capacity});
    for (std::uint32_t i = 0; i < count_; ++i) {
      new (storage + i) T(std::move(data_[i]));
      data_[i].~T();
    }
    QxgFreeArray(data_);
    data_ = storage;
    capacity_ = capacity;
  }
  void CopyFrom(const QxTArray& other) {
    Reserve(other.count_);
    for (const T& value : other)
      new (data_ + count_++) T(value);
  }
  void Free() {
    RemoveAll();
    QxgFreeArray(data_);
    data_ = nullptr;
    capacity_ = 0;
  }

  T* data_ = nullptr;
  std::uint32_t count_ = 0;
  std::uint32_t capacity_ = 0;
};

// {storage, 32-bit count, 32-bit capacity}, as callers that fill arrays in place expect.
static_assert(sizeof(QxTArray<double>) == sizeof(void*) + 2 * sizeof(std::uint32_t));
