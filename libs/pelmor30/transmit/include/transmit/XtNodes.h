// Typed views of the stored nodes: one struct per node type, fields in the order of the node's
// data block. Pointer fields hold the referenced XT index (0 for none). Arrays are spans of
// exactly the record's element count (strings end with a NUL just past the span).
// `XtAs<T>(record)` and `XtGet<T>(index)` give a block only when the record has T's type.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "transmit/Transmit.h"

using XtPtr = std::uint64_t;
using XtVec3 = std::array<double, 3>;
using XtInterval = std::array<double, 2>;

// Node classes that records of this library carry.
enum xt_node_class : std::uint32_t {
  // A node class is the optional last template argument of Handle at registration. Curves.cpp
  // passes kXtClassCurve for the nodes that start with XtCurveHeader and leaves the argument out
  // for chart, limit, spline and form nodes.
  kXtClassNone = 0,
  kXtClassPart = 1005,
  kXtClassSurface = 1006,
  kXtClassCurve = 1008,
  kXtClassLisBlock = 1012,
  kXtClassFieldValues = 1018,
  kXtClassAttribGroup = 1019,
  kXtClassTransformOwner = 1023,
};

// ---- Topology ---------------------------------------------------------------------------
struct XtWorld : xt_node_data {
  // XtAs compares kType with the record's type before it casts, so the value must be unique among
  // these structs. Two structs sharing a number would each accept the other's blocks.
  static constexpr int kType = 101;
  // An XtPtr is a store index, not an address. Following one takes an XtGet<T> lookup, and the
  // result can be null.
  XtPtr assembly, attribute, body, transform, surface, curve, point;
  std::uint8_t alive;
  XtPtr attrib_def, attdef_list;
  std::int32_t highest_id, current_id;
  XtPtr p1, p2;
};
struct XtAssembly : xt_node_data {
  static constexpr int kType = 10;
  std::int32_t highest_node_id;
  XtPtr attributes_groups, attribute_chains, list, surface, curve, point, key;
  // Sizes and tolerances are plain doubles in the block, while all the XtPtr members around them
  // need a lookup.
  double res_size, res_linear;
  XtPtr ref_instance, next, previous;
  std::uint32_t state;
  XtPtr owner;
  std::uint32_t type;
  XtPtr sub_instance, p1;
};
struct XtInstance : xt_node_data {
  static constexpr int kType = 11;
  std::int32_t node_id;
  XtPtr attributes_groups;
  std::uint32_t type;
  // There are two separate pairs of links here, the in_part pair and the of_part pair. A walk has
  // to stay on one pair, because both are plain XtPtr and the compiler will not notice a mix.
  XtPtr part, transform, assembly, next_in_part, prev_in_part, next_of_part, prev_of_part;
};
struct XtBody : xt_node_data {
  static constexpr int kType = 12;
  std::int32_t highest_node_id, lowest_node_id;
  XtPtr attributes_groups, attribute_chains, surface, curve, point, p3, p4, key;
  double res_size, res_linear;
  XtPtr ref_instance, next, previous, child;
  std::uint32_t state;
  XtPtr owner;
  // The listed values have a gap: 4 and 5 are not among them, so do not use the number as a dense
  // array index.
  std::uint32_t type;  // 1 solid, 2 wire, 3 sheet, 6 general
  std::uint8_t nom_geom_state;
  XtPtr shell, bound_surface, bound_curve, bound_point, region, edge, vertex, m1, m2, p1;
};
struct XtShell : xt_node_data {
  static constexpr int kType = 13;
  std::int32_t node_id;
  XtPtr attributes_groups, body, next, face, edge, vertex, region, front_face, surface, curve, point;
};
struct XtFace : xt_node_data {
  static constexpr int kType = 14;
  // A node_id is a signed 32-bit number of its own. It is not the XT index that XtPtr fields hold
  // and XtGet expects.
  std::int32_t node_id;
  XtPtr attributes_groups;
  double tolerance;
  XtPtr next, previous, loop, shell, surface;
  std::uint8_t sense;
  XtPtr next_on_surface, previous_on_surface, next_front, previous_front, front_shell;
};
struct XtLoop : xt_node_data {
  static constexpr int kType = 15;
  std::int32_t node_id;
  XtPtr attributes_groups, fin, face, next;
};
struct XtEdge : xt_node_data {
  static constexpr int kType = 16;
  std::int32_t node_id;
  XtPtr attributes_groups;
  double tolerance;
  XtPtr fin, previous, next, curve, next_on_curve, previous_on_curve, owner;
};
// Unlike loops, edges and vertices, a fin has no node_id, so code that treats topology nodes alike
// cannot ask a fin for one. Its attribute link is also spelled attributes_group, without the final
// s.
struct XtFin : xt_node_data {
  static constexpr int kType = 17;
  XtPtr attributes_group, loop, forward, backward, vertex, other, edge, curve, next_at_vx;
  std::uint8_t sense;
  XtPtr next_on_curve, previous_on_curve;
  std::array<double, 4> reals;
};
struct XtVertex : xt_node_data {
  static constexpr int kType = 18;
  std::int32_t node_id;
  XtPtr attributes_groups, fin, previous, next, point;
  double tolerance;
  XtPtr owner;
};
struct XtRegion : xt_node_data {
  static constexpr int kType = 19;
  std::int32_t node_id;
  XtPtr attributes_groups, body, next, previous, shell, p5;
  // The value is a character code, so compare it with 'S' or 'V' and not with small integers.
  std::uint8_t type;  // 'S' solid, 'V' void
  XtPtr owner;
};
struct XtPoint : xt_node_data {
  static constexpr int kType = 29;
  std::int32_t node_id;
  XtPtr attributes_groups, owner, next, previous;
  // The position is three separate doubles rather than an XtVec3, so code that takes an XtVec3
  // needs one built from x, y and z.
  double x, y, z;
};

