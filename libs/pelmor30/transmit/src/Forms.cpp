// Field lists of the analytic form nodes that surface data refers to.
#include "Handlers.h"

namespace xt {

// Lists the fields of nine analytic forms in the order they lie in the file. One list serves both
// directions: `Handle` runs it with `NodeReader` on receive and with `NodeWriter` on transmit.
// Each call moves the file position, so adding, dropping or reordering one shifts the fields after
// it. No list tests the schema version.
template <class Io>
void Transfer(Io& io, XtPlaneForm& n) {
  io.Vector(n.pvec);
  io.Vector(n.normal);
}
template <class Io>
void Transfer(Io& io, XtCylinderForm& n) {
  io.Vector(n.pvec);
  io.Vector(n.normal);
  io.Real(n.radius);
  io.Letter(n.sense);
}
template <class Io>
void Transfer(Io& io, XtConeForm& n) {
  io.Vector(n.pvec);
  io.Vector(n.normal);
  io.Real(n.radius);
  io.Real(n.sin_half_angle);
  io.Real(n.cos_half_angle);
  io.Letter(n.sense);
}
template <class Io>
void Transfer(Io& io, XtSphereForm& n) {
  io.Vector(n.centre);
  io.Real(n.radius);
  io.Letter(n.sense);
}
template <class Io>
void Transfer(Io& io, XtTorusForm& n) {
  io.Vector(n.centre);
  io.Vector(n.axis);
  io.Real(n.major_radius);
  io.Real(n.minor_radius);
  io.Letter(n.sense);
}
template <class Io>
void Transfer(Io& io, XtSweptForm& n) {
  io.Vector(n.sweep);
  io.Letter(n.subtype);
}
template <class Io>
void Transfer(Io& io, XtSweptUvForm& n) {
  io.Vector(n.sweep_u);
  io.Vector(n.sweep_v);
  io.Letter(n.subtype_u);
  io.Letter(n.subtype_v);
}
template <class Io>
void Transfer(Io& io, XtSpunForm& n) {
  io.Vector(n.base);
  io.Vector(n.axis);
  io.Letter(n.subtype);
}
template <class Io>
void Transfer(Io& io, XtVarRadiusPipeForm& n) {
  io.Real(n.max_radius);
  io.Real(n.min_radius);
  io.Letter(n.max_radius_bdry);
  io.Letter(n.min_radius_bdry);
}

// The slot is the node type number and `Transmit` writes `Node::kType`, so the two must agree for
// a saved form to reach the same handler again. With `kWritten` alone, no element count precedes
// the index.
void RegisterForms(HandlerTable& t) {
  t[150] = Handle<XtPlaneForm, kWritten>;
  t[151] = Handle<XtCylinderForm, kWritten>;
  t[152] = Handle<XtConeForm, kWritten>;
  t[153] = Handle<XtSphereForm, kWritten>;
  t[154] = Handle<XtTorusForm, kWritten>;
  t[155] = Handle<XtSweptForm, kWritten>;
  t[156] = Handle<XtSweptUvForm, kWritten>;
  t[157] = Handle<XtSpunForm, kWritten>;
  t[158] = Handle<XtVarRadiusPipeForm, kWritten>;
}

}  // namespace xt
