/*
 * Gathers a model's two possible tessellations into one mesh. Each reader first adds the
 * coordinates as placed points, then turns stored float offsets into point numbers and emits
 * triangles, cutting polygons by ear clipping. A bad offset costs only the triangles or the
 * polygon corner that use it and makes the answer false. Both readers number points from 0, so the
 * second fills a mesh of its own, which is then appended with shifted indices.
 */
#include "measure/Mesh.h"

#include <cmath>

namespace measure {

namespace {
// Point number of a float offset, or false when it does not address a whole point.
bool PointOf(std::uint32_t offset, std::size_t floats, std::uint32_t& point) {
  // With 9 floats, offset 6 gives point 2, while 7 is not a multiple of 3 and 9 runs past the end.
  // The sum is taken in 64 bits so that an offset near the 32-bit limit cannot wrap.
  if (offset % 3 != 0 || static_cast<std::uint64_t>(offset) + 3 > floats) return false;
  point = offset / 3;
  return true;
}

void AddPoints(const QxTArray<float>& c, const QxMatrix& placement, Mesh& out) {
  for (std::uint32_t i = 0; i + 2 < c.GetCount(); i += 3)
    out.points.push_back(placement.Apply({c[i], c[i + 1], c[i + 2]}));
}

// Ear clipping in the polygon's own plane; the polygon's normal tells which way is convex.
bool Triangulate(const std::vector<std::uint32_t>& poly, const Mesh& mesh, Mesh& out) {
  std::vector<std::uint32_t> rest = poly;
  QxgVector3d n;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    const QxgVector3d& p = mesh.points[rest[i]];
    const QxgVector3d& q = mesh.points[rest[(i + 1) % rest.size()]];
    // Summed over the edges this gives a normal as long as twice the polygon's area: a unit square
    // run counter-clockwise in the xy plane gets (0, 0, 2).
    n += QxgVector3d((p.y - q.y) * (p.z + q.z), (p.z - q.z) * (p.x + q.x), (p.x - q.x) * (p.y + q.y));
  }
  // Points on the triangle's border count as inside, so a vertex touching a candidate ear keeps it
  // from being cut.
  auto inside = [&](const QxgVector3d& p, const QxgVector3d& a, const QxgVector3d& b, const QxgVector3d& c) {
    return (b - a).Cross(p - a).Dot(n) >= 0 && (c - b).Cross(p - b).Dot(n) >= 0 &&
           (a - c).Cross(p - c).Dot(n) >= 0;
  };
  std::size_t guard = rest.size() * rest.size() + 3;  // every pass removes an ear or gives up
  while (rest.size() > 3 && guard-- > 0) {
    bool cut = false;
    for (std::size_t i = 0; i < rest.size() && !cut; ++i) {
      const std::size_t ia = (i + rest.size() - 1) % rest.size(), ic = (i + 1) % rest.size();
      const QxgVector3d &a = mesh.points[rest[ia]], &b = mesh.points[rest[i]], &c = mesh.points[rest[ic]];
      if ((b - a).Cross(c - b).Dot(n) <= 0) continue;  // reflex or flat corner
      bool empty = true;
      for (std::size_t k = 0; k < rest.size() && empty; ++k)
        if (k != ia && k != i && k != ic && inside(mesh.points[rest[k]], a, b, c)) empty = false;
      if (!empty) continue;
      out.triangles.push_back({rest[ia], rest[i], rest[ic]});
      rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(i));
      cut = true;
    }
    // Without an ear, as when the normal is zero, the rest is given up: ears already cut stay in
    // the mesh and the answer is false.
    if (!cut) break;
  }
  if (rest.size() == 3) out.triangles.push_back({rest[0], rest[1], rest[2]});
  return rest.size() <= 3;
}