// ---- Curves -----------------------------------------------------------------------------
struct XtCurveHeader : xt_node_data {
  // This is a shared base and not a node type: it has no kType, so XtAs<XtCurveHeader> does not
  // compile. To reach the header of an arbitrary curve, first find the concrete type, then use the
  // base part of that struct.
  std::int32_t node_id;
  XtPtr attributes_groups, owner, next, previous, geometric_owner;
  std::uint8_t sense;
};
struct XtLine : XtCurveHeader {
  static constexpr int kType = 30;
  XtVec3 point, direction;
};
struct XtCircle : XtCurveHeader {
  static constexpr int kType = 31;
  // The x_axis is transferred only when From(v, 1022) holds. For an older layout the transfer
  // leaves this field as it was, so a reader cannot count on the file having supplied a direction.
  XtVec3 centre, normal, x_axis;
  double radius;
};
struct XtEllipse : XtCurveHeader {
  static constexpr int kType = 32;
  XtVec3 centre, normal, x_axis;
  double major_radius, minor_radius;
};
struct XtParacurve : XtCurveHeader {
  static constexpr int kType = 35;
  std::int32_t seg;
  XtPtr cpc;
};
struct XtIntersection : XtCurveHeader {
  static constexpr int kType = 38;
  // The position in the array is the order in the file: element 0 is transferred first, then
  // element 1.
  std::array<XtPtr, 2> surface;
  // Two of these links depend on the layout: chart needs From(v, 1022) and data needs From(v,
  // 30000). The start and end links are transferred in every layout.
  XtPtr chart, start, end, data;
};
struct XtCpc : XtCurveHeader {
  static constexpr int kType = 48;
  XtPtr bezier, bspline;
};
struct XtPeCurve : XtCurveHeader {
  static constexpr int kType = 130;
  std::uint8_t type;
  XtPtr data, transformation;
  // The number of entries comes from the record's element count, and each entry is an index to
  // look up. XtPeSurf has a member of the same name that is one single index.
  std::span<XtPtr> internal_geom;
};
struct XtTrimmedCurve : XtCurveHeader {
  static constexpr int kType = 133;
  // The member order follows the usual layout. In layout 7002 basis_curve comes last in the file,
  // and Transfer handles that without any change to the struct.
  XtPtr basis_curve;
  XtVec3 point_1, point_2;
  XtInterval param;
};
struct XtBCurve : XtCurveHeader {
  static constexpr int kType = 134;
  XtPtr nurbs, data;
};
struct XtSpCurve : XtCurveHeader {
  static constexpr int kType = 137;
  // The original link and its tolerance are transferred together or not at all, depending on
  // From(v, 9001).
  XtPtr surface, b_curve, original;
  double tolerance_to_original;
};

