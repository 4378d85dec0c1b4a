// Field lists of the Bezier and B-spline segment and patch nodes.
#include "Handlers.h"

namespace xt {

// One field list serves each Io it is instantiated with, so the order of the calls is the order in
// the stream; moving or adding a line changes the layout.
template <class Io>
void Transfer(Io& io, XtBezierCurve& n) {
  io.Short(n.vertex_dimension);
  io.ShortFrom(11003, n.segment_count);
  io.Short(n.order);
  io.Letter(n.check);
  // The array comes last, and its length is taken from Count(io), not from segment_count.
  io.Ints(n.segments, Count(io));
}

template <class Io>
void Transfer(Io& io, XtBezierSurf& n) {
  io.Short(n.vertex_dimension);
  io.ShortFrom(11003, n.col_count);
  io.ShortFrom(11003, n.row_count);
  io.Short(n.u_order);
  io.Short(n.v_order);
  io.Letter(n.check);
  io.Ints(n.patch, Count(io));
}

template <class Io>
void Transfer(Io& io, XtBsplineCurve& n) {
  io.Ptr(n.knot_vector);
  io.Short(n.vertex_dimension);
  io.ShortFrom(11003, n.vertex_count);
  io.Short(n.order);
  io.Ptr(n.bspline_vertices);
}

// Knots go row first but the counts go column first. The two orders are not to be evened out.
template <class Io>
void Transfer(Io& io, XtBsplineSurf& n) {
  io.Ptr(n.row_knots);
  io.Ptr(n.col_knots);
  io.Short(n.vertex_dimension);
  io.ShortFrom(11003, n.col_count);
  io.ShortFrom(11003, n.row_count);
  io.Short(n.u_order);
  io.Short(n.v_order);
  io.Ptr(n.bspline_vertices);
}

template <class Io>
void Transfer(Io& io, XtKnotVector& n) {
  io.Logical(n.periodic);
  io.IntFrom(11003, n.knot_count);
  io.Reals(n.knot, Count(io));
}

template <class Io>
void Transfer(Io& io, XtSuperSegment& n) {
  io.Real(n.split);
  io.Ptr(n.first);
  io.Ptr(n.last);
  // At version 1011 the node ends after `last`; from 1012 on the length follows.
  if (io.v > 1011) io.Real(n.t_length);
}

template <class Io>
void Transfer(Io& io, XtSuperPatch& n) {
  io.Real(n.split);
  io.Letter(n.split_dir);
  io.Ptr(n.first);
  io.Ptr(n.last);
  if (io.v > 1011) {
    io.Real(n.u_length);
    io.Real(n.v_length);
  }
}

template <class Io>
void Transfer(Io& io, XtBasicSegment& n) {
  io.Real(n.t_length);
  io.Reals(n.bezier_vertices, Count(io));
}

template <class Io>
void Transfer(Io& io, XtBasicPatch& n) {
  io.Real(n.u_length);
  io.Real(n.v_length);
  io.Reals(n.bezier_vertices, Count(io));
}

void RegisterPatches(HandlerTable& t) {
  // Types whose Transfer calls Count(io) for an array are registered with kArray, the others with
  // kWritten alone. A list that gains or loses its array needs its flags changed here too.
  constexpr unsigned kArray = kWritten | kVariable | kOwnsArray;
  t[103] = Handle<XtBezierCurve, kArray>;
  t[104] = Handle<XtBezierSurf, kArray>;
  t[43] = Handle<XtBsplineCurve, kWritten>;
  t[66] = Handle<XtBsplineSurf, kWritten>;
  t[44] = Handle<XtKnotVector, kArray>;
  t[47] = Handle<XtSuperSegment, kWritten>;
  t[105] = Handle<XtSuperPatch, kWritten>;
  t[42] = Handle<XtBasicSegment, kArray>;
  t[64] = Handle<XtBasicPatch, kArray>;
}

}  // namespace xt
