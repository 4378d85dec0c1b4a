// Handles on shared curves and surfaces: writing through one never changes what other holders
// see, because a shared object is copied first.
#pragma once

#include "kernel/geometry/QxgCurve.h"
#include "kernel/geometry/QxgSurface.h"

template <class T>
class QxgGeometryHandle {
 public:
  QxgGeometryHandle() = default;
  explicit QxgGeometryHandle(T* object) : object_(object) {}
  T* Get() const { return object_.Get(); }
  // The object, copied first when someone else holds it too; null when the copy fails.
  T* GetWritable() {
    if (object_ && object_->GetReferenceCount() > 1) object_ = static_cast<T*>(object_->Copy());
    return object_.Get();
  }

 private:
  QxSmartPtr<T> object_;
};

using QxgCurveHandle = QxgGeometryHandle<QxgCurve>;
using QxgSurfaceHandle = QxgGeometryHandle<QxgSurface>;