struct XtChartPoint {
  XtVec3 position;
};
struct XtChart : xt_node_data {
  static constexpr int kType = 40;
  double base_parameter, base_scale;
  // The stored chart_count and the length of points are transferred separately and are not
  // compared with each other. Bound loops by points.size().
  std::int32_t chart_count;
  double chordal_error, angular_error;
  XtInterval parameter_error;
  std::span<XtChartPoint> points;
};
struct XtLimit : xt_node_data {
  // Reading accepts 'B', 'H', 'L' or 'T' for type and '?', 'F' or 'S' for term_use. Layouts
  // without a term_use get '?', so users of the struct need no layout test.
  static constexpr int kType = 41;
  std::uint8_t type, term_use;
  std::array<XtChartPoint, 2> points;  // the first `count` are read
};
struct XtBsplineVertices : xt_node_data {
  static constexpr int kType = 45;
  // The span is flat, so its size counts doubles and not vertices. The grouping is held by the
  // node that refers to it: 4 vertices of dimension 3 take 12 doubles.
  std::span<double> vertices;
};
struct XtIntPeData : xt_node_data {
  static constexpr int kType = 121;
  std::int32_t geom_type;
  XtPtr real_array, int_array;
};
struct XtExtPeData : xt_node_data {
  static constexpr int kType = 122;
  // The key is 64 bits wide, unlike the 32-bit geom_type of XtIntPeData, so do not narrow it when
  // copying. In layout 4011 the two array links below it are not transferred.
  std::int64_t key;
  XtPtr real_array, int_array;
};
struct XtCurveData : xt_node_data {
  static constexpr int kType = 135;
  std::uint32_t self_int;
  XtPtr data;
};
struct XtNurbsCurve : xt_node_data {
  static constexpr int kType = 136;
  std::int16_t degree;
  // The counts are 32 bits wide here although older layouts transfer them as shorts. Knots are
  // kept as values plus multiplicities in two nodes, so n_knots is not the expanded length: values
  // 0 and 1 with multiplicities 4 and 4 expand to 8 knots, which fits degree 3 with 4 vertices (4
  // + 3 + 1).
  std::int32_t n_vertices;
  std::int16_t vertex_dim;
  std::int32_t n_knots;
  std::uint32_t knot_type;
  std::uint8_t periodic, closed, rational;
  std::uint32_t curve_form;
  XtPtr bspline_vertices, knot_mult, knots;
};
struct XtSpChart : xt_node_data {  // no index in the file
  // With no index in the file, no XtPtr in the file can refer to this node.
  static constexpr int kType = 138;
  std::int32_t chart_count;
  double chordal_error, angular_error;
  XtVec3 vector;
};
struct XtHelixSuForm : xt_node_data {
  // This form differs from XtHelixCuForm: it has a gap and no third vector. The two are not
  // interchangeable even though the other names match.
  static constexpr int kType = 163;
  XtVec3 axis_pt, axis_dir;
  std::uint8_t hand;
  XtInterval turns;
  double pitch, gap, tol;
};
struct XtHelixCuForm : xt_node_data {
  static constexpr int kType = 184;
  XtVec3 axis_pt, axis_dir, third;
  std::uint8_t hand;
  XtInterval turns;
  double pitch, tol;
};

