// Field lists of the structure nodes: world, assemblies, instances, bodies, regions, shells,
// faces, loops, fins, edges, vertices and points.
#include "Handlers.h"

namespace xt {

// Lists the fields of the structure nodes, from the world down to points, in the order they pass
// through an Io object. The version in io.v selects fields, their widths and their places, so the
// order of the calls and the limits in the tests together define the format. Fields that no member
// holds are still stepped over with Skip calls, since what follows would otherwise be taken from
// the wrong position. RegisterTopology enters each node struct in the handler table under its type
// number.
template <class Io>
void Transfer(Io& io, XtWorld& n) {
  const int v = io.v;
  io.Ptr(n.assembly);
  io.Ptr(n.attribute);
  io.Ptr(n.body);
  io.Ptr(n.transform);
  io.Ptr(n.surface);
  io.Ptr(n.curve);
  io.Ptr(n.point);
  if (From(v, 28101)) {
    io.SkipPtr();
    io.SkipPtr();
  }
  // Adds to the two skips above: version 33101 has three skipped pointers before alive, version
  // 28101 has two and version 28100 none.
  if (From(v, 33101)) io.SkipPtr();
  io.Logical(n.alive);
  io.Ptr(n.attrib_def);
  if (From(v, 16003)) io.Ptr(n.attdef_list);
  io.Int(n.highest_id);
  io.Int(n.current_id);
  // A field with an upper limit as well: it is present from 26105 to 28100 and gone at 28101,
  // where the two skipped pointers earlier in the node begin.
  if (Within(v, 26105, 28100)) io.Ptr(n.p2);
  if (From(v, 19008)) {
    io.SkipInt();
    io.SkipPtr();
    io.SkipPtr();
  }
  if (From(v, 30100)) io.Ptr(n.p1);
}

template <class Io>
void Transfer(Io& io, XtAssembly& n) {
  const int v = io.v;
  io.Int(n.highest_node_id);
  io.Ptr(n.attributes_groups);
  io.Ptr(n.attribute_chains);
  io.Ptr(n.list);
  if (From(v, 33101)) io.SkipPtr();
  io.Ptr(n.surface);
  io.Ptr(n.curve);
  io.Ptr(n.point);
  if (From(v, 28101)) {
    io.SkipPtr();
    io.SkipPtr();
  }
  // The key stands before the two resolutions from 7002 and after them in older versions. The
  // opposite tests make sure it is transferred once.
  if (From(v, 7002)) io.Ptr(n.key);
  io.Real(n.res_size);
  io.Real(n.res_linear);
  if (Before(v, 7002)) {
    io.Ptr(n.key);
    // The state moves and changes width: an Int right after the key before 7002, a Byte after the
    // previous pointer from 7002 on. The type below changes width at the same version but keeps
    // its place.
    io.Int(n.state);
  }
  io.Ptr(n.ref_instance);
  io.Ptr(n.next);
  io.Ptr(n.previous);
  if (From(v, 7002)) io.Byte(n.state);
  if (From(v, 8000)) io.Ptr(n.owner);
  if (Before(v, 7002)) {
    io.Int(n.type);
  } else {
    io.Byte(n.type);
  }
  io.Ptr(n.sub_instance);
  if (From(v, 30100)) io.Ptr(n.p1);
}

template <class Io>
void Transfer(Io& io, XtInstance& n) {
  io.Int(n.node_id);
  io.Ptr(n.attributes_groups);
  if (Before(io.v, 7002)) {
    io.Int(n.type);
  } else {
    io.Byte(n.type);
  }
  io.Ptr(n.part);
  io.Ptr(n.transform);
  io.Ptr(n.assembly);
  io.Ptr(n.next_in_part);
  io.Ptr(n.prev_in_part);
  io.Ptr(n.next_of_part);
  io.Ptr(n.prev_of_part);
}

template <class Io>
void Transfer(Io& io, XtBody& n) {
  const int v = io.v;
  io.Int(n.highest_node_id);
  io.Ptr(n.attributes_groups);
  io.Ptr(n.attribute_chains);
  if (From(v, 33101)) io.SkipPtr();
  io.Ptr(n.surface);
  io.Ptr(n.curve);
  io.Ptr(n.point);
  if (From(v, 28101)) {
    // Unlike the assembly, which skips two pointers at this point from the same version on, the
    // body keeps them in members.
    io.Ptr(n.p3);
    io.Ptr(n.p4);
  }
  if (From(v, 7002)) io.Ptr(n.key);
  io.Real(n.res_size);
  io.Real(n.res_linear);
  if (Before(v, 7002)) {
    io.Ptr(n.key);
    // The state is a Byte in both places here, and so is the type at every version; the assembly
    // uses Int for both before 7002. The two lists look alike but cannot share this code.
    io.Byte(n.state);
  }
  io.Ptr(n.ref_instance);
  io.Ptr(n.next);
  io.Ptr(n.previous);
  if (From(v, 7002)) io.Byte(n.state);
  if (From(v, 8000)) io.Ptr(n.owner);
  io.Byte(n.type);
  if (From(v, 10004)) io.Byte(n.nom_geom_state);
  io.Ptr(n.shell);
  if (From(v, 34001)) io.SkipPtr();
  // The nested tests depend on versions only growing: 5021 brings the three bound pointers, 6020
  // adds region, edge and vertex, and 28101 puts m1 and m2 between those two groups.
  if (From(v, 5021)) {
    io.Ptr(n.bound_surface);
    io.Ptr(n.bound_curve);
    io.Ptr(n.bound_point);
    if (From(v, 28101)) {
      io.Ptr(n.m1);
      io.Ptr(n.m2);
    }
    if (From(v, 6020)) {
      io.Ptr(n.region);
      io.Ptr(n.edge);
      io.Ptr(n.vertex);
    }
  }
  // The range ends just below 28101, where m1 moves up into the block above, so m1 is transferred
  // at most once. The other range is far older: version 4030 skips one real, 4031 a real and two
  // integers, and 5015 nothing.
  if (Within(v, 26105, 28100)) {
    io.Ptr(n.m1);
  } else if (Within(v, 3001, 5014)) {
    io.SkipReal();
    if (From(v, 4031)) {
      io.SkipInt();
      io.SkipInt();
    }
  }
  if (From(v, 19002)) {
    io.SkipInt();
    io.SkipPtr();
    io.SkipPtr();
    io.SkipPtr();
  }
  if (From(v, 25000)) {
    io.Ptr(n.child);
    io.Int(n.lowest_node_id);
  }
  if (From(v, 30100)) io.Ptr(n.p1);
}

template <class Io>
void Transfer(Io& io, XtShell& n) {
  io.Int(n.node_id);
  io.Ptr(n.attributes_groups);
  io.Ptr(n.body);
  io.Ptr(n.next);
  io.Ptr(n.face);
  io.Ptr(n.edge);
  io.Ptr(n.vertex);
  // The geometry pointers end at 5032 and the region fields start at 6020, so versions 5033 to
  // 6019 have just the seven fields above.
  if (Before(io.v, 5033)) {
    io.Ptr(n.surface);
    io.Ptr(n.curve);
    io.Ptr(n.point);
  }
  if (From(io.v, 6020)) {
    io.Ptr(n.region);
    io.Ptr(n.front_face);
  }
}

template <class Io>
void Transfer(Io& io, XtFace& n) {
  const int v = io.v;
  io.Int(n.node_id);
  io.Ptr(n.attributes_groups);
  // The tolerance has two places: here from 7002, and after the sense for 5015 to 7001. Below 5015
  // the return further down comes first, so there is none.
  if (From(v, 7002)) io.Real(n.tolerance);
  io.Ptr(n.next);
  io.Ptr(n.previous);
  io.Ptr(n.loop);
  io.Ptr(n.shell);
  io.Ptr(n.surface);
  io.Char(n.sense);
  if (Before(v, 5015)) return;
  // The 5050 test is made twice because the tolerance lies between the skipped character and the
  // four skipped reals. Version 5030 has character, tolerance, four reals; version 5050 has the
  // tolerance alone.
  if (Before(v, 5050)) io.SkipChar();
  if (Before(v, 7002)) io.Real(n.tolerance);
  if (Before(v, 5050)) {
    for (int i = 0; i < 4; ++i)
      io.SkipReal();
  }
  if (From(v, 5021)) {
    io.Ptr(n.next_on_surface);
    io.Ptr(n.previous_on_surface);
  }
  if (From(v, 6020)) {
    io.Ptr(n.next_front);
    io.Ptr(n.previous_front);
    io.Ptr(n.front_shell);
  }
}

template <class Io>
void Transfer(Io& io, XtLoop& n) {
  io.Int(n.node_id);
  io.Ptr(n.attributes_groups);
  io.Ptr(n.fin);
  io.Ptr(n.face);
  io.Ptr(n.next);
}

template <class Io>
void Transfer(Io& io, XtFin& n) {
  const int v = io.v;
  // A fin has no node_id in this list, so before 11003 its first field is the loop pointer.
  if (From(v, 11003)) io.Ptr(n.attributes_group);
  io.Ptr(n.loop);
  io.Ptr(n.forward);
  io.Ptr(n.backward);
  io.Ptr(n.vertex);
  io.Ptr(n.other);
  io.Ptr(n.edge);
  if (From(v, 4011)) io.Ptr(n.curve);
  // From 6020 the fin ends here. The return matters, because the sense would otherwise have to be
  // excluded from the older code below.
  if (From(v, 6020)) {
    io.Ptr(n.next_at_vx);
    io.Char(n.sense);
    return;
  }
  if (!Within(v, 5015, 6019)) return;
  // Version 5041 is a single exception with neither the skipped character nor the sense; it goes
  // straight on to the reals. Versions 5050 to 6019 have the sense without the character.
  if (v != 5041) {
    if (Before(v, 5050)) io.SkipChar();
    io.Char(n.sense);
  }
  if (Before(v, 5050)) {
    for (double& r : n.reals)
      io.Real(r);
  }
  // This range outlasts the reals, which stop at 5049: version 5053 has the sense and the two
  // curve links, version 5054 only the sense.
  if (Within(v, 5025, 5053)) {
    io.Ptr(n.next_on_curve);
    io.Ptr(n.previous_on_curve);
  }
}

template <class Io>
void Transfer(Io& io, XtEdge& n) {
  const int v = io.v;
  io.Int(n.node_id);
  io.Ptr(n.attributes_groups);
  if (From(v, 7002)) io.Real(n.tolerance);
  io.Ptr(n.fin);
  io.Ptr(n.previous);
  io.Ptr(n.next);
  io.Ptr(n.curve);
  // Versions below 5015 end with the curve. After this return the tolerance needs only an upper
  // limit, since 7002 and later have already transferred it near the top.
  if (Before(v, 5015)) return;
  if (Before(v, 7002)) io.Real(n.tolerance);
  io.Ptr(n.next_on_curve);
  io.Ptr(n.previous_on_curve);
  if (From(v, 6020)) io.Ptr(n.owner);
}

template <class Io>
void Transfer(Io& io, XtVertex& n) {
  io.Int(n.node_id);
  io.Ptr(n.attributes_groups);
  io.Ptr(n.fin);
  io.Ptr(n.previous);
  io.Ptr(n.next);
  io.Ptr(n.point);
  if (From(io.v, 5015)) io.Real(n.tolerance);
  if (From(io.v, 6020)) io.Ptr(n.owner);
}

template <class Io>
void Transfer(Io& io, XtRegion& n) {
  io.Int(n.node_id);
  io.Ptr(n.attributes_groups);
  io.Ptr(n.body);
  io.Ptr(n.next);
  io.Ptr(n.previous);
  io.Ptr(n.shell);
  // p5 goes in before the type character, not at the end, so from 34001 it shifts both the type
  // and the owner.
  if (From(io.v, 34001)) io.Ptr(n.p5);
  io.Char(n.type);
  if (From(io.v, 25000)) io.Ptr(n.owner);
}

template <class Io>
void Transfer(Io& io, XtPoint& n) {
  io.Int(n.node_id);
  io.Ptr(n.attributes_groups);
  io.Ptr(n.owner);
  io.Ptr(n.next);
  io.Ptr(n.previous);
  // The coordinates go through three separate Real calls, not the Vector call that the surface
  // nodes use for their points.
  io.Real(n.x);
  io.Real(n.y);
  io.Real(n.z);
}

// The index is the node type number, and the order of the lines has no effect. Assembly and body
// share the part class and the instance has the transform-owner class; the other nodes are
// registered without a class argument.
void RegisterTopology(HandlerTable& t) {
  t[101] = Handle<XtWorld, kWritten>;
  t[10] = Handle<XtAssembly, kWritten, kXtClassPart>;
  t[11] = Handle<XtInstance, kWritten, kXtClassTransformOwner>;
  t[12] = Handle<XtBody, kWritten, kXtClassPart>;
  t[13] = Handle<XtShell, kWritten>;
  t[14] = Handle<XtFace, kWritten>;
  t[15] = Handle<XtLoop, kWritten>;
  t[16] = Handle<XtEdge, kWritten>;
  t[17] = Handle<XtFin, kWritten>;
  t[18] = Handle<XtVertex, kWritten>;
  t[19] = Handle<XtRegion, kWritten>;
  t[29] = Handle<XtPoint, kWritten>;
}

}  // namespace xt