bool FromStored(const QxStoredArrayOfSolidFaceTessDataPolyFace& s, const QxMatrix& placement, Mesh& out) {
  AddPoints(s.GetCoordinates(), placement, out);
  const std::size_t floats = s.GetCoordinates().GetCount();
  bool ok = true;
  for (const QxPolyBrepData& face : s.GetFaces()) {
    for (const QxTriangleFace& t : face.triangles) {
      std::array<std::uint32_t, 3> tri;
      bool good = true;
      for (int k = 0; k < 3; ++k)
        good = good && PointOf(t.offsets[k], floats, tri[static_cast<std::size_t>(k)]);
      if (good)
        out.triangles.push_back(tri);
      else
        ok = false;
    }
    for (const QxTriangleStripeNoNormal& strip : face.strips)
      for (std::uint32_t v = 0; v + 2 < strip.indices.GetCount(); ++v) {
        std::uint32_t a, b, c;
        if (!PointOf(strip.indices[v], floats, a) || !PointOf(strip.indices[v + 1], floats, b) ||
            !PointOf(strip.indices[v + 2], floats, c)) {
          ok = false;
          continue;
        }
        // Every other triangle of a strip runs the other way round, so two corners are swapped:
        // points 0, 1, 2, 3 give (0, 1, 2) and (1, 3, 2).
        out.triangles.push_back(v % 2 == 0 ? std::array<std::uint32_t, 3>{a, b, c}
                                           : std::array<std::uint32_t, 3>{a, c, b});
      }
    for (const QxPolyFaceNoNormal& poly : face.polygons) {
      if (poly.loops.IsEmpty()) continue;
      std::vector<std::uint32_t> points;
      for (std::uint32_t offset : poly.loops[0]) {
        std::uint32_t p;
        if (PointOf(offset, floats, p))
          points.push_back(p);
        else
          ok = false;
      }
      // One mesh can be both source and target because Triangulate adds triangles only, so its
      // references into the points stay valid. The call stands before `&& ok` so that an earlier
      // error does not skip it.
      if (points.size() >= 3) ok = Triangulate(points, out, out) && ok;
    }
  }
  return ok;
}

bool From3D(const Qx3DTessData& t, const QxMatrix& placement, Mesh& out) {
  AddPoints(t.GetCoordinates(), placement, out);
  const std::size_t floats = t.GetCoordinates().GetCount();
  const QxTArray<std::uint32_t>& idx = t.GetTriangleIndices();
  bool ok = true;
  for (const QxFaceTessData& face : t.GetFaces()) {
    const std::uint32_t triangles = face.triangleCounts.IsEmpty() ? 0 : face.triangleCounts[0];
    const bool perVertex = face.triangleLayout == QxFaceTessData::kNormalPerVertex;
    const std::uint64_t stride = perVertex ? 6 : 4;  // entries per triangle
    for (std::uint32_t k = 0; k < triangles; ++k) {
      const std::uint64_t at = face.triangleStart + k * stride;
      if (at + stride > idx.GetCount()) {
        ok = false;
        break;
      }
      std::array<std::uint32_t, 3> tri;
      bool good = true;
      for (std::uint32_t v = 0; v < 3; ++v) {
        // Point offsets begin at a triangle's second entry: with a start of 12, triangle 1 reads
        // entries 19, 21 and 23 per vertex, or 17, 18 and 19 in the other layout.
        const std::uint64_t entry = perVertex ? at + 2 * std::uint64_t{v} + 1 : at + 1 + v;
        good = good && PointOf(idx[static_cast<std::uint32_t>(entry)], floats, tri[v]);
      }
      if (good)
        out.triangles.push_back(tri);
      else
        ok = false;
    }
  }
  return ok;
}
}  // namespace

bool MeshOf(const QxPolyBrepModel& model, const QxMatrix& placement, Mesh& out) {
  out = {};
  bool ok = true;
  if (const auto* stored = model.GetStoredTessellation()) ok = FromStored(*stored, placement, out) && ok;
  if (const auto* tess = model.GetTessData()) {
    Mesh more;
    ok = From3D(*tess, placement, more) && ok;
    // If the first tessellation left 4 points, triangle (0, 1, 2) of the second becomes (4, 5, 6).
    const auto base = static_cast<std::uint32_t>(out.points.size());
    out.points.insert(out.points.end(), more.points.begin(), more.points.end());
    for (auto t : more.triangles)
      out.triangles.push_back({t[0] + base, t[1] + base, t[2] + base});
  }
  return ok;
}

}  // namespace measure