// ---- Surfaces ---------------------------------------------------------------------------
struct XtSurfaceHeader : xt_node_data {
  // Like the curve header this is a base without a kType, so it cannot be asked for through XtAs.
  // It has a use_count that XtCurveHeader lacks, so code for one header does not fit the other.
  std::int32_t node_id;
  XtPtr attributes_groups, owner, next, previous, geometric_owner;
  std::int16_t use_count;
  std::uint8_t sense;
};
struct XtPlane : XtSurfaceHeader {
  static constexpr int kType = 50;
  XtVec3 point_on_plane, normal, x_axis;
};
struct XtCylinder : XtSurfaceHeader {
  static constexpr int kType = 51;
  XtVec3 point_on_axis, direction_axis;
  double radius;
  XtVec3 x_axis;
};
struct XtCone : XtSurfaceHeader {
  static constexpr int kType = 52;
  XtVec3 point_on_axis, direction_axis;
  // The half angle is kept as its sine and cosine, so both must change together and their squares
  // must still add up to 1. A sine of 0.5 with a cosine of about 0.866 means 30 degrees.
  double radius, sin_half_angle, cos_half_angle;
  XtVec3 x_axis;
};
struct XtSphere : XtSurfaceHeader {
  static constexpr int kType = 53;
  XtVec3 centre;
  double radius;
  XtVec3 axis, x_axis;
};
struct XtTorus : XtSurfaceHeader {
  static constexpr int kType = 54;
  XtVec3 centre, axis;
  double major_radius, minor_radius;
  XtVec3 x_axis;
};
struct XtBlendedEdge : XtSurfaceHeader {
  static constexpr int kType = 56;
  std::uint8_t type;
  std::array<XtPtr, 2> surface;
  XtPtr spine;
  // XtInterval is only an array of two doubles. The type does not enforce that the first is the
  // smaller one.
  XtInterval range, thumb_weight;
  std::array<XtPtr, 2> boundary;
  XtPtr start, end;
};
struct XtBlendBound : XtSurfaceHeader {
  static constexpr int kType = 59;
  // Here boundary is a 16-bit number, while the member of the same name in XtBlendedEdge is a pair
  // of node indexes. Do not pass this one to XtGet.
  std::int16_t boundary;
  XtPtr blend;
};
struct XtOffsetSurf : XtSurfaceHeader {
  static constexpr int kType = 60;
  std::uint8_t check, true_offset;
  XtPtr surface;
  double offset, scale;
};
struct XtParasurf : XtSurfaceHeader {
  static constexpr int kType = 61;
  std::int32_t col, row;
  XtPtr cps;
};
struct XtSweptSurf : XtSurfaceHeader {
  static constexpr int kType = 67;
  XtPtr section;
  XtVec3 sweep;
  double scale;
};
struct XtSpunSurf : XtSurfaceHeader {
  static constexpr int kType = 68;
  XtPtr profile;
  XtVec3 point_on_spin_axis, spin_axis_direction, start_position, end_position;
  double start_param, end_param;
  XtVec3 x_axis;
  double scale;
};
struct XtCps : XtSurfaceHeader {
  static constexpr int kType = 69;
  // Either link may be 0 for none, so test the result of each lookup before using it.
  XtPtr bezier, bspline;
};
struct XtPeSurf : XtSurfaceHeader {
  static constexpr int kType = 120;
  std::uint8_t type;
  XtPtr data, transformation, internal_geom;
};
struct XtBSurface : XtSurfaceHeader {
  static constexpr int kType = 124;
  XtPtr nurbs, data;
};
struct XtSurfaceData : xt_node_data {
  static constexpr int kType = 125;
  // Four intervals make eight consecutive doubles, two for each interval.
  std::array<XtInterval, 4> intervals;
  std::uint32_t self_int;
  std::array<std::uint8_t, 12> flags;
  // Each form link is 0 when there is no such node. XtGet also gives null when the node has
  // another type, so a null result alone does not tell the two cases apart.
  XtPtr analytic_form, swept_form, spun_form, blend_form;
};
struct XtNurbsSurf : xt_node_data {
  static constexpr int kType = 126;
  std::uint8_t u_periodic, v_periodic;
  std::int16_t u_degree, v_degree;
  // The control net has n_u_vertices times n_v_vertices points, and vertex_dim gives the doubles
  // in each. A net of 4 by 5 with dimension 3 takes 60 doubles in the one flat vertex node. The u
  // and v knots each have their own value and multiplicity nodes.
  std::int32_t n_u_vertices, n_v_vertices;
  std::uint32_t u_knot_type, v_knot_type;
  std::int32_t n_u_knots, n_v_knots;
  std::uint8_t rational, u_closed, v_closed;
  std::uint32_t surface_form;
  std::int16_t vertex_dim;
  XtPtr bspline_vertices, u_knot_mult, v_knot_mult, u_knots, v_knots;
};
struct XtKnotMult : xt_node_data {
  static constexpr int kType = 127;
  // Multiplicities pair up by position with the values of an XtKnotSet, so the two spans should be
  // walked together, bounded by the shorter one.
  std::span<std::int16_t> multiplicities;
};
struct XtKnotSet : xt_node_data {
  static constexpr int kType = 128;
  std::span<double> knots;
};

