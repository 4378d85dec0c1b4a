// Faceted bodies: MESH faces and POLYLINE edges read out of the node store into flat arrays,
// and a body of them turned into one kernel 3-D tessellation.
#pragma once

#include <cstdint>
#include <vector>

#include "XtConvertState.h"
#include "kernel/topology/QxTessellation.h"

namespace xtconv {

// Millimetres per file metre: mesh and polyline coordinates take this fixed factor, not the
// session's length scale.
inline constexpr double kXtFacetScale = 1000.0;

// The normal layouts of a read mesh: one normal per facet, or one per facet vertex taken from
// the normal pool by the point indices (2) or by indices of their own (3).
enum XtNormalLayout : int { kXtNormalPerFacet = 1, kXtNormalPerPoint = 2, kXtNormalIndexed = 3 };

// Appends the vectors of a VECTOR_COMB to `vectors` and the 1-based indices of an INTEGER_COMB,
// made 0-based and offset by the count of `vectors` at entry, to `indices`. -1 when a comb
// addresses teeth it does not have or an index names no vector of this comb.
int ReadXtCombVectors(const XtVectorComb& vectorComb, const XtIntegerComb& integerComb,
                      std::vector<XtVec3>& vectors, std::vector<std::uint32_t>& indices);

// The triangles of a MESH: points (scaled to millimetres), normals, three point indices per
// facet and the normal indices of `layout` (XtNormalLayout). `sense` false turns every facet
// and normal over. 0, or -1 for data that is missing or breaks the mesh's structure.
int ReadXtMeshFacets(const xt_node* mesh, bool sense, std::vector<XtVec3>& points,
                     std::vector<XtVec3>& normals, std::vector<std::uint32_t>& pointIndices,
                     std::vector<std::uint32_t>& normalIndices, int* layout);

// The points of a POLYLINE (scaled to millimetres) and 3 x each point's position (its offset
// in a flat coordinate array). 0, or -1 without points.
int ReadXtPolylinePoints(const XtPolyline& polyline, std::vector<XtVec3>& points,
                         std::vector<std::uint32_t>& indices);

// The MESH faces of a body as one tessellated model (kind 1000029; count 0, the caller takes
// it over), also when none was a MESH.
QxPolyBrepModel* ConvertXtMeshBody(const XtBody& body);

// The regions that a body owns (`owner` 0 or the body), in ring order; shared by the B-rep and
// faceted walks so that both count the same faces.
std::vector<const XtRegion*> XtOwnedRegions(const XtBody& body);
// A region's shells and a shell's faces, in ring order (each ring ends where it comes back).
std::vector<const XtShell*> XtRegionShells(const XtRegion& region);
std::vector<const XtFace*> XtShellFaces(const XtShell& shell);
// Empties the topology map (at the start and end of every body's walk).
void ClearXtTopologyMap();

}  // namespace xtconv
