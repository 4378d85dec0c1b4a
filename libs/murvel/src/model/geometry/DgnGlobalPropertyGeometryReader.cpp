/*
 * Turns a global property made of several sub-properties into a single representation item. Read
 * walks the sub-properties in order, remembers the latest matrix, and has ReadParametricGeometry
 * pass smart geometry to the smart reader and meshes to ReadMesh. Each item made is then moved by
 * what ApplyTransformations builds from its own transform and the current matrix, and collected in
 * a set. A sub-property that fails is dropped without failing the rest, and Read reports
 * kNotSupported only when nothing at all could be made.
 */
#include "murvel/model/geometry/DgnGlobalPropertyGeometryReader.h"

#include "kernel/topology/QxTessellation.h"
#include "murvel/model/geometry/DgnTransformations.h"
#include "murvel/model/geometry/body/DgnMeshCreator.h"

namespace murvel::model::geometry {
namespace {

constexpr int kPolyBrepModel = 1000029;

enum PropertyMeshStyle : std::uint32_t { kUndefinedMesh = 0, kFacets = 3, kQuads = 4 };

// Sub-property types that hold drawing elements this reader does not convert.
bool IsDrawingElement(std::uint32_t type) {
  return type == 1 || type == 5 || type == 7 || type == 9;
}

}  // namespace

DgnError DgnGlobalPropertyGeometryReader::Read(const DGNGlobalPropertyGeometry& property,
                                               QxSmartPtr<QxRepresentationItem>& item,
                                               double unitScale) const {
  QxSmartPtr<QxRepresentationItemSet> set(new QxRepresentationItemSet());
  // Borrowed from the property's list; it stays in force until the next matrix replaces it.
  const DGNPropertyMatrix* matrix = nullptr;
  for (const auto& sub : property.properties) {
    if (!sub) continue;
    // A matrix places only what follows it.
    if (sub->IsKindOf(DgnClass::DGNPropertyMatrix)) {
      matrix = DgnCast<const DGNPropertyMatrix>(sub.get());
      continue;
    }
    // Reset for each sub-property, since only smart geometry sets it and the placement scale
    // depends on it: with a unitScale of 0.0001, a stored row length of 10000 becomes 1 for the
    // host loader's route but 0.001 for the own route.
    std::uint32_t route = kPropertyRouteUnset;
    QxSmartPtr<QxRepresentationItem> made;
    if (!ReadParametricGeometry(*sub, made, route).IsOk() || !made) continue;
    if (QxOwnedPtr<QxTransformation> placement = ApplyTransformations(*sub, route, unitScale, matrix)) {
      (void)made->ApplyTransformation(*placement);
    }
    (void)set->AddItem(made.Get());
  }
  const auto& items = set->GetItems();
  if (items.IsEmpty()) return kNotSupported;
  // A single item goes out bare, without a set around it; two or more go out as the set itself.
  if (items.GetCount() == 1) {
    item = items[0];
  } else {
    item = set.Get();
  }
  return kSuccess;
}

DgnError DgnGlobalPropertyGeometryReader::ReadParametricGeometry(const DGNProperty& property,
                                                                 QxSmartPtr<QxRepresentationItem>& item,
                                                                 std::uint32_t& route) const {
  if (property.IsKindOf(DgnClass::DGNPropertyGeometry)) {
    const auto* geometry = DgnCast<const DGNPropertyGeometry>(&property);
    if (!geometry) return kNullPointer;
    return smart_->ReadPropertyGeometry(*geometry, item, route);
  }
  if (!property.IsKindOf(DgnClass::DGNPropertyMesh)) {
    if (IsDrawingElement(property.subType)) {
      Count(Problem::UnsupportedDrawingElementInsideParametricGeometry);
      return kDgnNotImplementedGeometry;
    }
    Count(Problem::SubPropertyIesWithUnknownTypeInsideParametricGeometry);
    return kDgnInvalidEntityType;
  }
  const auto* mesh = DgnCast<const DGNPropertyMesh>(&property);
  if (!mesh) return kNullPointer;
  return ReadMesh(*mesh, item);
}

DgnError DgnGlobalPropertyGeometryReader::ReadMesh(const DGNPropertyMesh& mesh,
                                                   QxSmartPtr<QxRepresentationItem>& item) const {
  // Property meshes are single precision.
  std::vector<double> coordinates;
  coordinates.reserve(3 * mesh.points.size());
  for (const DGNPoint& p : mesh.points) {
    for (double c : {p.x, p.y, p.z})
      coordinates.push_back(static_cast<double>(static_cast<float>(c)));
  }
  // The record holds one flat index list: it is one face, which the creator cuts into facets.
  const point::MeshFaces faces{mesh.indices};
  const body::DgnMeshCreator creator(logger_);
  body::Tessellation tessellation;
  DgnError made = kSuccess;
  // The style fixes the facet size: a list of 12 indices gives four triangles under kFacets, or
  // three quads, hence six triangles, under kQuads.
  switch (mesh.meshStyle) {
    case kUndefinedMesh:
      Count(Problem::UndefinedGlobalMeshStyle);
      return kDgnMalformedData;
    case kFacets:
      made = creator.CreateFromPropertyFacets(coordinates, faces, tessellation);
      break;
    case kQuads:
      made = creator.CreateFromPropertyQuads(coordinates, faces, tessellation);
      break;
    default:
      Count(Problem::UnsupportedGlobalMeshStyle);
      return kDgnNotImplementedGeometry;
  }
  if (!made.IsOk()) return made;
  if (!tessellation) return kSuccess;
  QxSmartPtr<QxRepresentationItem> model;
  // The kernel takes its own reference on the tessellation.
  if (QxCreatePolyBrepModel(tessellation.Get(), kPolyBrepModel, model) != 0 || !model) {
    Count(Problem::GlobalMeshBodyNotCreated);
    return kDgnFailedToBuildGeometry;
  }
  item = model;
  return kSuccess;
}

// Returns null when there is nothing to apply, which is the case for a mesh with no matrix before
// it; Read then leaves the item as it was made.
QxOwnedPtr<QxTransformation> DgnGlobalPropertyGeometryReader::ApplyTransformations(
    const DGNProperty& property, std::uint32_t route, double unitScale,
    const DGNPropertyMatrix* matrix) const {
  QxOwnedPtr<QxTransformation> placement;
  if (const auto* geometry = DgnCast<const DGNPropertyGeometry>(&property)) {
    placement.Set(body::CreatePropertyGeometryTransformation(*geometry, route, unitScale));
  }
  if (matrix == nullptr) return placement;
  QxOwnedPtr<QxTransformation> current(CreateTransformationFromMatrix(matrix->matrix, unitScale));
  if (!current) return placement;
  if (!placement) return current;  // the matrix itself becomes the placement
  // The solid's own placement first, then the matrix.
  QxTransformation* combined = current->Combine(*placement);
  // Only a result that is a separate object is taken over, because the placement already belongs
  // to this pointer.
  if (combined != placement.Get()) placement.Set(combined);
  return placement;
}

}  // namespace murvel::model::geometry