// ---- Patches and segments ---------------------------------------------------------------
struct XtBasicSegment : xt_node_data {
  static constexpr int kType = 42;
  double t_length;
  std::span<double> bezier_vertices;
};
struct XtBsplineCurve : xt_node_data {
  static constexpr int kType = 43;
  XtPtr knot_vector;
  std::int16_t vertex_dimension;
  std::int32_t vertex_count;
  // This struct stores the order, while XtNurbsCurve stores the degree. The order is the degree
  // plus one, so a cubic has 4 here and 3 there.
  std::int16_t order;
  XtPtr bspline_vertices;
};
struct XtKnotVector : xt_node_data {
  static constexpr int kType = 44;
  std::uint8_t periodic;
  // The stored count is a field of its own beside the span. Use knot.size() as the bound when
  // indexing.
  std::int32_t knot_count;
  std::span<double> knot;
};
struct XtSuperSegment : xt_node_data {
  static constexpr int kType = 47;
  double split;
  XtPtr first, last;
  double t_length;
};
struct XtBasicPatch : xt_node_data {
  static constexpr int kType = 64;
  double u_length, v_length;
  std::span<double> bezier_vertices;
};
struct XtBsplineSurf : xt_node_data {
  static constexpr int kType = 66;
  XtPtr row_knots, col_knots;
  std::int16_t vertex_dimension;
  std::int32_t col_count, row_count;
  std::int16_t u_order, v_order;
  XtPtr bspline_vertices;
};
struct XtBezierCurve : xt_node_data {
  static constexpr int kType = 103;
  std::int16_t vertex_dimension;
  std::int32_t segment_count;
  std::int16_t order;
  std::uint8_t check;
  // These indexes are signed 32-bit, unlike XtPtr. A negative entry would turn into a huge 64-bit
  // index on conversion, for example -1 into 18446744073709551615, so check the sign before a
  // lookup.
  std::span<std::int32_t> segments;  // node indexes of the segments
};
struct XtBezierSurf : xt_node_data {
  static constexpr int kType = 104;
  std::int16_t vertex_dimension;
  std::int32_t col_count, row_count;
  std::int16_t u_order, v_order;
  std::uint8_t check;
  // The entries are signed as in XtBezierCurve, and the grid is flat: 3 columns by 2 rows take 6
  // patches.
  std::span<std::int32_t> patch;  // node indexes of the patches
};
struct XtSuperPatch : xt_node_data {
  static constexpr int kType = 105;
  double split;
  std::uint8_t split_dir;
  XtPtr first, last;
  double u_length, v_length;
};

