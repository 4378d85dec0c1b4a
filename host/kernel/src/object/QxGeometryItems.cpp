// Items that hold curves and surfaces.
#include "kernel/QxItems.h"
#include "kernel/geometry/QxgCurve.h"
#include "kernel/geometry/QxgSurface.h"

// Wraps curves and surfaces as items that share ownership of their geometry by reference count:
// the constructor adds one reference and the destructor gives it back, so the geometry outlives
// the item's use of it. A curve item may also carry an interval, which is stored just when one is
// given and it is not empty. Curve items are made through the QxCreateCurveItem functions, which
// refuse a null curve.
QxCurveItem::QxCurveItem(QxgCurve* curve, const QxgInterval* interval) : curve_(curve) {
  if (curve_ != nullptr) curve_->AddReference();
  if (interval != nullptr && !interval->IsEmpty()) {
    start_ = interval->start;
    end_ = interval->end;
    has_interval_ = true;
  }
}

QxCurveItem::~QxCurveItem() {
  if (curve_ != nullptr) curve_->ReleaseReference();
}

// Returns 1 for a null curve and 2 when allocation yields null; out is written on success alone.
int QxCreateCurveItem(QxgCurve* curve, const QxgInterval* interval, int /*reserved*/, QxCurveItem*& out) {
  if (curve == nullptr) return 1;
  auto* item = new QxCurveItem(curve, interval);
  if (item == nullptr) return 2;
  out = item;
  return 0;
}

int QxCreateCurveItem(QxgCurve* curve, const QxgInterval* interval, int reserved,
                      QxSmartPtr<QxRepresentationItem>& out) {
  QxCurveItem* item = nullptr;
  // Delegates to the raw-pointer overload, so both report the same status codes.
  const int status = QxCreateCurveItem(curve, interval, reserved, item);
  if (status == 0) out = item;
  return status;
}

QxSurfaceItem::QxSurfaceItem(QxgSurface* surface) : surface_(surface) {
  if (surface_ != nullptr) surface_->AddReference();
}

QxSurfaceItem::~QxSurfaceItem() {
  if (surface_ != nullptr) surface_->ReleaseReference();
}
