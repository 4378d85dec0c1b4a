/*
 * Flattens the data children of a matrix element into one coordinate list or into lists of face
 * indices. Both readers walk the children in order; a null or wrongly typed child is counted and
 * skipped, so the output keeps the good children while the returned error tells that some were
 * lost. ReadIndices hands each child to SplitIntoFaces on its own, so a face cannot run from one
 * child into the next.
 */
#include "murvel/model/geometry/point/DgnElemMatrixReader.h"

#include <algorithm>

namespace murvel::model::geometry::point {
DgnError DgnElemMatrixReader::ReadCoordinates(const DGNElemMatrixHeader& header,
                                              std::vector<double>& coordinates,
                                              std::uint32_t& sectionCount) const {
  DgnError result = kSuccess;
  for (const DgnElementPtr& child : header.children) {
    if (!child) {
      Count(Problem::MatrixCoordinatesWithNullSubelement);
      result = kNullPointer;
      continue;
    }
    const auto* data = DgnCast<const DGNElemMatrixDoubleData>(child.get());
    if (!data) {
      Count(Problem::MalformedMatrixCoordinates);
      result = kNullPointer;
      continue;
    }
    coordinates.insert(coordinates.end(), data->values.begin(), data->values.end());
  }
  sectionCount = header.valuesPerRow;
  return result;
}

DgnError DgnElemMatrixReader::ReadIndices(const DGNElemMatrixHeader& header, MeshFaces& faces) const {
  DgnError result = kSuccess;
  for (const DgnElementPtr& child : header.children) {
    if (!child) {
      Count(Problem::MatrixIndicesWithNullSubelement);
      result = kNullPointer;
      continue;
    }
    const auto* data = DgnCast<const DGNElemMatrixIntData>(child.get());
    if (!data) {
      Count(Problem::MalformedMatrixIndices);
      result = kNullPointer;
      continue;
    }
    MeshFaces split = SplitIntoFaces(data->values, static_cast<std::int32_t>(header.valuesPerRow));
    if (faces.empty()) {
      faces = std::move(split);
    } else {
      faces.insert(faces.end(), std::make_move_iterator(split.begin()), std::make_move_iterator(split.end()));
    }
  }
  return result;
}

MeshFaces DgnElemMatrixReader::SplitIntoFaces(std::span<const std::int32_t> values, std::int32_t count) {
  // Each face is made once at its size: a mesh has as many faces as facets.
  MeshFaces faces;
  if (values.empty()) return faces;
  const auto last = values.end();
  // Without a fixed row length, 0 ends a face: 1 2 3 0 4 5 6 7 0 becomes {1, 2, 3} and {4, 5, 6,
  // 7}.
  if (count <= 1) {
    faces.reserve(static_cast<std::size_t>(std::count(values.begin(), last, 0)));
    // Values after the last 0 end no face.
    for (auto begin = values.begin(), end = std::find(begin, last, 0); end != last;
         begin = end + 1, end = std::find(begin, last, 0)) {
      faces.emplace_back(begin, end);
    }
    return faces;
  }
  const std::size_t size = static_cast<std::size_t>(count);
  faces.reserve(values.size() / size + 1);
  // Rows have a fixed length here and 0 only pads them. With count 4, 1 2 3 0 4 5 6 7 becomes {1,
  // 2, 3} and {4, 5, 6, 7}. The min keeps a short last row inside the values.
  for (std::size_t start = 0; start < values.size(); start += size) {
    const auto begin = values.begin() + static_cast<std::ptrdiff_t>(start);
    const auto end =
        std::find(begin, begin + static_cast<std::ptrdiff_t>(std::min(size, values.size() - start)), 0);
    // A row that starts with 0 holds no index and makes no face.
    if (begin != end) faces.emplace_back(begin, end);
  }
  return faces;
}

}  // namespace murvel::model::geometry::point