// ---- Lists, attributes, groups, transforms, marks ----------------------------------------
struct XtPmark : xt_node_data {
  static constexpr int kType = 4;
  XtPtr preceding, first_following, next_sibling, prev_sibling;
  std::int32_t mark_use_count, n_new_nodes, n_del_nodes, n_copy_mod_nodes, delta_key;
  std::uint8_t delta_is_forward;
  std::int32_t id;
};
struct XtList : xt_node_data {
  static constexpr int kType = 70;
  std::int32_t node_id;
  XtPtr owner, next, previous;
  std::uint32_t list_type;
  std::int32_t list_length, block_length, size_of_entry;
  XtPtr list_block, finger_block;
  std::int32_t finger_index;
  std::uint8_t notransmit;
};
struct XtPointerLisBlock : xt_node_data {
  static constexpr int kType = 74;
  std::int32_t n_entries;
  // Blocks are linked through next_block, and a 0 ends the chain.
  XtPtr next_block;
  // Entries are 32-bit indexes and widen to XtPtr without loss. The reverse needs a range check.
  std::span<std::uint32_t> entries;
};
struct XtAttDefId : xt_node_data {
  static constexpr int kType = 79;
  // The size leaves out the closing NUL, which still lies just past the end. So string.data() can
  // be used as a C string, but a copy of size() bytes has no terminator.
  std::span<char> string;
};
struct XtAttribDef : xt_node_data {
  static constexpr int kType = 80;
  XtPtr next, identifier;
  std::int32_t type_id;
  // The actions and legal_owners arrays have fixed lengths of 8 and 17. Only the fields span
  // varies with the record's element count.
  std::array<std::uint32_t, 8> actions;
  std::array<std::uint8_t, 17> legal_owners;
  std::span<std::uint32_t> fields;
  XtPtr field_names;
};
struct XtAttribute : xt_node_data {
  static constexpr int kType = 81;
  std::int32_t node_id;
  XtPtr definition, owner, next, previous, next_of_type, previous_of_type;
  // Each entry is an index, 0 for none, and says nothing about the type of the node behind it. Ask
  // with XtGet<T> for the expected value type and treat null as a mismatch.
  std::span<XtPtr> fields;
};
struct XtIntValues : xt_node_data {
  static constexpr int kType = 82;
  std::span<std::int32_t> values;
};
struct XtRealValues : xt_node_data {
  static constexpr int kType = 83;
  std::span<double> values;
};
struct XtCharValues : xt_node_data {
  static constexpr int kType = 84;
  std::span<char> values;
};
struct XtPointValues : xt_node_data {
  static constexpr int kType = 85;
  // The size counts whole vectors, so 2 entries are 6 doubles. The point, vector, axis and
  // direction nodes have the same members and differ only in kType, which is what keeps XtAs from
  // mixing them up.
  std::span<XtVec3> values;
};
struct XtVectorValues : xt_node_data {
  static constexpr int kType = 86;
  std::span<XtVec3> values;
};
struct XtAxisValues : xt_node_data {
  static constexpr int kType = 87;
  std::span<XtVec3> values;
};
struct XtDirectionValues : xt_node_data {
  static constexpr int kType = 89;
  std::span<XtVec3> values;
};
struct XtGroup : xt_node_data {
  static constexpr int kType = 90;
  std::int32_t node_id;
  XtPtr attributes_groups, owner, next, previous;
  std::uint32_t type;
  XtPtr first_member;
};
struct XtMemberOfGroup : xt_node_data {
  static constexpr int kType = 91;
  std::int32_t node_id;
  // The plain next and previous links are separate from next_member and previous_member. Unlinking
  // a node has to deal with both pairs.
  XtPtr owning_groups, owner, next, previous, next_member, previous_member;
};
struct XtPointerValues : xt_node_data {
  static constexpr int kType = 95;
  std::span<std::uint32_t> values;
};
struct XtShortValues : xt_node_data {
  static constexpr int kType = 96;
  std::span<std::int16_t> values;
};
struct XtUnicodeValues : xt_node_data {
  static constexpr int kType = 98;
  // The size counts code units and not characters: U+1F600 takes two units, D83D and DE00. Cutting
  // the text at any position can split such a pair.
  std::span<char16_t> values;  // UTF-16 code units; a 0 follows the span
};
struct XtFieldNames : xt_node_data {
  static constexpr int kType = 99;
  std::span<XtPtr> names;
};
struct XtTransform : xt_node_data {
  static constexpr int kType = 100;
  std::int32_t node_id;
  XtPtr owner, next, previous;
  // The first subscript is the row, so rotation[1][2] is the sixth of the nine values. Swapping
  // the subscripts gives the transpose, which for a rotation is its inverse.
  std::array<XtVec3, 3> rotation;  // row by row
  XtVec3 translation_vector;
  // The scale is kept apart from the rotation, so code that uses only the nine matrix values loses
  // it.
  double scale;
  std::int32_t flag;
  XtVec3 perspective_vector;
};
struct XtKey : xt_node_data {
  static constexpr int kType = 102;
  std::span<char> string;
};
struct XtGeometricOwner : xt_node_data {
  static constexpr int kType = 141;
  XtPtr owner, next, previous, shared_geometry;
};
struct XtMeshIntersection : xt_node_data {
  // The struct adds no members: it gives the type its name and kType, so that XtAs can recognise
  // the node, and offers no typed access to its contents. The other structs here with only a kType
  // work the same way.
  static constexpr int kType = 142;
};
struct XtMeshChart : xt_node_data {
  static constexpr int kType = 143;
};
struct XtMeshChartSpan : xt_node_data {
  static constexpr int kType = 144;
};

