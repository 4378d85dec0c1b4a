// The kernel's object core: storage, intrusive reference counts, class ids and additional
// data, the pointers that hold kernel objects, and the two exceptions of header-level code.
//
// Every kernel object derives from QxMemoryManageableObject. Its bases are, from the nearest:
// QxgObjectWithAdditionalData, QxgCountedObjectWithType, QxgCountedObject, QxgMemoryObject.
// The virtual operations begin with the deleting destructor, the class id, IsKindOf and the
// class name. A count is 0 right after construction; releasing the last reference destroys the
// object. A count of -1 marks an object held by exactly one owner (QxOwnedPtr).
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

// Raised by header-level code when a kernel object that must exist is null.
class QxStrongAssertFailed {
 public:
  explicit QxStrongAssertFailed(const char* what) : what_(what) {}
  const char* What() const { return what_; }

 private:
  const char* what_;
};

// Raised when a zero-filled block cannot be allocated.
class QxuMallocException {
 public:
  explicit QxuMallocException(std::size_t bytes) : bytes_(bytes) {}
  std::size_t Bytes() const { return bytes_; }

 private:
  std::size_t bytes_;
};

// Throws QxStrongAssertFailed when `pointer` is null; gives it back otherwise.
template <class T>
T* QxStrongAssert(T* pointer, const char* what = "required kernel object is null") {
  if (pointer == nullptr) throw QxStrongAssertFailed(what);
  return pointer;
}

// Plain arrays of values: zero-filled, null on failure (count * size overflowing included).
void* QxgAllocateArray(std::size_t count, std::size_t elementSize);
void QxgFreeArray(void* array);
template <class T>
T* QxgAllocateArray(std::size_t count) {
  return static_cast<T*>(QxgAllocateArray(count, sizeof(T)));
}

// Records a kernel error at the place where a caller met it (code, source path, line, 0).
// Answers the code; callers ignore the result and return their own.
int QxgReportError(int code, const wchar_t* sourceFile, int line, int reserved);
int QxgReportError(int code, const char16_t* sourceFile, int line, int reserved);

// One row of the class-id table: the id, the class name and the row of the base class.
// IsKindOf answers true for the class's own id, the ids of all its bases and 0.
struct QxClassInfo {
  int id;
  const char* name;
  const QxClassInfo* base;

  constexpr bool IsKindOf(int other) const {
    if (other == 0) return true;
    for (const QxClassInfo* row = this; row != nullptr; row = row->base) {
      if (row->id == other) return true;
    }
    return false;
  }
};

// The class ids that callers test. Ids of classes no caller tests are the kernel's own choice
// and sit with their classes.
namespace QxClassId {
inline constexpr int kObject = 1;
inline constexpr int kBSplineCurve = 14033;
inline constexpr int kCurve = 14300;
inline constexpr int kConic = 14303;
inline constexpr int kCircle = 14304;
inline constexpr int kLine = 14305;
inline constexpr int kIntersectionCurve = 14308;
inline constexpr int kCurveOnSurface = 14310;
inline constexpr int kCompositeCurve = 14313;
inline constexpr int kLinearLaw = 14411;
inline constexpr int kBSplineSurface = 15002;
inline constexpr int kPlane = 15011;
inline constexpr int kExtrusion = 15021;
inline constexpr int kRevolution = 15022;
inline constexpr int kCone = 15033;
inline constexpr int kOffsetSurface = 15037;
inline constexpr int kRollingBallBlend = 15039;
inline constexpr int kBlendBoundarySurface = 15071;
inline constexpr int kVertex = 1000004;
}  // namespace QxClassId

