/*
 * Turns tessellation data into shapes that can be drawn: unit normals for polygons, strip
 * triangles and single triangles, plus the model object that carries them. Corner positions are
 * not stored with the faces; these hold offsets into a shared point pool, and every normal starts
 * by reading its corners there. A bad offset or a degenerate shape ends in a non-zero status.
 */
#include "kernel/topology/QxTessellation.h"

#include <cmath>

namespace {
// A unit normal from an unnormalised one; false for zero or non-finite length.
bool Unit(const double n[3], float out[3]) {
  const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  // The negated test also catches a NaN length, and out is left unwritten on failure.
  if (!(len > 0) || !std::isfinite(len)) return false;
  for (int i = 0; i < 3; ++i)
    out[i] = static_cast<float>(n[i] / len);
  return true;
}

bool TriangleNormal(const QxPoolOfPoints& pool, std::uint32_t a, std::uint32_t b, std::uint32_t c,
                    float out[3]) {
  double p[3], q[3], r[3];
  if (!pool.Point(a, p) || !pool.Point(b, q) || !pool.Point(c, r)) return false;
  const double u[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]}, v[3] = {r[0] - p[0], r[1] - p[1], r[2] - p[2]};
  const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
  return Unit(n, out);
}

// An array that holds what it has room for stays; otherwise its elements move to one of that size.
template <class T>
void Trim(QxTArray<T>& a) {
  if (a.GetCapacity() == a.GetCount()) return;
  QxTArray<T> moved;
  moved.Reserve(a.GetCount());
  for (T& x : a)
    moved.Add(std::move(x));
  a = std::move(moved);
}
}  // namespace

// An offset counts coordinates, not points, so it must be a multiple of 3. With 9 coordinates,
// offset 6 is the last one accepted. The sum is 64-bit because an offset near the top of the
// 32-bit range would wrap and pass.
bool QxPoolOfPoints::Point(std::uint32_t offset, double out[3]) const {
  if (offset % 3 != 0 || static_cast<std::uint64_t>(offset) + 3 > coordinates_.GetCount()) return false;
  for (std::uint32_t i = 0; i < 3; ++i)
    out[i] = coordinates_[offset + i];
  return true;
}

// Sums over all edges of the first loop (Newell's method), so concave or slightly bent outlines
// and collinear corners still give a normal. The unit square, counterclockwise in z = 0, sums to
// (0, 0, 2) and yields (0, 0, 1).
int QxPolyFaceNoNormal::CloseFace(const QxPoolOfPoints& pool) {
  if (loops.IsEmpty()) return 1;
  double n[3] = {0, 0, 0};
  const QxTArray<std::uint32_t>& loop = loops[0];
  const std::uint32_t count = loop.GetCount();
  if (count < 3) return 1;
  for (std::uint32_t i = 0; i < count; ++i) {
    double p[3], q[3];
    if (!pool.Point(loop[i], p) || !pool.Point(loop[(i + 1) % count], q)) return 1;
    n[0] += (p[1] - q[1]) * (p[2] + q[2]);
    n[1] += (p[2] - q[2]) * (p[0] + q[0]);
    n[2] += (p[0] - q[0]) * (p[1] + q[1]);
  }
  return Unit(n, normal) ? 0 : 1;
}

int QxTriangleStripeNoNormal::AddIndex(const QxPoolOfPoints& pool, std::uint32_t vertex) {
  if (static_cast<std::uint64_t>(vertex) + 2 >= indices.GetCount()) return 1;
  // Three floats per index, zero until set; this growth stays even when the triangle below fails.
  while (normals.GetCount() < 3 * indices.GetCount())
    normals.Add(0.0f);
  // Odd triangles of a strip run the other way round.
  const bool odd = vertex % 2 == 1;
  float n[3];
  // Vertex 1 reads indices 1, 3, 2, so its normal points to the same side as that of vertex 0.
  if (!TriangleNormal(pool, indices[vertex], indices[vertex + (odd ? 2 : 1)], indices[vertex + (odd ? 1 : 2)],
                      n))
    return 1;
  for (std::uint32_t i = 0; i < 3; ++i)
    normals[3 * vertex + i] = n[i];
  return 0;
}

int QxComputeTriangleNormal(QxTriangleFace& triangle, const QxPoolOfPoints& pool) {
  return TriangleNormal(pool, triangle.offsets[0], triangle.offsets[1], triangle.offsets[2], triangle.normal)
             ? 0
             : 1;
}

void QxPolyBrepData::FinishFaces() {
  Trim(polygons);
  Trim(strips);
  Trim(triangles);
}

int QxCreatePolyBrepModel(QxStoredArrayOfSolidFaceTessDataPolyFace* tessellation, int kind,
                          QxPolyBrepModel*& out) {
  if (tessellation == nullptr) return 1;
  auto* model = new QxPolyBrepModel();
  if (model == nullptr) return 1;
  model->SetKind(kind);
  model->SetStoredTessellation(tessellation);
  out = model;
  return 0;
}

int QxCreatePolyBrepModel(QxStoredArrayOfSolidFaceTessDataPolyFace* tessellation, int kind,
                          QxSmartPtr<QxRepresentationItem>& out) {
  QxPolyBrepModel* model = nullptr;
  const int status = QxCreatePolyBrepModel(tessellation, kind, model);
  // Assigned only on success, so a failure leaves the caller's pointer as it was.
  if (status == 0) out = model;
  return status;
}