// ---- Analytic forms ---------------------------------------------------------------------
struct XtPlaneForm : xt_node_data {
  // The forms have no node_id, owner or links, since they derive straight from xt_node_data and
  // not from a geometry header.
  static constexpr int kType = 150;
  XtVec3 pvec, normal;
};
struct XtCylinderForm : xt_node_data {
  static constexpr int kType = 151;
  XtVec3 pvec, normal;
  double radius;
  std::uint8_t sense;
};
struct XtConeForm : xt_node_data {
  static constexpr int kType = 152;
  XtVec3 pvec, normal;
  // As in XtCone, the sine and cosine describe one angle and have to stay consistent.
  double radius, sin_half_angle, cos_half_angle;
  std::uint8_t sense;
};
struct XtSphereForm : xt_node_data {
  static constexpr int kType = 153;
  XtVec3 centre;
  double radius;
  std::uint8_t sense;
};
struct XtTorusForm : xt_node_data {
  static constexpr int kType = 154;
  XtVec3 centre, axis;
  double major_radius, minor_radius;
  std::uint8_t sense;
};
struct XtSweptForm : xt_node_data {
  static constexpr int kType = 155;
  XtVec3 sweep;
  std::uint8_t subtype;
};
struct XtSweptUvForm : xt_node_data {
  static constexpr int kType = 156;
  XtVec3 sweep_u, sweep_v;
  std::uint8_t subtype_u, subtype_v;
};
struct XtSpunForm : xt_node_data {
  static constexpr int kType = 157;
  XtVec3 base, axis;
  std::uint8_t subtype;
};
struct XtVarRadiusPipeForm : xt_node_data {
  static constexpr int kType = 158;
  double max_radius, min_radius;
  std::uint8_t max_radius_bdry, min_radius_bdry;
};

