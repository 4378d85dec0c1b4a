// The process-wide state of the transmit-file library, in one struct: node store, preamble,
// node step, input and output layers.
#pragma once

#include <algorithm>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "transmit/Transmit.h"
#include "transmit/XtIo.h"

namespace xt {

inline constexpr int kTypeLimit = 249;                // node types 0 to 248
inline constexpr std::size_t kRecordsPerPage = 5000;  // records per page once the store is large
inline constexpr std::size_t kInputBufferSize = 130688;

// Zeroed blocks for node data and arrays, released together. Chunks start small so that a
// store of a few nodes costs a few kilobytes.
class Arena {
 public:
  void* Allocate(std::size_t bytes, std::size_t align);
  template <class T>
  T* New(std::size_t count = 1) {
    return static_cast<T*>(Allocate(sizeof(T) * count, alignof(T)));
  }
  void Release();

 private:
  std::vector<std::unique_ptr<std::byte[]>> chunks_;
  std::byte* cursor_ = nullptr;
  std::size_t left_ = 0;
  std::size_t next_chunk_ = 4096;
};

// Values keyed by XT index. Dense low indexes live in a vector that grows geometrically while
// the keys stay dense; far, sparse keys go to a hash map, so memory follows the number of keys.
template <class T>
class IndexTable {
 public:
  const T* Find(std::uint32_t key) const {
    if (key < dense_.size()) return dense_[key] == T{} ? nullptr : &dense_[key];
    auto it = sparse_.find(key);
    return it == sparse_.end() ? nullptr : &it->second;
  }
  // The slot for `key`, created empty; null when memory runs out.
  T* Slot(std::uint32_t key) noexcept {
    try {
      if (key >= dense_.size() && WorthGrowing(key)) Grow(key);
      if (key < dense_.size()) {
        if (dense_[key] == T{}) ++used_;
        return &dense_[key];
      }
      auto [it, inserted] = sparse_.try_emplace(key);
      if (inserted) ++used_;
      return &it->second;
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }
  void Clear() {
    std::vector<T>().swap(dense_);
    std::unordered_map<std::uint32_t, T>().swap(sparse_);
    used_ = 0;
  }

 private:
  static constexpr std::size_t kMinDense = 1024;
  bool WorthGrowing(std::uint32_t key) const { return key < 4 * (used_ + kMinDense); }
  void Grow(std::uint32_t key) {
    std::size_t size = std::max<std::size_t>({kMinDense, 2 * dense_.size(), std::size_t{key} + 1});
    dense_.resize(size);
    for (auto it = sparse_.begin(); it != sparse_.end();) {
      if (it->first < size) {
        dense_[it->first] = it->second;
        it = sparse_.erase(it);
      } else {
        ++it;
      }
    }
  }
  std::vector<T> dense_;
  std::unordered_map<std::uint32_t, T> sparse_;
  std::size_t used_ = 0;
};

struct RefRange {
  std::uint32_t first = 0, count = 0;
  bool operator==(const RefRange&) const = default;
};

struct Input {
  std::FILE* stream = nullptr;
  std::unique_ptr<char[]> buffer;  // kInputBufferSize bytes, kept between reads
  std::size_t pos = 0, end = 0;
  std::int64_t consumed = 0;  // bytes of the stream before buffer[0]
  std::int64_t size = -1;     // bytes of the stream, -1 unknown
  int status = 0;
  int layout = 0;
  bool swap = false;
  std::uint32_t index_offset = 0;

  bool Refill();
  // Bytes not yet taken from the stream or the buffer; a large value when the size is unknown.
  std::int64_t Remaining() const {
    if (size < 0) return INT64_MAX / 16;
    return size - consumed - static_cast<std::int64_t>(pos);
  }
  int Next() {  // next byte as 0..255, or -1 at the end
    if (pos == end && !Refill()) return -1;
    return static_cast<unsigned char>(buffer[pos++]);
  }
  int Peek() {
    if (pos == end && !Refill()) return -1;
    return static_cast<unsigned char>(buffer[pos]);
  }
  void Fail(int code) {
    if (status == 0) status = code;
  }
};

// The writer's side of the I/O layer, apart from the reader's: its layout and byte order, and
// its status (a failed write, or a NaN or a bad logical written) that a save returns.
struct Output {
  XtWriteFunction write = nullptr;  // null: fwrite
  std::FILE* stream = nullptr;
  char line[96] = {};
  int line_length = 0;
  bool selective = false;
  int status = 0;
  int layout = 0;
  bool swap = false;

  void Fail(int code) {  // a failure replaces the NaN warning, never another failure
    if (status >= 0) status = code;
  }
};

struct XtState {
  // Store.
  std::vector<std::unique_ptr<xt_node[]>> pages;
  std::uint32_t record_count = 0;
  xt_node* current_record = nullptr;
  IndexTable<std::uint32_t> index_map;  // record number + 1
  bool has_map = false;
  std::int64_t highest = -1;
  std::optional<std::uint32_t> current_index, pending_index;
  bool recording = false;
  std::vector<std::uint32_t> references;
  IndexTable<RefRange> ranges;
  std::vector<std::uint8_t> marks;       // per record: selected
  std::vector<std::uint32_t> selection;  // marked record numbers
  bool has_selection = false;
  int face_count = 0;
  int status = 0;
  Arena arena;

  // Header and preamble.
  std::optional<std::string> header, content, schema_name;
  int schema_version = 0, base_schema_version = 0, user_field_count = 0;
  int layout = 0, mode = 0;
  std::int64_t unread = 0;
  int debug_copies = 0;  // copies of input streams made by this process, never reset

  // Node step.
  int current_type = -1, type_read_last = -1, skipped_types = 0;
  bool end_of_data = false;
  bool step_read_index = false;
  int part_block_fields = 0;  // field count of the checked part-list block, 0 unchecked
  std::bitset<kTypeLimit> read_seen, write_seen;

  Input in;
  Output out;
};

XtState& Lib();

// Store operations shared by the handlers.
xt_node* FindRecord(std::uint64_t index);          // no status change
std::int64_t RecordNumberOf(std::uint64_t index);  // -1 without a record
bool RegisterPending();                            // registers the pending index for the last record taken
void NoteOwnIndex(std::uint32_t index, bool stored);
bool IsSelected(std::uint64_t index);
bool SchemaBlocksExpected(int type);

// Text-layout integer reading with the value checked (for the layouts' readers).
std::int64_t ReadTextInteger();

}  // namespace xt
