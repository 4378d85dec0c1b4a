#include "murvel/model/geometry/point/DgnElemMatrixReader.h"

namespace murvel::model::geometry::point {
namespace {

using utils::DgnPerFileLogger;

}  // namespace

DgnError DgnElemMatrixReader::ReadCoordinates(const DGNElemMatrixHeader& header,
                                              std::vector<double>& coordinates,
                                              std::uint32_t& sectionCount) const {
  DgnError result = kSuccess;
  for (const DgnElementPtr& child : header.children) {
    if (!child) {
      AddMessage(DgnPerFileLogger::kError, 55, "matrix(es) with nullptr subelement");
      result = kNullPointer;
      continue;
    }
    const auto* data = DgnCast<const DGNElemMatrixDoubleData>(child.get());
    if (!data) {
      AddMessage(DgnPerFileLogger::kError, 56, "malformed matrix subelement(s)");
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
      AddMessage(DgnPerFileLogger::kError, 57, "matrix(es) with nullptr subelement");
      result = kNullPointer;
      continue;
    }
    const auto* data = DgnCast<const DGNElemMatrixIntData>(child.get());
    if (!data) {
      AddMessage(DgnPerFileLogger::kError, 58, "malformed matrix subelement(s)");
      result = kNullPointer;
      continue;
    }
    MeshFaces split = SplitIntoFaces(data->values, static_cast<std::int32_t>(header.valuesPerRow));
    faces.insert(faces.end(), std::make_move_iterator(split.begin()), std::make_move_iterator(split.end()));
  }
  return result;
}

MeshFaces DgnElemMatrixReader::SplitIntoFaces(std::span<const std::int32_t> values, std::int32_t count) {
  MeshFaces faces;
  if (values.empty()) return faces;
  if (count <= 1) {
    MeshFace face;
    for (std::int32_t value : values) {
      if (value == 0) {
        faces.push_back(std::move(face));
        face.clear();
      } else {
        face.push_back(static_cast<std::uint32_t>(value));
      }
    }
    return faces;
  }
  const std::size_t size = static_cast<std::size_t>(count);
  for (std::size_t start = 0; start < values.size(); start += size) {
    MeshFace face;
    for (std::size_t i = start; i < values.size() && i < start + size && values[i] != 0; ++i)
      face.push_back(static_cast<std::uint32_t>(values[i]));
    if (!face.empty()) faces.push_back(std::move(face));
  }
  return faces;
}

}  // namespace murvel::model::geometry::point
