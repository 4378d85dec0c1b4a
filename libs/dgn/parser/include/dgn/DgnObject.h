// The root of the element class model. Every object the parser makes answers a fixed class
// id, a kind test against any class id and its class name; readers dispatch on the ids and
// then convert the pointer with DgnCast.
#pragma once

#include <cstdint>
#include <memory>

// Windows headers rename GetClassName; keep the member's name the same in every source.
#ifdef GetClassName
#undef GetClassName
#endif

// The fixed class ids. 44 and 49 belong to no class.
struct DgnClass {
  enum Id : std::int32_t {
    DgnObject = 0,
    DGNDependencyAttribute = 1,
    DGNDisplayHeader = 2,
    DGNDisplayHeaderProperties = 3,
    DGNElemApplication = 4,
    DGNElemArc = 5,
    DGNElemBSplineCurveHeader = 6,
    DGNElemBSplineSurfaceBoundary = 7,
    DGNElemBSplineSurfaceHeader = 8,
    DGNElemCellHeader = 9,
    DGNElemCellLibrary = 10,
    DGNElemColorTable = 11,
    DGNElemComplexHeader = 12,
    DGNElemCone = 13,
    DGNElemCore = 14,
    DGNElemEllipse = 15,
    DGNElementHeader = 16,
    DGNElemGeometryHeader = 17,
    DGNElemHeader = 18,
    DGNElemKnotWeight = 19,
    DGNElemLine = 20,
    DGNElemMatrixDoubleData = 21,
    DGNElemMatrixHeader = 22,
    DGNElemMatrixIntData = 23,
    DGNElemMeshHeader = 24,
    DGNElemMultiPoint = 25,
    DGNElemParametricGeometry = 26,
    DGNElemRasterComponent = 27,
    DGNElemRasterHeader = 28,
    DGNElemReferenceFile = 29,
    DGNElemSharedCellDefn = 30,
    DGNElemSharedCellElem = 31,
    DGNElemSmartGeometry = 32,
    DGNElemTCB = 33,
    DGNElemTableEntry = 34,
    DGNElemTableHeader = 35,
    DGNElemTagSet = 36,
    DGNElemTagValue = 37,
    DGNElemText = 38,
    DGNElemTextNode = 39,
    DGNHeader = 40,
    DGNLineStyleInfo = 41,
    DGNModel = 42,
    DGNModelHeader = 43,
    DGNPoint = 45,
    DGNScanRange = 46,
    DGNSmartGeometryInterface = 47,
    DGNSymbology = 48,
    DGNViewFlags = 50,
    DGNViewInfo = 51,
    DGNExtendedColors = 52,
    DGNGlobalProperty = 53,
    DGNGlobalPropertyBuffer = 54,
    DGNGlobalPropertyCompressedParasolid = 55,
    DGNGlobalPropertyGeometry = 56,
    DGNGlobalPropertyHeader = 57,
    DGNGlobalPropertyMatrix = 58,
    DGNGlobalPropertyXML = 59,
    DGNProperty = 60,
    DGNPropertyGeometry = 61,
    DGNPropertyMatrix = 62,
    DGNPropertyMesh = 63,
    DGNPropertyPoints = 64,
    DGNPropertyTransformation = 65,
  };
  static constexpr std::int32_t kCount = 66;
  static constexpr std::int32_t kNone = -1;
};

// The class table: name and bases of each id (null name: no class).
const char* DgnClassName(std::int32_t id);
// True for `id` equal to `classId`, one of its bases (first and second) or 0.
bool DgnClassIsKindOf(std::int32_t classId, std::int32_t id);

// The identity operations of one class of the model.
#define DGN_CLASS(Name)                                    \
 public:                                                   \
  static constexpr std::int32_t kClassId = DgnClass::Name; \
  std::int32_t GetClassId() const override {               \
    return kClassId;                                       \
  }                                                        \
  bool IsKindOf(std::int32_t id) const override {          \
    return DgnClassIsKindOf(kClassId, id);                 \
  }                                                        \
  const char* GetClassName() const override {              \
    return #Name;                                          \
  }

class DgnObject {
 public:
  static constexpr std::int32_t kClassId = DgnClass::DgnObject;
  virtual std::int32_t GetClassId() const { return kClassId; }
  virtual bool IsKindOf(std::int32_t id) const { return id == kClassId; }
  virtual const char* GetClassName() const = 0;
  virtual ~DgnObject() = default;

 protected:
  DgnObject() = default;
  DgnObject(const DgnObject&) = default;
  DgnObject& operator=(const DgnObject&) = default;
};

class DGNSmartGeometryInterface;

// The object as class T when it is of that kind, else null. The smart-geometry interface is
// a second base outside the tree, reached by a real cross-cast.
template <class T, class From>
T* DgnCast(From* object) {
  if (!object || !object->IsKindOf(T::kClassId)) return nullptr;
  if constexpr (T::kClassId == DgnClass::DGNSmartGeometryInterface) {
    return dynamic_cast<T*>(object);
  } else {
    return static_cast<T*>(object);
  }
}

template <class T, class From>
std::shared_ptr<T> DgnCast(const std::shared_ptr<From>& object) {
  if (T* cast = DgnCast<T>(object.get())) return std::shared_ptr<T>(object, cast);
  return nullptr;
}
