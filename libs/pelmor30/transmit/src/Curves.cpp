// Field lists of the curve nodes (after the curve header) and of the curve-data nodes.
#include "Handlers.h"

namespace xt {

// The same template serves reading and writing: Io decides the direction, and the order of the
// calls is the field order in the file. Curve nodes call this before their own fields, so one
// field too many or too few here shifts everything after it.
template <class Io>
void TransferCurveHeader(Io& io, XtCurveHeader& n) {
  const int v = io.v;
  io.Int(n.node_id);
  io.Ptr(n.attributes_groups);
  io.Ptr(n.owner);
  io.Ptr(n.next);
  io.Ptr(n.previous);
  if (From(v, 5022)) io.Ptr(n.geometric_owner);
  // Skipped fields take up room in the file but have no member. Layout 5010 has both the short and
  // the real and no geometric_owner; layout 5025 has geometric_owner and the short; layout 5040
  // has only geometric_owner.
  if (Before(v, 5033)) io.SkipShort();
  io.Char(n.sense);
  if (Within(v, 4022, 5014)) io.SkipReal();
}

template <class Io>
void Transfer(Io& io, XtLine& n) {
  TransferCurveHeader(io, n);
  io.Vector(n.point);
  io.Vector(n.direction);
}

template <class Io>
void Transfer(Io& io, XtCircle& n) {
  TransferCurveHeader(io, n);
  io.Vector(n.centre);
  io.Vector(n.normal);
  if (From(io.v, 1022)) io.Vector(n.x_axis);
  io.Real(n.radius);
}

template <class Io>
void Transfer(Io& io, XtEllipse& n) {
  TransferCurveHeader(io, n);
  io.Vector(n.centre);
  io.Vector(n.normal);
  io.Vector(n.x_axis);
  io.Real(n.major_radius);
  io.Real(n.minor_radius);
}

template <class Io>
void Transfer(Io& io, XtParacurve& n) {
  TransferCurveHeader(io, n);
  io.IntFrom(11003, n.seg);
  io.Ptr(n.cpc);
}

template <class Io>
void Transfer(Io& io, XtBCurve& n) {
  TransferCurveHeader(io, n);
  if (Within(io.v, 5015, 7002)) io.SkipReal();
  io.Ptr(n.nurbs);
  io.Ptr(n.data);
}

template <class Io>
void Transfer(Io& io, XtIntersection& n) {
  TransferCurveHeader(io, n);
  io.Ptr(n.surface[0]);
  io.Ptr(n.surface[1]);
  if (From(io.v, 1022)) io.Ptr(n.chart);
  io.Ptr(n.start);
  io.Ptr(n.end);
  if (From(io.v, 30000)) io.Ptr(n.data);
}

template <class Io>
void Transfer(Io& io, XtTrimmedCurve& n) {
  TransferCurveHeader(io, n);
  // Layout 7002 alone puts the basis curve after the interval. The two tests are exact opposites,
  // so the link is transferred exactly once.
  if (io.v != 7002) io.Ptr(n.basis_curve);
  io.Vector(n.point_1);
  io.Vector(n.point_2);
  io.PlainInterval(n.param);
  if (io.v == 7002) io.Ptr(n.basis_curve);
}

template <class Io>
void Transfer(Io& io, XtSpCurve& n) {
  TransferCurveHeader(io, n);
  io.Ptr(n.surface);
  io.Ptr(n.b_curve);
  if (From(io.v, 9001)) {
    io.Ptr(n.original);
    io.Real(n.tolerance_to_original);
  }
}

template <class Io>
void Transfer(Io& io, XtPeCurve& n) {
  TransferCurveHeader(io, n);
  io.Letter(n.type);
  io.Ptr(n.data);
  io.Ptr(n.transformation);
  io.Ptrs(n.internal_geom, Count(io));
}

template <class Io>
void Transfer(Io& io, XtCpc& n) {
  TransferCurveHeader(io, n);
  io.Ptr(n.bezier);
  io.Ptr(n.bspline);
}

template <class Io>
void Transfer(Io& io, XtNurbsCurve& n) {
  const int v = io.v;
  io.Short(n.degree);
  // The newer layouts have the same fields in another order, with the counts through IntFrom. The
  // return keeps the older sequence below from running as well.
  if (From(v, 7002)) {
    io.IntFrom(11003, n.n_vertices);
    io.Short(n.vertex_dim);
    io.IntFrom(11003, n.n_knots);
    io.Byte(n.knot_type);
    io.Logical(n.periodic);
    io.Logical(n.closed);
    io.Logical(n.rational);
    io.Byte(n.curve_form);
    io.Ptr(n.bspline_vertices);
    io.Ptr(n.knot_mult);
    io.Ptr(n.knots);
    return;
  }
  // The member is 32 bits wide but this layout transfers a short, which limits the count to 16
  // bits.
  io.Short(n.n_vertices);
  io.Ptr(n.bspline_vertices);
  io.Byte(n.knot_type);
  io.Short(n.n_knots);
  io.Ptr(n.knot_mult);
  io.Ptr(n.knots);
  // For 5021 and below the file has no such flag, and the member is left as it was.
  if (v > 5021) io.Logical(n.periodic);
  io.Logical(n.closed);
  io.Logical(n.rational);
  io.Byte(n.curve_form);
  io.Short(n.vertex_dim);
}

template <class Io>
void Transfer(Io& io, XtBsplineVertices& n) {
  io.Reals(n.vertices, Count(io));
}

template <class Io>
void Transfer(Io& io, XtCurveData& n) {
  io.Byte(n.self_int);
  if (From(io.v, 12006)) io.Ptr(n.data);
}

template <class Io>
void Transfer(Io& io, XtChart& n) {
  io.Real(n.base_parameter);
  if (From(io.v, 6021)) io.Real(n.base_scale);
  io.IntFrom(11003, n.chart_count);
  io.Real(n.chordal_error);
  io.Real(n.angular_error);
  io.PlainInterval(n.parameter_error);
  // The number of points comes from Count and not from chart_count, which was transferred above as
  // an ordinary field.
  io.Points(n.points, Count(io));
}

bool IsLimitType(int c) {
  return c == 'B' || c == 'H' || c == 'L' || c == 'T';
}
bool IsTermUse(int c) {
  return c == '?' || c == 'F' || c == 'S';
}

template <class Io>
void Transfer(Io& io, XtLimit& n) {
  Input& in = Lib().in;
  io.Char(n.type);
  if constexpr (Io::kReading) {
    // The status test comes first so that a failed read keeps its own error and is not reported as
    // bad data. The check is compiled only for reading.
    if (in.status == 0 && !IsLimitType(n.type)) in.Fail(kXtBadData);
  }
  if (From(io.v, 28002)) {
    io.Char(n.term_use);
    if constexpr (Io::kReading) {
      if (in.status == 0 && !IsTermUse(n.term_use)) in.Fail(kXtBadData);
    }
  } else if constexpr (Io::kReading) {
    // The older layout has no term_use, so reading fills in the value that stands for none given
    // and passes IsTermUse.
    n.term_use = '?';
  }
  std::int64_t count = Count(io);
  // This must come before the loop, because points has room for two and a count of 3 would write
  // past it. It applies to writing too.
  if (count < 0 || count > 2) {
    in.Fail(kXtBadPreamble);  // -12: a limit has at most two points
    return;
  }
  for (std::int64_t i = 0; i < count && io.ok(); ++i)
    io.Vector(n.points[i].position);
}

template <class Io>
void Transfer(Io& io, XtIntPeData& n) {
  io.Int(n.geom_type);
  io.Ptr(n.real_array);
  io.Ptr(n.int_array);
}

template <class Io>
void Transfer(Io& io, XtExtPeData& n) {
  io.Int(n.key);
  // Layout 4011 has a single integer in place of the two links, so real_array and int_array are
  // not touched.
  if (io.v == 4011) {
    io.SkipInt();
    return;
  }
  io.Ptr(n.real_array);
  io.Ptr(n.int_array);
}

template <class Io>
void Transfer(Io& io, XtHelixSuForm& n) {
  io.Vector(n.axis_pt);
  io.Vector(n.axis_dir);
  io.Letter(n.hand);
  io.Interval(n.turns);
  io.Real(n.pitch);
  io.Real(n.gap);
  io.Real(n.tol);
}

template <class Io>
void Transfer(Io& io, XtHelixCuForm& n) {
  io.Vector(n.axis_pt);
  io.Vector(n.axis_dir);
  io.Vector(n.third);
  io.Letter(n.hand);
  io.Interval(n.turns);
  io.Real(n.pitch);
  io.Real(n.tol);
}

template <class Io>
void Transfer(Io& io, XtSpChart& n) {
  io.Int(n.chart_count);
  io.Real(n.chordal_error);
  io.Real(n.angular_error);
  io.Vector(n.vector);
}

void RegisterCurves(HandlerTable& t) {
  constexpr std::uint32_t kCurve = kXtClassCurve;
  constexpr unsigned kArray = kWritten | kVariable | kOwnsArray;
  // Each slot number has to equal the kType of its struct, since XtAs later checks the record's
  // type against that constant.
  t[30] = Handle<XtLine, kWritten, kCurve>;
  t[31] = Handle<XtCircle, kWritten, kCurve>;
  t[32] = Handle<XtEllipse, kWritten, kCurve>;
  t[35] = Handle<XtParacurve, kWritten, kCurve>;
  t[38] = Handle<XtIntersection, kWritten, kCurve>;
  t[40] = Handle<XtChart, kArray>;
  // A limit varies in length but has no kOwnsArray, because its points sit inside the struct and
  // not in a separate array.
  t[41] = Handle<XtLimit, kWritten | kVariable>;
  t[45] = Handle<XtBsplineVertices, kArray>;
  t[121] = Handle<XtIntPeData, kWritten>;
  t[122] = Handle<XtExtPeData, kWritten>;
  t[130] = Handle<XtPeCurve, kArray, kCurve>;
  t[133] = Handle<XtTrimmedCurve, kWritten, kCurve>;
  t[134] = Handle<XtBCurve, kWritten, kCurve>;
  t[135] = Handle<XtCurveData, kWritten>;
  t[136] = Handle<XtNurbsCurve, kWritten>;
  t[137] = Handle<XtSpCurve, kWritten, kCurve>;
  // This is the one curve entry registered without kWritten.
  t[138] = Handle<XtSpChart, kStored | kNoIndex>;
  t[163] = Handle<XtHelixSuForm, kWritten>;
  t[184] = Handle<XtHelixCuForm, kWritten>;
  t[48] = Handle<XtCpc, kWritten, kCurve>;
}

}  // namespace xt
