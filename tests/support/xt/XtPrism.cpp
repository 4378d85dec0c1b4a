#include "support/xt/XtPrism.h"

#include <cmath>

#include "support/xt/XtEncoder.h"

namespace xtenc {

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Vec {
  double x, y, z;
};

// Node numbers: fixed ones first, then blocks of `n` per kind (or per side for fins).
class PrismNodes {
 public:
  explicit PrismNodes(int n) : n_(n) {}
  static constexpr int kBody = 1, kExterior = 2, kInterior = 3, kShell = 4;
  int Face(int f) const { return 10 + f; }  // f = 0 .. n + 1 (n: bottom, n + 1: top)
  int Loop(int f) const { return Face(0) + (n_ + 2) + f; }
  int Plane(int f) const { return Loop(0) + (n_ + 2) + f; }
  // Vertices, points: 0 .. n-1 bottom, n .. 2n-1 top.
  int Vertex(int v) const { return Plane(0) + (n_ + 2) + v; }
  int Point(int v) const { return Vertex(0) + 2 * n_ + v; }
  // Edges, lines: 0 .. n-1 bottom, n .. 2n-1 top, 2n .. 3n-1 upright.
  int Edge(int e) const { return Point(0) + 2 * n_ + e; }
  int Line(int e) const { return Edge(0) + 3 * n_ + e; }
  // Six fins per side: on the side face (bottom, right upright, top, left upright), on the
  // bottom face and on the top face.
  int Fin(int side, int k) const { return Line(0) + 3 * n_ + 6 * side + k; }
  int Highest() const { return Fin(n_, 0); }

 private:
  int n_;
};

class PrismWriter {
 public:
  explicit PrismWriter(const PrismBody& b) : b_(b), n_(b.sides), id_(b.sides) {
    e_.Preamble("SCH_2810100_28101");
  }

  std::string Write() {
    Body();
    e_.Type(19).Pointer(id_.kExterior).Int(2).Pointer(0).Pointer(id_.kBody).Pointer(id_.kInterior).Pointer(0);
    e_.Pointer(0).Char('V').Pointer(id_.kBody);
    e_.Type(19).Pointer(id_.kInterior).Int(3).Pointer(0).Pointer(id_.kBody).Pointer(0).Pointer(id_.kExterior);
    e_.Pointer(id_.kShell).Char('S').Pointer(id_.kBody);
    e_.Type(13).Pointer(id_.kShell).Int(4).Pointer(0).Pointer(id_.kBody).Pointer(0).Pointer(id_.Face(0));
    e_.Pointer(0).Pointer(0).Pointer(id_.kInterior).Pointer(0);
    for (int f = 0; f < n_ + 2; ++f)
      FaceLoopPlane(f);
    for (int v = 0; v < 2 * n_; ++v)
      VertexPoint(v);
    for (int e = 0; e < 3 * n_; ++e)
      EdgeLine(e);
    for (int s = 0; s < n_; ++s)
      Fins(s);
    return e_.Terminator().Bytes();
  }

 private:
  void Body() {
    e_.Type(12).Pointer(id_.kBody).Int(id_.Highest()).Pointer(0).Pointer(0).Pointer(0).Pointer(0).Pointer(0);
    e_.Pointer(0).Pointer(0).Pointer(0).Real(1000).Real(1e-8).Pointer(0).Pointer(0).Pointer(0).Byte(4);
    e_.Pointer(0).Byte(1).Byte(0);
    e_.Pointer(0).Pointer(0).Pointer(0).Pointer(0).Pointer(0).Pointer(0).Pointer(id_.kExterior).Pointer(0);
    e_.Pointer(0);
    e_.Int(0).Pointer(0).Pointer(0).Pointer(0).Pointer(0).Int(0);
  }

  Vec Corner(int v) const {
    const double a = 2 * kPi * (v % n_) / n_;
    return {b_.radius * std::cos(a), b_.radius * std::sin(a), v < n_ ? 0.0 : b_.height};
  }

  bool Fails(int f) const { return f < n_ && b_.failEvery > 0 && f % b_.failEvery == 0; }

  void FaceLoopPlane(int f) {
    const int next = f + 1 < n_ + 2 ? id_.Face(f + 1) : 0, previous = f > 0 ? id_.Face(f - 1) : 0;
    const int surface = Fails(f) && b_.failure == PrismFailure::Surface ? id_.Loop(f) : id_.Plane(f);
    e_.Type(14).Pointer(id_.Face(f)).Int(id_.Face(f)).Pointer(0).Null().Pointer(next).Pointer(previous);
    e_.Pointer(id_.Loop(f)).Pointer(id_.kShell).Pointer(surface).Char('+');
    e_.Pointer(0).Pointer(0).Pointer(0).Pointer(0).Pointer(0);
    // The first fin of each loop: the side face's bottom fin, or the end faces' fin of side 0.
    const int fin = f < n_ ? id_.Fin(f, 0) : id_.Fin(0, f == n_ ? 4 : 5);
    e_.Type(15).Pointer(id_.Loop(f)).Int(id_.Loop(f)).Pointer(0).Pointer(fin).Pointer(id_.Face(f)).Pointer(0);
    Vec point{0, 0, 0}, normal{0, 0, -1}, x{1, 0, 0};
    if (f < n_) {
      const double a = 2 * kPi * (f + 0.5) / n_;
      point = Corner(f);
      normal = {std::cos(a), std::sin(a), 0};
      x = {-std::sin(a), std::cos(a), 0};
    } else if (f == n_ + 1) {
      point = {0, 0, b_.height};
      normal = {0, 0, 1};
    }
    e_.Type(50)
        .Pointer(id_.Plane(f))
        .Int(id_.Plane(f))
        .Pointer(0)
        .Pointer(0)
        .Pointer(0)
        .Pointer(0)
        .Pointer(0);
    e_.Char('+');
    for (const Vec& v : {point, normal, x})
      e_.Real(v.x).Real(v.y).Real(v.z);
  }

