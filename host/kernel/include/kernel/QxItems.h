// Representation items: what a part definition holds. Curve, surface and point items, sets of
// items, coordinate systems, and an item that stands for a product occurrence. B-rep and
// tessellated models derive from QxRepresentationItem too.
//
// This header names geometry, transformations and values by declaration only, so that it can
// be included beside any of them.
#pragma once

#include "kernel/QxEntity.h"
#include "kernel/QxTArray.h"

class QxgCurve;
class QxgSurface;
struct QxgInterval;
class QxMatrix;
class QxTransformation;
class QxCoordinateSystem;
class QxProductOccurrence;

// Item kinds passed by callers.
namespace QxItemKind {
inline constexpr int kClosedBrep = 1000026;
inline constexpr int kOpenBrep = 1000028;
inline constexpr int kTessellation = 1000029;
inline constexpr int kFacetedSheet = 1000030;
inline constexpr int kOneFaceBrep = 1000058;
}  // namespace QxItemKind

class QxRepresentationItem : public QxEntity {
  QX_CLASS(QxRepresentationItem, 1000400, QxEntity)
 public:
  QxRepresentationItem();
  QxRepresentationItem(const QxRepresentationItem& other);
  ~QxRepresentationItem() override;

  int GetKind() const { return kind_; }
  void SetKind(int kind) { kind_ = kind; }

  // The item's placement in its holder: a coordinate system (shared, counted), or none.
  void SetLocation(QxCoordinateSystem* location);
  QxCoordinateSystem* GetLocation() const;

  // Applies `transformation` after every earlier one. Answers 0, non-zero when the map is not
  // finite or cannot be stored. Items whose geometry can take the map directly may override.
  virtual int ApplyTransformation(const QxTransformation& transformation);
  // The transformations applied so far, composed (null when none).
  const QxTransformation* GetAppliedTransformation() const;
  // Location x applied transformations: the map from the item's own coordinates to its holder's.
  void GetPlacement(QxMatrix& out) const;

 protected:
  // The composed map of earlier ApplyTransformation calls, owned (count -1).
  void SetAppliedTransformation(QxTransformation* transformation);

 private:
  int kind_ = 0;
  QxSmartPtr<QxCoordinateSystem> location_;
  QxOwnedPtr<QxTransformation> applied_;
};

// Items in order, each holding one reference.
class QxRepresentationItemSet : public QxRepresentationItem {
  QX_CLASS(QxRepresentationItemSet, 1000401, QxRepresentationItem)
 public:
  QxRepresentationItemSet() = default;
  ~QxRepresentationItemSet() override;
  // Appends `item`; refuses null and an item that contains this set (1).
  int AddItem(QxRepresentationItem* item);
  // Removes item `index`; the later ones move down.
  void RemoveItem(std::uint32_t index);
  const QxTArray<QxSmartPtr<QxRepresentationItem>>& GetItems() const { return items_; }
  // True when `item` is this set or held by it at any depth.
  bool Contains(const QxRepresentationItem* item) const;

 private:
  QxTArray<QxSmartPtr<QxRepresentationItem>> items_;
  std::uint32_t held_by_sets_ = 0;  // sets that hold this one: none, and no cycle can close
};

// A curve over a parameter interval (the curve's own when none was given).
class QxCurveItem : public QxRepresentationItem {
  QX_CLASS(QxCurveItem, 1000402, QxRepresentationItem)
 public:
  // Takes a reference on `curve`. `interval` null or empty: the curve's own interval.
  explicit QxCurveItem(QxgCurve* curve, const QxgInterval* interval = nullptr);
  QxCurveItem(QxgCurve* curve, int reserved) : QxCurveItem(curve, nullptr) { (void)reserved; }
  ~QxCurveItem() override;

  QxgCurve* GetCurve() const { return curve_; }
  bool HasInterval() const { return has_interval_; }
  double GetStart() const { return start_; }
  double GetEnd() const { return end_; }

 private:
  QxgCurve* curve_;  // one reference held
  double start_ = 1.0, end_ = -1.0;
  bool has_interval_ = false;
};

// Makes a curve item: 0 and the item (count 0) in `out`, or non-zero for a null curve or an
// allocation failure (`out` untouched).
int QxCreateCurveItem(QxgCurve* curve, const QxgInterval* interval, int reserved, QxCurveItem*& out);
int QxCreateCurveItem(QxgCurve* curve, const QxgInterval* interval, int reserved,
                      QxSmartPtr<QxRepresentationItem>& out);

// An unbounded surface.
class QxSurfaceItem : public QxRepresentationItem {
  QX_CLASS(QxSurfaceItem, 1000403, QxRepresentationItem)
 public:
  explicit QxSurfaceItem(QxgSurface* surface);  // takes a reference
  ~QxSurfaceItem() override;
  QxgSurface* GetSurface() const { return surface_; }

 private:
  QxgSurface* surface_;
};

// A point.
class QxPoint : public QxRepresentationItem {
  QX_CLASS(QxPoint, 1000404, QxRepresentationItem)
 public:
  explicit QxPoint(const double xyz[3]) : xyz_{xyz[0], xyz[1], xyz[2]} {}
  QxPoint(double x, double y, double z) : xyz_{x, y, z} {}
  const double* GetCoordinates() const { return xyz_; }

 private:
  double xyz_[3];
};

// A coordinate system: an item holding one transformation exclusively.
class QxCoordinateSystem : public QxRepresentationItem {
  QX_CLASS(QxCoordinateSystem, 1000405, QxRepresentationItem)
 public:
  QxCoordinateSystem();
  // Holds `transformation` (a clone when it is counted elsewhere).
  explicit QxCoordinateSystem(QxTransformation* transformation);
  QxCoordinateSystem(const QxCoordinateSystem& other);
  ~QxCoordinateSystem() override;
  QxCoordinateSystem* Clone() const;

  QxTransformation* GetTransformation() const { return transformation_.Get(); }
  void SetTransformation(QxTransformation* transformation);
  void GetMatrix(QxMatrix& out) const;

 private:
  QxOwnedPtr<QxTransformation> transformation_;
};

// A product occurrence standing where a representation item is needed: it can be transformed,
// named and added to sets and parts, and keeps the occurrence alive after its model file goes.
class QxOccurrenceItem : public QxRepresentationItem {
  QX_CLASS(QxOccurrenceItem, 1000406, QxRepresentationItem)
 public:
  explicit QxOccurrenceItem(QxProductOccurrence* occurrence);  // takes a reference
  ~QxOccurrenceItem() override;
  QxProductOccurrence* GetOccurrence() const { return occurrence_; }

 private:
  QxProductOccurrence* occurrence_;
};
