/*
 * Builds one file of two linked bodies by running the same two lambdas twice with different node
 * numbers. Both append to one encoder, so the order of the calls is the order of the nodes in the
 * file. Many pointers name nodes that come later, so a reader cannot resolve them as it meets
 * them.
 */
#include "support/xt/XtFixtures.h"

namespace xtenc {

std::string TwoBodies(Layout layout) {
  Encoder e(layout);
  e.Preamble("SCH_1400000_14000");
  // next and previous link the bodies both ways, with 0 at the ends: body 1 gets 2 and 0, body 2
  // gets 0 and 1.
  auto body = [&](int index, int region, int next, int previous, int attribute) {
    e.Type(12).Pointer(index).Int(20).Pointer(0).Pointer(attribute).Pointer(0).Pointer(0).Pointer(0);
    e.Pointer(0).Real(1000).Real(1e-8).Pointer(0).Pointer(next).Pointer(previous).Byte(4).Pointer(0);
    e.Byte(1)
        .Byte(0)
        .Pointer(region + 1)
        .Pointer(0)
        .Pointer(0)
        .Pointer(0)
        .Pointer(region)
        .Pointer(0)
        .Pointer(0);
  };
  // Uses eight node numbers from base up, 10 to 17 and 20 to 27 here, so closer bases would
  // collide. The Int values 1 to 7 are the same for both bodies.
  auto rest = [&](int body_index, int base) {
    // REGION, SHELL, FACE, LOOP, FIN, EDGE, VERTEX, POINT
    e.Type(19).Pointer(base).Int(1).Pointer(0).Pointer(body_index).Pointer(0).Pointer(0).Pointer(base + 1);
    e.Char('S');
    e.Type(13)
        .Pointer(base + 1)
        .Int(2)
        .Pointer(0)
        .Pointer(body_index)
        .Pointer(0)
        .Pointer(base + 2)
        .Pointer(0);
    e.Pointer(0).Pointer(base).Pointer(0);
    e.Type(14).Pointer(base + 2).Int(3).Pointer(0).Real(1e-6).Pointer(0).Pointer(0).Pointer(base + 3);
    e.Pointer(base + 1).Pointer(0).Char('+').Pointer(0).Pointer(0).Pointer(0).Pointer(0).Pointer(0);
    e.Type(15).Pointer(base + 3).Int(4).Pointer(0).Pointer(base + 4).Pointer(base + 2).Pointer(0);
    // The fin names itself as both its neighbours in the loop, which closes the ring after one
    // edge.
    e.Type(17).Pointer(base + 4).Pointer(0).Pointer(base + 3).Pointer(base + 4).Pointer(base + 4);
    e.Pointer(base + 6).Pointer(0).Pointer(base + 5).Pointer(0).Pointer(0).Char('+');
    e.Type(16).Pointer(base + 5).Int(5).Pointer(0).Real(1e-6).Pointer(base + 4).Pointer(0).Pointer(0);
    e.Pointer(0).Pointer(0).Pointer(0).Pointer(0);
    e.Type(18).Pointer(base + 6).Int(6).Pointer(0).Pointer(base + 4).Pointer(0).Pointer(0).Pointer(base + 7);
    e.Real(1e-6).Pointer(0);
    e.Type(29)
        .Pointer(base + 7)
        .Int(7)
        .Pointer(0)
        .Pointer(base + 6)
        .Pointer(0)
        .Pointer(0)
        .Real(1)
        .Real(2)
        .Real(3);
  };
  body(1, 10, 2, 0, 30);
  rest(1, 10);
  // ATTRIBUTE of each body
  e.Type(81).Int(0).Pointer(30).Int(8).Pointer(0).Pointer(1).Pointer(0).Pointer(0).Pointer(0).Pointer(0);
  body(2, 20, 0, 1, 40);
  rest(2, 20);
  // Here an Int stands between the type and the node number. The 40 must match the attribute given
  // to body above, and the 2 points back to that body.
  e.Type(81).Int(0).Pointer(40).Int(8).Pointer(0).Pointer(2).Pointer(0).Pointer(0).Pointer(0).Pointer(0);
  return e.Terminator().Bytes();
}

}  // namespace xtenc
