// Storage, reference counts, additional data and error records of kernel objects.
#include "kernel/QxObject.h"

#include "src/object/KernelState.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

// Gives the kernel objects their storage, lifetime and attached data, all resting on one
// process-wide state made at first use. Blocks come from malloc and are counted, and a failed
// allocation shows up as null, not as an exception. Releasing the last reference destroys an
// object, but releases that happen during a destruction are queued in the shared state and worked
// off in a loop. Additional data hangs on an object as a linked list of entries, which the object
// owns and which may hold references of their own.
QxKernelState& KernelState() {
  static QxKernelState state;
  return state;
}

namespace {

QxKernelState& State() {
  return KernelState();
}

void* AllocateBlock(std::size_t size) noexcept {
  // malloc(0) may return null, which callers would take for failure, so a zero size asks for one
  // byte.
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block != nullptr) ++State().liveBlocks;
  return block;
}

void FreeBlock(void* block) noexcept {
  if (block == nullptr) return;
  --State().liveBlocks;
  std::free(block);
}

}  // namespace

void* QxgAllocateArray(std::size_t count, std::size_t elementSize) {
  // Rejects products that would wrap. With a 64-bit size_t and 8-byte elements the limit is 2^61 -
  // 1; a count of 2^61 would multiply to 0 and yield a tiny block.
  if (elementSize != 0 && count > static_cast<std::size_t>(-1) / elementSize) return nullptr;
  void* block = AllocateBlock(count * elementSize);
  if (block != nullptr) std::memset(block, 0, count * elementSize);
  return block;
}

void QxgFreeArray(void* array) {
  FreeBlock(array);
}

// Being noexcept, it makes a new expression yield null and skip the constructor on failure. That
// is why callers test the result of new.
void* QxgMemoryObject::operator new(std::size_t size) noexcept {
  return AllocateBlock(size);
}
void QxgMemoryObject::operator delete(void* storage) noexcept {
  FreeBlock(storage);
}
void* QxgMemoryObject::operator new[](std::size_t size) noexcept {
  return AllocateBlock(size);
}
void QxgMemoryObject::operator delete[](void* storage) noexcept {
  FreeBlock(storage);
}
std::int64_t QxgMemoryObject::LiveBlocks() {
  return State().liveBlocks;
}

void QxgCountedObject::ReleaseReference() {
  if (--references_ != 0) return;
  QxKernelState& state = State();
  // A destructor that releases its members comes back here. Queuing them keeps the stack flat: if
  // A holds B and B holds C, deleting A queues B, and the loop deletes B, which queues C.
  if (state.destroying) {
    state.pendingDestruction.push_back(this);
    return;
  }
  state.destroying = true;
  delete this;
  // The entry is popped before the delete, since that destructor may push more onto the same
  // vector.
  while (!state.pendingDestruction.empty()) {
    QxgCountedObject* next = state.pendingDestruction.back();
    state.pendingDestruction.pop_back();
    delete next;
  }
  state.destroying = false;
}

// Keeps the last error and a running count, and hands the code back so that it can be returned
// directly.
int QxgReportError(int code, const char16_t* /*sourceFile*/, int line, int /*reserved*/) {
  QxgReportedError& last = State().lastError;
  last.code = code;
  last.line = line;
  ++last.count;
  return code;
}

int QxgReportError(int code, const wchar_t* /*sourceFile*/, int line, int reserved) {
  return QxgReportError(code, static_cast<const char16_t*>(nullptr), line, reserved);
}

QxAdditionalDataEntry::QxAdditionalDataEntry(int typeId, QxgCountedObjectWithType* object, bool owned,
                                             bool copied)
    : type_id_(typeId), owned_(owned), copied_(copied), object_(object) {}

QxAdditionalDataEntry::~QxAdditionalDataEntry() {
  // Without a reference taken, the object is not touched, as it may be null or owned elsewhere.
  if (referenced_) object_->ReleaseReference();
}

void QxAdditionalDataEntry::TakeReference() {
  // The referenced_ flag makes repeated calls harmless: one reference is taken and the destructor
  // returns one.
  if (owned_ && object_ != nullptr && !referenced_) {
    object_->AddReference();
    referenced_ = true;
  }
}

void* QxAdditionalDataEntry::operator new(std::size_t size) noexcept {
  return AllocateBlock(size);
}
void QxAdditionalDataEntry::operator delete(void* storage) noexcept {
  FreeBlock(storage);
}

QxgObjectWithAdditionalData::QxgObjectWithAdditionalData(const QxgObjectWithAdditionalData& other)
    : QxgCountedObjectWithType(other) {
  QxAdditionalDataEntry** tail = &additional_;
  for (const QxAdditionalDataEntry* e = other.additional_; e != nullptr; e = e->next_) {
    // Entries not marked as copied stay behind. The others get a new entry that points to the same
    // object, in the original order.
    if (!e->copied_) continue;
    auto* copy = new QxAdditionalDataEntry(e->type_id_, e->object_, e->owned_, e->copied_);
    if (copy == nullptr) throw QxuMallocException(sizeof(QxAdditionalDataEntry));
    copy->TakeReference();
    *tail = copy;
    tail = &copy->next_;
  }
}

QxgObjectWithAdditionalData::~QxgObjectWithAdditionalData() {
  while (QxAdditionalDataEntry* entry = additional_) {
    // The head moves on before the delete, as the next pointer lives in the entry being freed.
    additional_ = entry->next_;
    delete entry;
  }
}

// The object owns the entry from here on and deletes it on removal or destruction.
int QxgObjectWithAdditionalData::AddAdditionalData(QxAdditionalDataEntry* entry) {
  if (entry == nullptr) return 1;
  // Appended, so that entries keep the order in which they were given.
  QxAdditionalDataEntry** tail = &additional_;
  while (*tail != nullptr)
    tail = &(*tail)->next_;
  entry->next_ = nullptr;
  entry->TakeReference();
  *tail = entry;
  return 0;
}

QxgCountedObjectWithType* QxgObjectWithAdditionalData::FindAdditionalData(int typeId) const {
  for (const QxAdditionalDataEntry* e = additional_; e != nullptr; e = e->next_) {
    // With several entries of one type, the earliest added wins.
    if (e->type_id_ == typeId) return e->object_;
  }
  return nullptr;
}

int QxgObjectWithAdditionalData::RemoveAdditionalData(int typeId) {
  int removed = 0;
  // link points at the pointer that leads to the current entry, so unlinking the head needs no
  // special case. It stays put after a removal, so adjacent matches are caught too.
  QxAdditionalDataEntry** link = &additional_;
  while (QxAdditionalDataEntry* e = *link) {
    if (e->type_id_ == typeId) {
      *link = e->next_;
      delete e;
      ++removed;
    } else {
      link = &e->next_;
    }
  }
  return removed;
}
