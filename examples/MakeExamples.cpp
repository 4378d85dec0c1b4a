// Writes the example drawings of this folder with the project's own design-file writer:
//   make-examples FOLDER
// house.dgn: a V8 file in metres whose one model holds lines, a line string and a point string.
#include <cstdio>
#include <string>
#include <vector>

#include "support/dgn/DesignFileWriter.h"

namespace {

using testsupport::dgn::Bytes;
using testsupport::dgn::V8Record;

constexpr double kStoredPerMetre = 10000.0;  // V8 coordinates per master unit in this file
constexpr std::uint16_t kLine = 3, kLineString = 4, kPointString = 22;

V8Record Polyline(std::uint16_t type, std::uint64_t id, const std::vector<std::array<double, 3>>& points) {
  V8Record record(type);
  record.Id(id);
  if (type != kLine) record.U32(static_cast<std::uint32_t>(points.size())).U32(0);
  for (const auto& p : points) {
    record.Doubles({p[0] * kStoredPerMetre, p[1] * kStoredPerMetre, p[2] * kStoredPerMetre});
    if (type == kPointString) record.Raw(Bytes(32, 0));  // each vertex's orientation, unused
  }
  return record;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-examples FOLDER\n");
    return 2;
  }
  testsupport::dgn::V8Units metres;
  metres.masterFirst = 1.0;
  metres.masterSecond = 1.0;
  metres.uorsPerResolution = kStoredPerMetre;
  const std::vector<V8Record> house = {
      Polyline(kLineString, 101, {{0, 0, 0}, {8, 0, 0}, {8, 0, 3}, {0, 0, 3}, {0, 0, 0}}),
      Polyline(kLine, 102, {{0, 0, 3}, {4, 0, 5}}),
      Polyline(kLine, 103, {{4, 0, 5}, {8, 0, 3}}),
      Polyline(kLine, 104, {{0, 6, 0}, {8, 6, 0}}),
      Polyline(kPointString, 105, {{1, 0, 1}, {2, 0, 1}, {2, 0, 2}}),
  };
  const Bytes file = testsupport::dgn::V8FileWriter()
                         .Model(0, "House", metres)
                         .DefaultModel(0)
                         .Elements(0, testsupport::dgn::Join(house))
                         .Build();
  const std::string path = std::string(argv[1]) + "/house.dgn";
  if (!testsupport::dgn::WriteFile(path, file)) {
    std::fprintf(stderr, "make-examples: cannot write %s\n", path.c_str());
    return 1;
  }
  return 0;
}