// Declares a class's row of the class-id table and answers it. Use inside the class body:
//   QX_CLASS(QxgLine, QxClassId::kLine, QxgCurve)
// (the base's row must be declared, so the base is a kernel class with QX_CLASS too).
#define QX_CLASS(Name, Id, Base)                                         \
 public:                                                                 \
  static constexpr QxClassInfo kClassInfo{Id, #Name, &Base::kClassInfo}; \
  const QxClassInfo& GetClassInfo() const override {                     \
    return kClassInfo;                                                   \
  }

// Storage of every kernel object. operator new answers null on failure, so that a
// new-expression gives null rather than throwing; the caller tests it.
class QxgMemoryObject {
 public:
  QxgMemoryObject() = default;
  QxgMemoryObject(const QxgMemoryObject&) = default;
  QxgMemoryObject& operator=(const QxgMemoryObject&) = default;
  virtual ~QxgMemoryObject() = default;

  static void* operator new(std::size_t size) noexcept;
  static void operator delete(void* storage) noexcept;
  // Arrays of kernel objects: the compiler keeps the element count in front of the elements.
  static void* operator new[](std::size_t size) noexcept;
  static void operator delete[](void* storage) noexcept;
  // Placement form, for storage the caller already owns.
  static void* operator new(std::size_t, void* storage) noexcept { return storage; }
  static void operator delete(void*, void*) noexcept {}

  // Live kernel objects and blocks (objects and plain arrays), for leak checks.
  static std::int64_t LiveBlocks();
};

// A 32-bit reference count after the table pointer.
class QxgCountedObject : public QxgMemoryObject {
 public:
  QxgCountedObject() = default;
  // A copy is a new object: it starts without references.
  QxgCountedObject(const QxgCountedObject&) : QxgMemoryObject() {}
  QxgCountedObject& operator=(const QxgCountedObject&) { return *this; }

  std::int32_t GetReferenceCount() const { return references_; }
  // Hand-over and exclusive ownership write the count directly.
  void SetReferenceCount(std::int32_t count) { references_ = count; }
  void AddReference() { ++references_; }
  // Subtracts 1 and destroys the object at 0. Destruction is queued while another release
  // is running, so that releasing a long chain of objects does not recurse.
  void ReleaseReference();

 private:
  std::int32_t references_ = 0;
};

// Adds the class id, IsKindOf and the class name, answered from the class-id table.
class QxgCountedObjectWithType : public QxgCountedObject {
 public:
  static constexpr QxClassInfo kClassInfo{QxClassId::kObject, "QxgCountedObjectWithType", nullptr};

  virtual int GetClassId() const { return GetClassInfo().id; }
  virtual bool IsKindOf(int classId) const { return GetClassInfo().IsKindOf(classId); }
  virtual const char* GetClassName() const { return GetClassInfo().name; }
  virtual const QxClassInfo& GetClassInfo() const { return kClassInfo; }
};

class QxgObjectWithAdditionalData;

// One item of additional data: a type id and a kernel object, with whether the entry owns the
// object and whether the object goes with copies of its holder. An owning entry takes its
// reference when it is attached, so a caller hands the object over (count back to 0) first.
class QxAdditionalDataEntry {
 public:
  QxAdditionalDataEntry(int typeId, QxgCountedObjectWithType* object, bool owned, bool copied);
  ~QxAdditionalDataEntry();
  QxAdditionalDataEntry(const QxAdditionalDataEntry&) = delete;
  QxAdditionalDataEntry& operator=(const QxAdditionalDataEntry&) = delete;

  static void* operator new(std::size_t size) noexcept;
  static void operator delete(void* storage) noexcept;

  int GetTypeId() const { return type_id_; }
  QxgCountedObjectWithType* GetObject() const { return object_; }
  bool IsCopied() const { return copied_; }
  QxAdditionalDataEntry* GetNext() const { return next_; }

 private:
  friend class QxgObjectWithAdditionalData;
  void TakeReference();

  int type_id_;
  bool owned_;
  bool copied_;
  bool referenced_ = false;
  QxgCountedObjectWithType* object_;
  QxAdditionalDataEntry* next_ = nullptr;
};

// A counted, typed object that carries additional-data items (one pointer when it has none).
class QxgObjectWithAdditionalData : public QxgCountedObjectWithType {
 public:
  QxgObjectWithAdditionalData() = default;
  // Copies carry the entries marked to be copied.
  QxgObjectWithAdditionalData(const QxgObjectWithAdditionalData& other);
  QxgObjectWithAdditionalData& operator=(const QxgObjectWithAdditionalData&) = delete;
  ~QxgObjectWithAdditionalData() override;

  // Takes the entry over (null entries are refused). Answers 0 on success.
  int AddAdditionalData(QxAdditionalDataEntry* entry);
  // The object of the first entry with this type id, or null.
  QxgCountedObjectWithType* FindAdditionalData(int typeId) const;
  const QxAdditionalDataEntry* GetFirstAdditionalData() const { return additional_; }
  // Removes and destroys every entry with this type id; answers how many went.
  int RemoveAdditionalData(int typeId);

 private:
  QxAdditionalDataEntry* additional_ = nullptr;
};

// The base of every kernel object.
class QxMemoryManageableObject : public QxgObjectWithAdditionalData {
 public:
  static constexpr QxClassInfo kClassInfo{2, "QxMemoryManageableObject",
                                          &QxgCountedObjectWithType::kClassInfo};
  const QxClassInfo& GetClassInfo() const override { return kClassInfo; }

  QxMemoryManageableObject() = default;
  QxMemoryManageableObject(const QxMemoryManageableObject&) = default;
};

// Safe cast by class id: the object when it is of the class (or derived), null otherwise.
template <class T, class U>
T* QxDynamicCast(U* object) {
  return object != nullptr && object->IsKindOf(T::kClassInfo.id) ? static_cast<T*>(object) : nullptr;
}

// Holds exactly one reference.
template <class T>
class QxSmartPtr {
 public:
  QxSmartPtr() = default;
  QxSmartPtr(T* object) : object_(object) { Take(); }  // NOLINT: implicit like a pointer
  QxSmartPtr(const QxSmartPtr& other) : object_(other.object_) { Take(); }
  QxSmartPtr(QxSmartPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  template <class U>
  QxSmartPtr(const QxSmartPtr<U>& other) : object_(other.Get()) {  // NOLINT: upcast
    Take();
  }
  ~QxSmartPtr() { Drop(); }

  QxSmartPtr& operator=(T* object) {
    if (object != object_) {
      T* old = std::exchange(object_, object);
      Take();
      if (old != nullptr) old->ReleaseReference();
    }
    return *this;
  }
  QxSmartPtr& operator=(const QxSmartPtr& other) { return *this = other.object_; }
  QxSmartPtr& operator=(QxSmartPtr&& other) noexcept {
    if (this != &other) {
      Drop();
      object_ = std::exchange(other.object_, nullptr);
    }
    return *this;
  }

  T* Get() const { return object_; }
  T* operator->() const { return QxStrongAssert(object_); }
  T& operator*() const { return *QxStrongAssert(object_); }
  explicit operator bool() const { return object_ != nullptr; }
  bool operator==(const QxSmartPtr& other) const { return object_ == other.object_; }
  bool operator==(const T* other) const { return object_ == other; }

  // Hand-over: sets the count back to 0 and gives up the pointer without releasing it, for a
  // kernel operation that takes the object over.
  T* HandOver() {
    if (object_ != nullptr) object_->SetReferenceCount(0);
    return std::exchange(object_, nullptr);
  }
  void Reset() { Drop(); }

 private:
  void Take() {
    if (object_ != nullptr) object_->AddReference();
  }
  void Drop() {
    if (T* old = std::exchange(object_, nullptr)) old->ReleaseReference();
  }

  T* object_ = nullptr;
};

// Exclusive ownership: the held object's count is -1. Taking an object that someone else
// already counts takes a clone of it (T::Clone, a new object) instead.
template <class T>
class QxOwnedPtr {
 public:
  QxOwnedPtr() = default;
  explicit QxOwnedPtr(T* object) { Set(object); }
  QxOwnedPtr(const QxOwnedPtr& other) { Set(other.object_); }
  QxOwnedPtr(QxOwnedPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  ~QxOwnedPtr() { Reset(); }
  QxOwnedPtr& operator=(const QxOwnedPtr& other) {
    if (this != &other) Set(other.object_);
    return *this;
  }
  QxOwnedPtr& operator=(QxOwnedPtr&& other) noexcept {
    if (this != &other) {
      Reset();
      object_ = std::exchange(other.object_, nullptr);
    }
    return *this;
  }

  // Holds `object`, or a clone of it when its count is not 0; answers what is held (null when
  // a clone could not be made).
  T* Set(T* object) {
    if (object == object_) return object_;
    T* held = object;
    if (held != nullptr && held->GetReferenceCount() != 0) held = static_cast<T*>(held->Clone());
    Reset();
    object_ = held;
    if (object_ != nullptr) object_->SetReferenceCount(-1);
    return object_;
  }
  // Releases the object: its count becomes 0 and it is deleted.
  void Reset() {
    if (T* old = std::exchange(object_, nullptr)) {
      old->SetReferenceCount(0);
      delete old;
    }
  }
  // Gives the object up without deleting it (count back to 0).
  T* Detach() {
    if (object_ != nullptr) object_->SetReferenceCount(0);
    return std::exchange(object_, nullptr);
  }

  T* Get() const { return object_; }
  T* operator->() const { return QxStrongAssert(object_); }
  T& operator*() const { return *QxStrongAssert(object_); }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  T* object_ = nullptr;
};