  void VertexPoint(int v) {
    // A fin ending at the vertex: the previous side's bottom fin, or the side's top fin.
    const int s = v % n_;
    const int fin = v < n_ ? id_.Fin((s + n_ - 1) % n_, 0) : id_.Fin(s, 2);
    e_.Type(18).Pointer(id_.Vertex(v)).Int(id_.Vertex(v)).Pointer(0).Pointer(fin).Pointer(0).Pointer(0);
    e_.Pointer(id_.Point(v)).Null().Pointer(id_.kShell);
    const Vec p = Corner(v);
    e_.Type(29)
        .Pointer(id_.Point(v))
        .Int(id_.Point(v))
        .Pointer(0)
        .Pointer(id_.Vertex(v))
        .Pointer(0)
        .Pointer(0);
    e_.Real(p.x).Real(p.y).Real(p.z);
  }

  // Edge curves run bottom i to i + 1, top i to i + 1, and upright from bottom i to top i; the
  // edge's fin is the one running with its curve.
  void EdgeLine(int e) {
    const int s = e % n_;
    Vec from, to;
    int fin;
    if (e < n_) {
      from = Corner(s), to = Corner((s + 1) % n_), fin = id_.Fin(s, 0);
    } else if (e < 2 * n_) {
      from = Corner(n_ + s), to = Corner(n_ + (s + 1) % n_), fin = id_.Fin(s, 5);
    } else {
      from = Corner(s), to = Corner(n_ + s), fin = id_.Fin((s + n_ - 1) % n_, 1);
    }
    e_.Type(16).Pointer(id_.Edge(e)).Int(id_.Edge(e)).Pointer(0).Null().Pointer(fin).Pointer(0).Pointer(0);
    e_.Pointer(id_.Line(e)).Pointer(0).Pointer(0).Pointer(id_.kShell);
    const double length = std::hypot(to.x - from.x, to.y - from.y, to.z - from.z);
    e_.Type(30).Pointer(id_.Line(e)).Int(id_.Line(e)).Pointer(0).Pointer(0).Pointer(0).Pointer(0).Pointer(0);
    e_.Char('+').Real(from.x).Real(from.y).Real(from.z);
    e_.Real((to.x - from.x) / length).Real((to.y - from.y) / length).Real((to.z - from.z) / length);
  }

  void Fin(int index, int loop, int forward, int backward, int vertex, int other, int edge, char sense,
           int curve = 0) {
    e_.Type(17).Pointer(index).Pointer(0).Pointer(loop).Pointer(forward).Pointer(backward).Pointer(vertex);
    e_.Pointer(other).Pointer(edge).Pointer(curve).Pointer(0).Char(sense);
  }

  // Side s runs bottom s -> bottom s+1 -> top s+1 -> top s; the bottom face runs clockwise seen
  // from above (s+1 -> s), the top face anticlockwise (s -> s+1).
  void Fins(int s) {
    const int t = (s + 1) % n_, p = (s + n_ - 1) % n_;
    const int side = id_.Loop(s), bottom = id_.Loop(n_), top = id_.Loop(n_ + 1);
    const int bottomEdge = id_.Edge(s), topEdge = id_.Edge(n_ + s);
    Fin(id_.Fin(s, 0), side, id_.Fin(s, 1), id_.Fin(s, 3), id_.Vertex(t), id_.Fin(s, 4), bottomEdge, '+');
    Fin(id_.Fin(s, 1), side, id_.Fin(s, 2), id_.Fin(s, 0), id_.Vertex(n_ + t), id_.Fin(t, 3),
        id_.Edge(2 * n_ + t), '+');
    Fin(id_.Fin(s, 2), side, id_.Fin(s, 3), id_.Fin(s, 1), id_.Vertex(n_ + s), id_.Fin(s, 5), topEdge, '-');
    const int leftCurve = Fails(s) && b_.failure == PrismFailure::Fin ? id_.Point(s) : 0;
    Fin(id_.Fin(s, 3), side, id_.Fin(s, 0), id_.Fin(s, 2), id_.Vertex(s), id_.Fin(p, 1), id_.Edge(2 * n_ + s),
        '-', leftCurve);
    Fin(id_.Fin(s, 4), bottom, id_.Fin(p, 4), id_.Fin(t, 4), id_.Vertex(s), id_.Fin(s, 0), bottomEdge, '-');
    Fin(id_.Fin(s, 5), top, id_.Fin(t, 5), id_.Fin(p, 5), id_.Vertex(n_ + t), id_.Fin(s, 2), topEdge, '+');
  }

  const PrismBody& b_;
  int n_;
  PrismNodes id_;
  Encoder e_{Layout::Text};
};

}  // namespace

std::string Prism(const PrismBody& body) {
  return PrismWriter(body).Write();
}

double PrismArea(const PrismBody& body) {
  const int n = body.sides;
  const double side = 2 * body.radius * std::sin(kPi / n);
  const int failed = body.failEvery > 0 ? (n + body.failEvery - 1) / body.failEvery : 0;
  const double ends = 2 * 0.5 * n * body.radius * body.radius * std::sin(2 * kPi / n);
  return (n - failed) * side * body.height + ends;
}

}  // namespace xtenc