// ---- Stored for the conversion only (never written back) ---------------------------------
struct XtPartXmtBlock : xt_node_data {
  static constexpr int kType = 176;
  // The map fields are 32-bit numbers, not XtPtr. Only mesh_offset_data has the index type used
  // for lookups.
  std::uint32_t n_entries, index_map_offset, index_map, schema_embedding_map;
  XtPtr mesh_offset_data;
  std::span<std::uint32_t> entries;
};
struct XtPolylineData : xt_node_data {
  static constexpr int kType = 185;
  std::uint32_t n_pvecs;
  std::uint8_t closed;
  double base_parm;
  XtPtr pvec;
};
struct XtPsmMesh : xt_node_data {
  static constexpr int kType = 189;
  std::uint32_t precision;
  XtPtr owner, position_pool, normal_pool, position_indices;
  std::uint32_t normal_type;
  XtPtr normal_indices;
};
struct XtIntegerTooth : xt_node_data {
  static constexpr int kType = 190;
  std::span<std::uint32_t> values;
};
struct XtIntegerComb : xt_node_data {
  static constexpr int kType = 191;
  std::uint32_t encoding, n_integers, n_max_integers, n_bits_per_integer, shift;
  // A comb does not hold its integers itself: each entry is the index of a tooth node, so reaching
  // a value takes a lookup per tooth.
  std::span<XtPtr> teeth;
};
struct XtVectorTooth : xt_node_data {
  static constexpr int kType = 192;
  // The size counts single doubles here, whereas in XtVectorValues it counts vectors.
  std::span<double> values;
};
struct XtVectorComb : xt_node_data {
  static constexpr int kType = 193;
  std::uint32_t encoding, n_vectors, n_max_vectors, shift;
  std::span<XtPtr> teeth;
};
struct XtPolyline : xt_node_data {
  static constexpr int kType = 200;
  // The leading members resemble XtCurveHeader, but the struct does not derive from it and node_id
  // is unsigned. Code written for the curve header will not accept a polyline.
  std::uint32_t node_id;
  XtPtr attributes_features, owner, next, previous, geometric_owner;
  std::uint8_t sense;
  XtPtr data;
};
struct XtMesh : xt_node_data {
  static constexpr int kType = 201;
  // This is not an XtSurfaceHeader either: there is no use_count, and node_id is unsigned.
  std::uint32_t node_id;
  XtPtr attributes_features, owner, next, previous, geometric_owner;
  std::uint8_t sense;
  std::array<double, 6> mesh_box;
  XtPtr transform, rcv_key;
  std::uint32_t rcv_index;
  XtPtr psm_imesh;
};
struct XtIntersectionData : xt_node_data {
  static constexpr int kType = 204;
  std::uint32_t uv_type;
  std::span<double> values;
};
struct XtOffsetValues : xt_node_data {
  static constexpr int kType = 205;
};
struct XtMeshOffsetData : xt_node_data {
  static constexpr int kType = 206;
  XtPtr mesh_index_map, schema_data;
  // To join the two halves, widen the high one to 64 bits before shifting it by 32, because
  // shifting a 32-bit value by 32 is undefined. High 1 and low 16 give 4294967312.
  std::uint32_t schema_data_offset_high, schema_data_offset_low;
};
struct XtSchemaCharValues : xt_node_data {
  static constexpr int kType = 207;
};
struct XtNewNodeMap : xt_node_data {
  static constexpr int kType = 208;
};
struct XtModNodeMap : xt_node_data {
  static constexpr int kType = 209;
};
struct XtNewFieldMap : xt_node_data {
  static constexpr int kType = 210;
};
struct XtSchemaData : xt_node_data {
  static constexpr int kType = 211;
};
struct XtOldNodeMap : xt_node_data {
  static constexpr int kType = 212;
};
struct XtOldFieldMap : xt_node_data {
  static constexpr int kType = 213;
};

// The record's block as T, or null when the record is null, has another type or no block.
template <class T>
const T* XtAs(const xt_node* record) {
  // The tests run left to right, so a null record is never dereferenced. The cast that follows has
  // no run-time check, which makes the type comparison the only guard against reading a block as
  // the wrong struct.
  if (!record || !record->data || record->type != static_cast<std::uint32_t>(T::kType)) return nullptr;
  return static_cast<const T*>(record->data);
}
// The block of the node registered under `index`, when it is a T.
template <class T>
const T* XtGet(std::uint64_t index) {
  // A null record from the lookup passes through XtAs and comes out as null, so callers need just
  // one test.
  return XtAs<T>(xt_get_node(index));
}
// The same block to write to: for the repairs that a reader of the store keeps in it.
template <class T>
T* XtGetMutable(std::uint64_t index) {
  // The record is looked up once and kept, so the check and the cast below see the same one.
  xt_node* record = xt_get_node(index);
  // XtAs serves only as the test here. The pointer is taken from record->data again because XtAs
  // returns a const block.
  return XtAs<T>(record) ? static_cast<T*>(record->data) : nullptr;
}
