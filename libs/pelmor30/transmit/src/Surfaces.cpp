// Field lists of the surface nodes (after the surface header) and of the surface-data nodes.
#include "Handlers.h"

namespace xt {

// Lists, for surface nodes and the nodes that hold their data, the fields that pass through an Io
// object in transmit-file order. The sequence of calls is the format itself, so moving one line
// shifts every later field of the node. The version in io.v decides which fields take part and
// where they stand. Surface nodes begin with the shared header and go on with their own fields,
// while the NURBS, knot and surface-data nodes have no such header. RegisterSurfaces ties each
// node struct to its type number in the handler table.
template <class Io>
void TransferSurfaceHeader(Io& io, XtSurfaceHeader& n) {
  io.Int(n.node_id);
  io.Ptr(n.attributes_groups);
  io.Ptr(n.owner);
  io.Ptr(n.next);
  io.Ptr(n.previous);
  // The two version tests overlap: version 5030 carries both geometric_owner and use_count,
  // version 5020 only use_count, and version 5033 only geometric_owner. The sense character closes
  // the header in every case.
  if (From(io.v, 5021)) io.Ptr(n.geometric_owner);
  if (Before(io.v, 5033)) io.Short(n.use_count);
  io.Char(n.sense);
}

template <class Io>
void Transfer(Io& io, XtPlane& n) {
  TransferSurfaceHeader(io, n);
  io.Vector(n.point_on_plane);
  io.Vector(n.normal);
  // The x axis is the last field, so leaving it out for versions below 1022 moves nothing else. In
  // that case n.x_axis is not touched here.
  if (From(io.v, 1022)) io.Vector(n.x_axis);
}

template <class Io>
void Transfer(Io& io, XtCylinder& n) {
  TransferSurfaceHeader(io, n);
  io.Vector(n.point_on_axis);
  io.Vector(n.direction_axis);
  io.Real(n.radius);
  if (From(io.v, 1022)) io.Vector(n.x_axis);
}

template <class Io>
void Transfer(Io& io, XtCone& n) {
  TransferSurfaceHeader(io, n);
  io.Vector(n.point_on_axis);
  io.Vector(n.direction_axis);
  io.Real(n.radius);
  io.Real(n.sin_half_angle);
  io.Real(n.cos_half_angle);
  if (From(io.v, 1022)) io.Vector(n.x_axis);
}

template <class Io>
void Transfer(Io& io, XtSphere& n) {
  TransferSurfaceHeader(io, n);
  io.Vector(n.centre);
  io.Real(n.radius);
  // The axis comes after the radius here, whereas the torus has both of its vectors before its
  // radii.
  io.Vector(n.axis);
  if (From(io.v, 1022)) io.Vector(n.x_axis);
}

template <class Io>
void Transfer(Io& io, XtTorus& n) {
  TransferSurfaceHeader(io, n);
  io.Vector(n.centre);
  io.Vector(n.axis);
  io.Real(n.major_radius);
  io.Real(n.minor_radius);
  if (From(io.v, 1022)) io.Vector(n.x_axis);
}

template <class Io>
void Transfer(Io& io, XtBlendedEdge& n) {
  TransferSurfaceHeader(io, n);
  // The spine pointer changes place with the version: up to 6021 it follows the two intervals,
  // from 6022 it precedes them. Exactly one of the two tests below holds, so it is transferred
  // once.
  bool late = io.v > 6021;
  io.Char(n.type);
  io.Ptr(n.surface[0]);
  io.Ptr(n.surface[1]);
  if (late) io.Ptr(n.spine);
  io.PlainInterval(n.range);
  io.PlainInterval(n.thumb_weight);
  if (!late) io.Ptr(n.spine);
  io.Ptr(n.boundary[0]);
  io.Ptr(n.boundary[1]);
  io.Ptr(n.start);
  io.Ptr(n.end);
}

template <class Io>
void Transfer(Io& io, XtBlendBound& n) {
  TransferSurfaceHeader(io, n);
  io.Short(n.boundary);
  io.Ptr(n.blend);
}

template <class Io>
void Transfer(Io& io, XtOffsetSurf& n) {
  TransferSurfaceHeader(io, n);
  // Both layouts carry the same five fields in a different order. Version 7002 starts with check
  // and true_offset, while 7001 starts with surface and offset and ends with check. The return
  // keeps the newer layout from running into the older list and transferring the fields twice.
  if (From(io.v, 7002)) {
    io.Char(n.check);
    io.Logical(n.true_offset);
    io.Ptr(n.surface);
    io.Real(n.offset);
    io.Real(n.scale);
    return;
  }
  io.Ptr(n.surface);
  io.Real(n.offset);
  io.Logical(n.true_offset);
  io.Real(n.scale);
  io.Char(n.check);
}

template <class Io>
void Transfer(Io& io, XtParasurf& n) {
  TransferSurfaceHeader(io, n);
  // The threshold 11003 goes to the Io call along with the field, so the version rule for these
  // counts is applied there and not by a test here.
  io.IntFrom(11003, n.row);
  io.IntFrom(11003, n.col);
  io.Ptr(n.cps);
}

template <class Io>
void Transfer(Io& io, XtSweptSurf& n) {
  TransferSurfaceHeader(io, n);
  io.Ptr(n.section);
  io.Vector(n.sweep);
  io.Real(n.scale);
}

template <class Io>
void Transfer(Io& io, XtSpunSurf& n) {
  TransferSurfaceHeader(io, n);
  io.Ptr(n.profile);
  io.Vector(n.point_on_spin_axis);
  io.Vector(n.spin_axis_direction);
  // Three of the five vectors use NullVector, while the point and direction of the spin axis use
  // Vector. The two calls are not interchangeable.
  io.NullVector(n.start_position);
  io.NullVector(n.end_position);
  io.Real(n.start_param);
  io.Real(n.end_param);
  io.NullVector(n.x_axis);
  io.Real(n.scale);
}

template <class Io>
void Transfer(Io& io, XtCps& n) {
  TransferSurfaceHeader(io, n);
  io.Ptr(n.bezier);
  io.Ptr(n.bspline);
}

template <class Io>
void Transfer(Io& io, XtPeSurf& n) {
  TransferSurfaceHeader(io, n);
  io.Char(n.type);
  io.Ptr(n.data);
  io.Ptr(n.transformation);
  io.Ptr(n.internal_geom);
}

template <class Io>
void Transfer(Io& io, XtBSurface& n) {
  TransferSurfaceHeader(io, n);
  io.Ptr(n.nurbs);
  io.Ptr(n.data);
}

template <class Io>
void Transfer(Io& io, XtNurbsSurf& n) {
  const int v = io.v;
  // The periodic flags start at 5022, not at 5021 where the surface header gains its geometric
  // owner. Versions 5022 to 6021 therefore have these flags followed by the older field order
  // further down.
  if (v > 5021) {
    io.Logical(n.u_periodic);
    io.Logical(n.v_periodic);
  }
  io.Short(n.u_degree);
  io.Short(n.v_degree);
  // From 6022 the scalar fields come first and the five pointers close the node. The older order
  // puts the vertex pointer right after the vertex counts and the knot pointers before the
  // rational and closed flags. A field added to one list needs its own place in the other.
  if (v > 6021) {
    io.IntFrom(11003, n.n_u_vertices);
    io.IntFrom(11003, n.n_v_vertices);
    io.Byte(n.u_knot_type);
    io.Byte(n.v_knot_type);
    io.IntFrom(11003, n.n_u_knots);
    io.IntFrom(11003, n.n_v_knots);
    io.Logical(n.rational);
    io.Logical(n.u_closed);
    io.Logical(n.v_closed);
    io.Byte(n.surface_form);
    io.Short(n.vertex_dim);
    io.Ptr(n.bspline_vertices);
    io.Ptr(n.u_knot_mult);
    io.Ptr(n.v_knot_mult);
    io.Ptr(n.u_knots);
    io.Ptr(n.v_knots);
    return;
  }
  io.Short(n.n_u_vertices);
  io.Short(n.n_v_vertices);
  io.Ptr(n.bspline_vertices);
  io.Byte(n.u_knot_type);
  io.Byte(n.v_knot_type);
  io.Short(n.n_u_knots);
  io.Short(n.n_v_knots);
  io.Ptr(n.u_knot_mult);
  io.Ptr(n.v_knot_mult);
  io.Ptr(n.u_knots);
  io.Ptr(n.v_knots);
  io.Logical(n.rational);
  io.Logical(n.u_closed);
  io.Logical(n.v_closed);
  io.Byte(n.surface_form);
  io.Short(n.vertex_dim);
}

template <class Io>
void Transfer(Io& io, XtKnotMult& n) {
  // The array has no length field of its own in this list; its element count comes from Count(io).
  io.Shorts(n.multiplicities, Count(io));
}

template <class Io>
void Transfer(Io& io, XtKnotSet& n) {
  io.Reals(n.knots, Count(io));
}

template <class Io>
void Transfer(Io& io, XtSurfaceData& n) {
  const int v = io.v;
  // Takes a start and a count, not an end: flags(4, 8) handles flags 4 to 11. Two calls cover the
  // twelve flags because the 6020 layout puts intervals between them.
  auto flags = [&](int first, int count) {
    for (int i = first; i < first + count; ++i)
      io.Char(n.flags[i]);
  };
  auto forms = [&] {
    io.Ptr(n.analytic_form);
    io.Ptr(n.swept_form);
    io.Ptr(n.spun_form);
    io.Ptr(n.blend_form);
  };
  // The tests run from newest to oldest and each branch relies on the ones above having failed.
  // Version 6021 takes the second branch, 6019 the third with self_int alone, and 5024 the fourth.
  if (v > 6021) {
    for (auto& interval : n.intervals)
      io.Interval(interval);
    io.Byte(n.self_int);
    flags(0, 4);
    flags(4, 8);
    forms();
  } else if (v >= 6020) {
    // The same fields as in the newer layout, but self_int leads and the intervals are split in
    // pairs around the first four flags.
    io.Byte(n.self_int);
    io.Interval(n.intervals[0]);
    io.Interval(n.intervals[1]);
    flags(0, 4);
    io.Interval(n.intervals[2]);
    io.Interval(n.intervals[3]);
    flags(4, 8);
    forms();
  } else if (v >= 5025) {
    io.Byte(n.self_int);
  } else if (v >= 5022) {
    // Both intervals go through one local, so nothing from this branch reaches the node. The calls
    // still have to be made to keep the position in the file.
    XtInterval dropped{};  // plain pairs of reals: the null rule holds from 6020 only
    io.PlainInterval(dropped);
    io.PlainInterval(dropped);
    io.SkipShort();
    io.SkipBox();
  } else {
    // Up to version 5021 no member of the node is filled; the skips only step over four integers,
    // two boxes and two pointers.
    for (int i = 0; i < 4; ++i)
      io.SkipInt();
    io.SkipBox();
    io.SkipBox();
    io.SkipPtr();
    io.SkipPtr();
  }
}

// Fills the table slots by node type number. The slots given kSurface are the nodes that start
// with the surface header; 125 to 128 have neither. The knot nodes 127 and 128 add the
// variable-length and owned-array flags, matching their use of Count(io).
void RegisterSurfaces(HandlerTable& t) {
  constexpr std::uint32_t kSurface = kXtClassSurface;
  constexpr unsigned kArray = kWritten | kVariable | kOwnsArray;
  t[50] = Handle<XtPlane, kWritten, kSurface>;
  t[51] = Handle<XtCylinder, kWritten, kSurface>;
  t[52] = Handle<XtCone, kWritten, kSurface>;
  t[53] = Handle<XtSphere, kWritten, kSurface>;
  t[54] = Handle<XtTorus, kWritten, kSurface>;
  t[56] = Handle<XtBlendedEdge, kWritten, kSurface>;
  t[59] = Handle<XtBlendBound, kWritten, kSurface>;
  t[60] = Handle<XtOffsetSurf, kWritten, kSurface>;
  t[61] = Handle<XtParasurf, kWritten, kSurface>;
  t[67] = Handle<XtSweptSurf, kWritten, kSurface>;
  t[68] = Handle<XtSpunSurf, kWritten, kSurface>;
  t[69] = Handle<XtCps, kWritten, kSurface>;
  t[120] = Handle<XtPeSurf, kWritten, kSurface>;
  t[124] = Handle<XtBSurface, kWritten, kSurface>;
  t[125] = Handle<XtSurfaceData, kWritten>;
  t[126] = Handle<XtNurbsSurf, kWritten>;
  t[127] = Handle<XtKnotMult, kArray>;
  t[128] = Handle<XtKnotSet, kArray>;
}

}  // namespace xt
