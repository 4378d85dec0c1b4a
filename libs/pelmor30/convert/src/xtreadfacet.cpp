// Facet meshes and polylines out of the node store, and faceted bodies as one 3-D tessellation.
//
// Comb addressing: a comb cuts one long array into teeth of 2^shift elements; element i is slot
// i - (t << shift) of the tooth named by entry t = i >> shift. A vector takes two values (two
// angles, encoding 2) or three of its tooth; an integer one.
#include "xtreadfacet.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <unordered_set>

#include "kernel/QxItems.h"

namespace xtconv {
namespace {

// Decodes meshes and polylines from node records into flat point, normal and index arrays, then
// packs a body's mesh faces into one tessellation. The readers check comb sizes and index ranges
// before the builder uses the results, and report broken data as -1. For each face the builder
// reads triangles first and boundary wires second, because both steps reuse the same point buffer.
// Positions turn into float offsets only at the end: each array's count before appending is the
// base added to local indices. A face whose mesh cannot be read stays in the result with zero
// triangles.
constexpr std::uint32_t kShiftLimit = 32;
constexpr std::uint16_t kNoStyle = 0xFFFF;
constexpr std::uint32_t kPositionBits = 32;
// Compared with the squared length of a cross product, so the length limit is 1e-12, which is
// twice the facet's area in the units of the points.
constexpr double kDegenerateNormalSquared = 1e-24;
constexpr double kClosedPolylineGap = 1e-12;
// A wire point count has 15 bits; the top bit marks a closed run.
constexpr std::size_t kWireRunLimit = 0x7FFF;
constexpr std::uint64_t kIndexLimit = std::numeric_limits<std::uint32_t>::max();

// Room for `extra` more elements, growing by half the capacity at least so that many small
// appends stay linear.
template <class T>
void ReserveMore(std::vector<T>& v, std::size_t extra) {
  const std::size_t need = v.size() + extra;
  if (need > v.capacity()) v.reserve(std::max(need, v.capacity() + v.capacity() / 2));
}
template <class T>
bool ReserveMore(QxTArray<T>& a, std::uint64_t extra) {
  // The sum is taken in 64 bits so that it cannot wrap before the limit test; on false the array
  // is left untouched.
  const std::uint64_t need = std::uint64_t{a.GetCount()} + extra;
  if (need > kIndexLimit) return false;
  if (need > a.GetCapacity())
    a.Reserve(
        std::max(static_cast<std::uint32_t>(need), QxTArrayGrownCapacity(a.GetCount(), a.GetCapacity())));
  return true;
}

// The teeth that hold `count` elements of `width` values: each must exist, be named once and be
// long enough, so a small file cannot announce a large output.
template <class Tooth>
bool CombTeeth(std::span<const XtPtr> names, std::uint32_t shift, std::uint64_t count, std::uint32_t width,
               std::vector<const Tooth*>& teeth) {
  teeth.clear();
  if (shift >= kShiftLimit) return false;
  if (count == 0) return true;
  // Shifted in 64 bits, since a shift of 31 plus later multiplication would not fit in 32.
  const std::uint64_t perTooth = std::uint64_t{1} << shift;
  // Rounds up without adding to `count`: 10 elements with shift 2 give 9 / 4 + 1 = 3 teeth. The
  // zero case has to return earlier, or count - 1 would wrap.
  const std::uint64_t needed = (count - 1) / perTooth + 1;
  // Tested before the reserve below, so the allocation is bounded by the names actually present.
  if (needed > names.size()) return false;
  std::unordered_set<XtPtr> seen;
  teeth.reserve(needed);
  for (std::uint64_t t = 0; t < needed; ++t) {
    const Tooth* tooth = XtGet<Tooth>(names[t]);
    if (tooth == nullptr || !seen.insert(names[t]).second) return false;
    // The last tooth may be partly filled: with 10 elements in teeth of 4, tooth 2 needs only 10 -
    // 8 = 2 slots.
    const std::uint64_t slots = std::min(perTooth, count - t * perTooth);
    // Dividing the stored size counts whole slots only, so a trailing incomplete vector does not
    // count as one.
    if (tooth->values.size() / width < slots) return false;
    teeth.push_back(tooth);
  }
  return true;
}

XtVec3 DecodeVector(const double* v, std::uint32_t encoding) {
  if (encoding == 1) return {v[0], v[1], v[2]};
  // Polar angle from the z axis, then azimuth, in radians.
  const double a = v[0], b = v[1];
  return {std::sin(a) * std::cos(b), std::sin(a) * std::sin(b), std::cos(a)};
}

XtVec3 Minus(const XtVec3& a, const XtVec3& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
XtVec3 Cross(const XtVec3& a, const XtVec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// One unit normal per facet, (0, 0, 0) for a facet without area.
void ComputeFacetNormals(const std::vector<XtVec3>& points, const std::vector<std::uint32_t>& pointIndices,
                         std::vector<XtVec3>& normals, std::vector<std::uint32_t>& normalIndices) {
  // Needs indices already checked against `points`, in complete triples. Normals are appended, and
  // the indices pushed are positions in the whole `normals` vector, so earlier entries stay valid.
  const std::size_t facets = pointIndices.size() / 3;
  ReserveMore(normals, facets);
  ReserveMore(normalIndices, facets);
  for (std::size_t f = 0; f < facets; ++f) {
    const XtVec3& p = points[pointIndices[3 * f]];
    // Both edges are taken as p minus the other corner; the two signs cancel, so the normal
    // follows the right-hand rule. Corners (0,0,0), (1,0,0), (0,1,0) give (0,0,1).
    XtVec3 n = Cross(Minus(p, points[pointIndices[3 * f + 1]]), Minus(p, points[pointIndices[3 * f + 2]]));
    const double squared = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
    // Guards the division by length. A NaN also fails this test and gets the zero normal.
    if (squared > kDegenerateNormalSquared) {
      const double length = std::sqrt(squared);
      n = {n[0] / length, n[1] / length, n[2] / length};
    } else {
      n = {0, 0, 0};
    }
    normalIndices.push_back(static_cast<std::uint32_t>(normals.size()));
    normals.push_back(n);
  }
}

// Turns every facet over: normals negated, first and third index of each facet swapped.
void TurnFacetsOver(std::vector<XtVec3>& normals, std::vector<std::uint32_t>& pointIndices,
                    std::vector<std::uint32_t>& normalIndices, bool perVertexNormals) {
  for (XtVec3& n : normals)
    n = {-n[0], -n[1], -n[2]};
  for (std::size_t f = 0; f + 2 < pointIndices.size(); f += 3) {
    // Exchanging the outer corners reverses the winding, (0,1,2) to (2,1,0), and keeps the middle
    // one in place.
    std::swap(pointIndices[f], pointIndices[f + 2]);
    // Per-vertex normal indices must move with their corners; with one normal per facet there is
    // nothing to reorder.
    if (perVertexNormals && f + 2 < normalIndices.size()) std::swap(normalIndices[f], normalIndices[f + 2]);
  }
}

const XtIntegerComb* IntegerComb(XtPtr index) {
  return XtGet<XtIntegerComb>(index);
}

}  // namespace

// Both combs are checked in full before anything is appended, but a bad index value is found only
// later. On -1 the outputs may therefore already hold new entries, and callers must discard them.
int ReadXtCombVectors(const XtVectorComb& vectorComb, const XtIntegerComb& integerComb,
                      std::vector<XtVec3>& vectors, std::vector<std::uint32_t>& indices) {
  const std::uint32_t width = vectorComb.encoding == 2 ? 2 : 3;
  std::vector<const XtVectorTooth*> vectorTeeth;
  std::vector<const XtIntegerTooth*> integerTeeth;
  if (!CombTeeth(std::span<const XtPtr>(vectorComb.teeth), vectorComb.shift, vectorComb.n_vectors, width,
                 vectorTeeth) ||
      !CombTeeth(std::span<const XtPtr>(integerComb.teeth), integerComb.shift, integerComb.n_integers, 1,
                 integerTeeth))
    return -1;
  const std::size_t base = vectors.size();
  // Keeps each offset index below within 32 bits.
  if (base + vectorComb.n_vectors > kIndexLimit) return -1;
  ReserveMore(vectors, vectorComb.n_vectors);
  const std::uint64_t vectorSlots = (std::uint64_t{1} << vectorComb.shift) - 1;
  for (std::uint64_t i = 0; i < vectorComb.n_vectors; ++i) {
    const XtVectorTooth& tooth = *vectorTeeth[i >> vectorComb.shift];
    // The low bits of i select the slot: with shift 2 and width 2, vector 6 is slot 2 of tooth 1
    // and starts at values[4].
    vectors.push_back(DecodeVector(&tooth.values[(i & vectorSlots) * width], vectorComb.encoding));
  }
  ReserveMore(indices, integerComb.n_integers);
  const std::uint64_t integerSlots = (std::uint64_t{1} << integerComb.shift) - 1;
  for (std::uint64_t j = 0; j < integerComb.n_integers; ++j) {
    // Indices count from 1 in the file.
    const std::uint32_t value = integerTeeth[j >> integerComb.shift]->values[j & integerSlots];
    if (value == 0 || value > vectorComb.n_vectors) return -1;
    // With 10 vectors present at entry, file index 1 becomes 10.
    indices.push_back(static_cast<std::uint32_t>(value - 1 + base));
  }
  return 0;
}

// The index vectors are cleared while points and normals are appended to, so the returned indices
// address the whole vectors. `layout` is written only on success.
int ReadXtMeshFacets(const xt_node* meshRecord, bool sense, std::vector<XtVec3>& points,
                     std::vector<XtVec3>& normals, std::vector<std::uint32_t>& pointIndices,
                     std::vector<std::uint32_t>& normalIndices, int* layout) {
  pointIndices.clear();
  normalIndices.clear();
  const XtMesh* mesh = XtAs<XtMesh>(meshRecord);
  const XtPsmMesh* psm = mesh ? XtGet<XtPsmMesh>(mesh->psm_imesh) : nullptr;
  if (psm == nullptr) return -1;
  const XtVectorComb* positions = XtGet<XtVectorComb>(psm->position_pool);
  const XtIntegerComb* positionIndices = IntegerComb(psm->position_indices);
  if (positions == nullptr || positionIndices == nullptr ||
      positionIndices->n_bits_per_integer != kPositionBits)
    return -1;
  if (positionIndices->n_integers % 3 != 0) return -1;  // three points per facet
  // Points that were there before are not scaled a second time.
  const std::size_t firstPoint = points.size();
  if (ReadXtCombVectors(*positions, *positionIndices, points, pointIndices) != 0) return -1;
  for (std::size_t i = firstPoint; i < points.size(); ++i)
    for (double& c : points[i])
      c *= kXtFacetScale;

  const XtVectorComb* normalPool = XtGet<XtVectorComb>(psm->normal_pool);
  const XtIntegerComb* ownIndices = IntegerComb(psm->normal_indices);
  // Normal types other than 2 and 3 are computed, one normal per facet.
  int type = kXtNormalPerFacet;
  if (psm->normal_type == kXtNormalIndexed || psm->normal_type == kXtNormalPerPoint)
    type = static_cast<int>(psm->normal_type);
  // Both pool layouts yield one normal index per facet corner, hence the equal-count test. For the
  // per-point layout the position indices are run against the normal pool, so each must also be in
  // that pool's range.
  if (type == kXtNormalIndexed) {
    if (normalPool == nullptr || ownIndices == nullptr ||
        ownIndices->n_integers != positionIndices->n_integers ||
        ReadXtCombVectors(*normalPool, *ownIndices, normals, normalIndices) != 0)
      return -1;
  } else if (type == kXtNormalPerPoint) {
    if (normalPool == nullptr || ownIndices == nullptr ||
        ownIndices->n_integers != positionIndices->n_integers ||
        ReadXtCombVectors(*normalPool, *positionIndices, normals, normalIndices) != 0)
      return -1;
  } else {
    ComputeFacetNormals(points, pointIndices, normals, normalIndices);
  }
  // Done after the normals exist, so that computed ones are negated along with the winding and
  // still agree with it.
  if (!sense) TurnFacetsOver(normals, pointIndices, normalIndices, type != kXtNormalPerFacet);
  *layout = type;
  return 0;
}

// Unlike the mesh reader this replaces both outputs. A value node with an empty list gives 0 and
// empty vectors.
int ReadXtPolylinePoints(const XtPolyline& polyline, std::vector<XtVec3>& points,
                         std::vector<std::uint32_t>& indices) {
  points.clear();
  indices.clear();
  const XtPolylineData* data = XtGet<XtPolylineData>(polyline.data);
  const XtPointValues* values = data ? XtGet<XtPointValues>(data->pvec) : nullptr;
  if (values == nullptr) return -1;
  if (values->values.size() * 3 > kIndexLimit) return -1;
  ReserveMore(points, values->values.size());
  ReserveMore(indices, values->values.size());
  for (const XtVec3& p : values->values) {
    // Taken before the point is pushed, so the offsets run 0, 3, 6 and so on.
    indices.push_back(static_cast<std::uint32_t>(3 * points.size()));
    points.push_back({p[0] * kXtFacetScale, p[1] * kXtFacetScale, p[2] * kXtFacetScale});
  }
  return 0;
}

namespace {

// Builds one tessellation from the MESH faces of a body.
class MeshBodyBuilder {
 public:
  explicit MeshBodyBuilder(Qx3DTessData& tess) : tess_(tess) {}

  void AddFace(const XtFace& face, const xt_node& meshRecord) {
    // The reference stays in use until the face is finished; the helpers append to the other
    // arrays of the tessellation, not to the face array.
    QxFaceTessData& record = tess_.GetFaces()[tess_.GetFaces().Add(QxFaceTessData())];
    if (const std::uint16_t style = MakeXtNodeStyle(face.index); style != kNoStyle) record.styles.Add(style);
    // A count is added even when it is 0, and the boundaries are still read after a failed mesh.
    // Any sense byte other than '-' counts as forward.
    record.triangleCounts.Add(AddTriangles(record, meshRecord, face.sense != '-'));
    AddBoundaries(record, face);
  }

 private:
  // Appends the facets of the mesh; answers the number of triangles appended.
  std::uint32_t AddTriangles(QxFaceTessData& record, const xt_node& meshRecord, bool sense) {
    // The mesh reader appends, so clearing here makes the indices local to this face.
    points_.clear();
    normals_.clear();
    int layout = 0;
    if (ReadXtMeshFacets(&meshRecord, sense, points_, normals_, pointIndices_, normalIndices_, &layout) != 0)
      return 0;
    const std::size_t facets = pointIndices_.size() / 3;
    const bool perVertex = layout != kXtNormalPerFacet;
    // Checks that the index loops below have a normal index for each corner, or for each facet.
    if (facets == 0 || normalIndices_.size() < (perVertex ? pointIndices_.size() : facets)) return 0;
    QxTArray<float>& coordinates = tess_.GetCoordinates();
    QxTArray<float>& normals = tess_.GetNormals();
    QxTArray<std::uint32_t>& triangles = tess_.GetTriangleIndices();
    // Per vertex, each corner takes a normal and a point entry; per triangle, each facet takes one
    // normal and three points. Two facets need 12 or 8 entries.
    const std::uint64_t entries = perVertex ? 2 * pointIndices_.size() : 4 * facets;
    // All three reservations come before the first append, so a refusal leaves no half-written
    // face in the arrays.
    if (!ReserveMore(coordinates, 3 * std::uint64_t{points_.size()}) ||
        !ReserveMore(normals, 3 * std::uint64_t{normals_.size()}) || !ReserveMore(triangles, entries))
      return 0;
    // These are float offsets, not point numbers, and must be read before the appends. That is why
    // the local indices are multiplied by 3 below.
    const std::uint32_t pointBase = coordinates.GetCount(), normalBase = normals.GetCount();
    AppendFloats(coordinates, points_);
    AppendFloats(normals, normals_);
    record.triangleStart = triangles.GetCount();
    if (perVertex) {
      record.triangleLayout = QxFaceTessData::kNormalPerVertex;
      for (std::size_t i = 0; i < pointIndices_.size(); ++i) {
        triangles.Add(normalBase + 3 * normalIndices_[i]);
        triangles.Add(pointBase + 3 * pointIndices_[i]);
      }
    } else {
      record.triangleLayout = QxFaceTessData::kNormalPerTriangle;
      for (std::size_t f = 0; f < facets; ++f) {
        triangles.Add(normalBase + 3 * normalIndices_[f]);
        for (std::size_t k = 0; k < 3; ++k)
          triangles.Add(pointBase + 3 * pointIndices_[3 * f + k]);
      }
    }
    return static_cast<std::uint32_t>(facets);
  }

  static void AppendFloats(QxTArray<float>& out, const std::vector<XtVec3>& values) {
    for (const XtVec3& v : values)
      for (double c : v)
        out.Add(static_cast<float>(c));
  }

  // The polylines of the face's loops as wire runs. A loop whose fins were all walked closes
  // its last run; a fin without a polyline ends the loop's wire data there.
  void AddBoundaries(QxFaceTessData& record, const XtFace& face) {
    // Shared by all loops of the face, so that wireStart is set once, at the first wire entry.
    bool started = false;
    for (const XtLoop* loop : XtRing<XtLoop>::Collect(
             face.loop, [&](const XtLoop& l) { return l.next == face.loop ? XtPtr{0} : l.next; })) {
      if (IsXtConversionCancelled()) return;
      // A loop of empty polylines adds no run; without this comparison the closed mark would land
      // on an earlier loop's run.
      const std::uint32_t countsBefore = record.wireCounts.GetCount();
      if (WalkLoop(record, *loop, started) && record.wireCounts.GetCount() > countsBefore)
        record.wireCounts.Last() |= QxFaceTessData::kClosedRun;
    }
  }

  // True when the fin ring came back to its first fin with every polyline read.
  bool WalkLoop(QxFaceTessData& record, const XtLoop& loop, bool& started) {
    std::unordered_set<XtPtr> seen;
    // The visited set ends a forward chain that circles without meeting the first fin again. Runs
    // added before a break stay in the record.
    for (XtPtr at = loop.fin;;) {
      const XtFin* fin = XtGet<XtFin>(at);
      if (fin == nullptr || !seen.insert(at).second) return false;
      const XtEdge* edge = XtGet<XtEdge>(fin->edge);
      const XtPolyline* polyline = edge ? XtGet<XtPolyline>(edge->curve) : nullptr;
      if (polyline == nullptr || ReadXtPolylinePoints(*polyline, points_, wire_) != 0) return false;
      if (!AddPolyline(record, started)) return false;
      at = fin->forward;
      if (at == loop.fin) return true;
    }
  }

  // Appends the read polyline in runs of at most kWireRunLimit points; neighbouring runs share
  // their joint point.
  bool AddPolyline(QxFaceTessData& record, bool& started) {
    const std::size_t n = points_.size();
    if (n == 0) return true;
    QxTArray<float>& coordinates = tess_.GetCoordinates();
    QxTArray<std::uint32_t>& wires = tess_.GetWireIndices();
    // Each run after the first adds one repeated joint: 32767 points fit in one run, while 32768
    // need two and 32769 wire entries.
    const std::uint64_t runs = n <= 1 ? 1 : (n - 2) / (kWireRunLimit - 1) + 1;
    if (!ReserveMore(coordinates, 3 * std::uint64_t{n}) || !ReserveMore(wires, n + runs - 1)) return false;
    const std::uint32_t base = coordinates.GetCount();
    AppendFloats(coordinates, points_);
    if (!started) {
      record.wireStart = wires.GetCount();
      started = true;
    }
    for (std::size_t first = 0;;) {
      const std::size_t last = std::min(n - 1, first + kWireRunLimit - 1);
      for (std::size_t i = first; i <= last; ++i)
        wires.Add(base + wire_[i]);
      record.wireCounts.Add(static_cast<std::uint16_t>(last - first + 1));
      if (last == n - 1) break;
      // Starts the next run on the point that ended this one, so the drawn line has no gap.
      first = last;
    }
    // Measured on the double values, before narrowing to float. The n > 1 test matters because a
    // single point has a zero gap to itself.
    const XtVec3 gap = Minus(points_.front(), points_.back());
    if (n > 1 && std::sqrt(gap[0] * gap[0] + gap[1] * gap[1] + gap[2] * gap[2]) < kClosedPolylineGap)
      record.wireCounts.Last() |= QxFaceTessData::kClosedRun;
    return true;
  }

  // Not owned: the tessellation must outlive the builder.
  Qx3DTessData& tess_;
  // Scratch buffers, overwritten by each mesh or polyline read, so nothing may rely on them across
  // reads.
  std::vector<XtVec3> points_, normals_;
  std::vector<std::uint32_t> pointIndices_, normalIndices_, wire_;
};

constexpr std::uint32_t kMeshType = 201;
constexpr int kFacetedModelKind = 1000029;

}  // namespace

// Cancelling leaves the loops but not the function: the topology map is still cleared, and the
// model returned holds the faces gathered so far.
QxPolyBrepModel* ConvertXtMeshBody(const XtBody& body) {
  QxSmartPtr<Qx3DTessData> tess(new Qx3DTessData());
  MeshBodyBuilder builder(*tess);
  for (const XtRegion* region : XtOwnedRegions(body)) {
    if (IsXtConversionCancelled()) break;
    for (const XtShell* shell : XtRegionShells(*region)) {
      if (IsXtConversionCancelled()) break;
      for (const XtFace* face : XtShellFaces(*shell)) {
        if (IsXtConversionCancelled()) break;
        const xt_node* surface = xt_get_node(face->surface);
        // Faces on other surface types, or without a surface node, leave no record in the
        // tessellation.
        if (surface != nullptr && surface->type == kMeshType) builder.AddFace(*face, *surface);
      }
    }
  }
  ClearXtTopologyMap();
  auto* model = new QxPolyBrepModel();
  model->SetKind(kFacetedModelKind);
  model->SetTessData(tess.Get());
  return model;
}

}  // namespace xtconv
