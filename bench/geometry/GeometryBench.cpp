// Conversion of one shape of many vertices and of one mesh of many facets, built in memory as
// the parser hands them over; a tenth of each runs beside it, and ten times the size should
// take about ten times as long.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "dgn/DgnElements.h"
#include "kernel/QxContext.h"
#include "murvel/model/geometry/DgnGeometryCreator.h"

namespace {

constexpr std::uint32_t kShape = 6;
constexpr std::uint32_t kMesh = 105;
constexpr std::uint32_t kMatrixHeader = 101;
constexpr std::uint32_t kMatrixIntegers = 102;
constexpr std::uint32_t kMatrixDoubles = 103;
constexpr std::uint32_t kFaceLoops = 1;
constexpr std::uint32_t kIndexTag = 1;
constexpr std::uint32_t kCoordinateTag = 2;

template <class T>
std::shared_ptr<T> Element(std::uint32_t type) {
  auto element = std::make_shared<T>(true, true);
  element->elementHeader.type = type;
  return element;
}

template <class T>
std::shared_ptr<T> Header(std::uint32_t type) {
  auto element = std::make_shared<T>(DGNElemHeader::kHeaderWords, true, true);
  element->elementHeader.type = type;
  return element;
}

// A closed regular polygon of `vertices` corners on a circle of radius 100.
std::shared_ptr<DGNElemMultiPoint> Polygon(std::int64_t vertices) {
  auto shape = Element<DGNElemMultiPoint>(kShape);
  shape->points.reserve(static_cast<std::size_t>(vertices) + 1);
  for (std::int64_t i = 0; i <= vertices; ++i) {
    const double angle = 2.0 * M_PI * static_cast<double>(i % vertices) / static_cast<double>(vertices);
    shape->points.emplace_back(100.0 * std::cos(angle), 100.0 * std::sin(angle), 0.0);
  }
  return shape;
}

// A square grid of n x n cells, two triangles each, as face loops split by zeros.
std::shared_ptr<DGNElemMeshHeader> Grid(std::int64_t n) {
  auto points = Header<DGNElemMatrixHeader>(kMatrixHeader);
  points->tag = kCoordinateTag;
  points->valuesPerRow = 3;
  auto coordinates = Element<DGNElemMatrixDoubleData>(kMatrixDoubles);
  for (std::int64_t y = 0; y <= n; ++y) {
    for (std::int64_t x = 0; x <= n; ++x)
      coordinates->values.insert(coordinates->values.end(), {x * 100.0, y * 100.0, ((x + y) % 3) * 10.0});
  }
  points->AddChild(coordinates);
  auto faces = Header<DGNElemMatrixHeader>(kMatrixHeader);
  faces->tag = kIndexTag;
  auto indices = Element<DGNElemMatrixIntData>(kMatrixIntegers);
  indices->values.reserve(static_cast<std::size_t>(8 * n * n));
  const auto at = [n](std::int64_t x, std::int64_t y) {
    return static_cast<std::int32_t>(y * (n + 1) + x + 1);
  };
  for (std::int64_t y = 0; y < n; ++y) {
    for (std::int64_t x = 0; x < n; ++x) {
      indices->values.insert(indices->values.end(), {at(x, y), at(x + 1, y), at(x + 1, y + 1), 0});
      indices->values.insert(indices->values.end(), {at(x, y), at(x + 1, y + 1), at(x, y + 1), 0});
    }
  }
  faces->AddChild(indices);
  auto mesh = Header<DGNElemMeshHeader>(kMesh);
  mesh->meshStyle = kFaceLoops;
  mesh->AddChild(points);
  mesh->AddChild(faces);
  return mesh;
}

void Convert(benchmark::State& state, DGNElemCore& element) {
  QxScopedContext context;
  murvel::utils::DgnPerFileLogger logger(TString("bench.dgn"));
  for (auto _ : state) {
    murvel::model::geometry::DgnGeometryCreator creator(&logger, 1.0);
    QxSmartPtr<QxRepresentationItem> item;
    if (!creator.CreateRepresentationItem(&element, item, false).IsOk() || !item)
      state.SkipWithError("not converted");
    benchmark::DoNotOptimize(item.Get());
  }
}

void ShapeOfVertices(benchmark::State& state) {
  const auto shape = Polygon(state.range(0));
  Convert(state, *shape);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void MeshOfFacets(benchmark::State& state) {
  // Two facets per cell: the facet count is about the argument.
  const auto n = static_cast<std::int64_t>(std::sqrt(static_cast<double>(state.range(0)) / 2.0));
  const auto mesh = Grid(n);
  Convert(state, *mesh);
  state.SetItemsProcessed(state.iterations() * 2 * n * n);
}

}  // namespace

BENCHMARK(ShapeOfVertices)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(MeshOfFacets)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
