// A fixture that reads one transmit file of the corpus into the node store and converts parts of
// it by hand, with no body under way (so vertex tolerances have no floor of a B-rep).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "convert/Internals.h"
#include "convert/TestHooks.h"
#include "support/TestSupport.h"
#include "transmit/Transmit.h"
#include "transmit/XtNodes.h"

namespace convtest {

class CorpusStoreTest : public ::testing::Test {
 protected:
  // Reads solids/<drawing>/<file> of the corpus, or skips the test where there is no corpus.
  // The caller goes on only while Ready().
  void ReadStore(const char* drawing, const char* file) {
    auto folder = testsupport::CorpusFolder();
    if (!folder) GTEST_SKIP() << "KALVORN_CORPUS is not set";
    SetXtUnitsForTest(1000.0, 1.0);
    xt_init_store();
    const auto path = *folder / "solids" / drawing / file;
    std::FILE* stream = std::fopen(path.string().c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(xt_read(stream, 1, 1), 0);
    xtconv::ClearBodyCaches();
    xtconv::Body().brep = nullptr;
  }
  bool Ready() const { return !IsSkipped() && !HasFatalFailure(); }
  void TearDown() override {
    xtconv::ClearBodyCaches();
    xt_free_store();
  }
};

// Reads the transmit files under `solids` into the node store one after another until `holds`
// says the store has what the test needs; whether one had. The store keeps the last file read.
template <class Holds>
bool ReadFirstSolidWhere(const std::filesystem::path& solids, Holds holds) {
  // In path order: a folder's own order differs between file systems, and the tests would then
  // pick other files on other systems.
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(solids))
    if (entry.path().extension() == ".x_t") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    xt_free_store();
    xt_init_store();
    std::FILE* stream = std::fopen(file.string().c_str(), "rb");
    if (stream == nullptr || xt_read(stream, 1, 0) != 0) continue;
    if (holds()) return true;
  }
  return false;
}

// An elementary surface node (plane, cylinder, cone, sphere or torus), or null.
inline XtSurfaceHeader* ElementarySurface(XtPtr index) {
  const xt_node* node = xt_get_node(index);
  if (node == nullptr || node->data == nullptr) return nullptr;
  const bool elementary = XtAs<XtPlane>(node) || XtAs<XtCylinder>(node) || XtAs<XtCone>(node) ||
                          XtAs<XtSphere>(node) || XtAs<XtTorus>(node);
  return elementary ? static_cast<XtSurfaceHeader*>(node->data) : nullptr;
}

// Reads the transmit files under `solids` until one holds a blend of non-zero range between two
// elementary surfaces, which the store then keeps; that blend, or null.
inline XtBlendedEdge* ReadFirstElementaryBlend(const std::filesystem::path& solids) {
  XtBlendedEdge* blend = nullptr;
  const bool found = ReadFirstSolidWhere(solids, [&] {
    for (int r = 0; r < xt_get_record_count(); ++r) {
      blend = const_cast<XtBlendedEdge*>(XtAs<XtBlendedEdge>(xt_get_record(r)));
      if (blend != nullptr && blend->range[0] != 0.0 && blend->range[1] != 0.0 &&
          ElementarySurface(blend->surface[0]) && ElementarySurface(blend->surface[1]))
        return true;
    }
    return false;
  });
  return found ? blend : nullptr;
}

}  // namespace convtest
