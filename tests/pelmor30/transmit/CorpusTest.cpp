// Every real transmit file of the corpus reads to its terminator with nothing left over, and
// every body of it, marked and saved as text, reads back with the same topology.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Helpers.h"
#include "support/TestSupport.h"
#include "transmit/Transmit.h"
#include "transmit/XtNodes.h"

namespace {

struct BodyCopy {
  std::uint32_t index;
  xttest::TopologyCounts counts;
  std::string text;
};

TEST(TransmitCorpus, EveryFileReadsAndEveryBodySurvivesATextSave) {
  REQUIRE_CORPUS(corpus);
  auto files = testsupport::FilesBelow(corpus / "solids", {".x_t", ".x_b", ".xmt_txt", ".xmt_bin"});
  ASSERT_EQ(files.size(), 55u);
  testsupport::ScratchFolder scratch;
  int bodies_total = 0;
  for (const auto& file : files) {
    SCOPED_TRACE(file.string());
    xt_init_store();
    int status = xttest::ReadFile(file);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(xt_get_unread_size(), 0);
    if (status != 0) {
      xt_free_store();
      continue;
    }
    const int schema = xt_get_schema_version(), layout = xt_get_layout();
    std::vector<BodyCopy> copies;
    for (int r = 0; r < xt_get_record_count(); ++r) {
      const xt_node* record = xt_get_record(r);
      if (!xt_is_body(record)) continue;
      BodyCopy copy{record->data->index, xttest::CountTopology(record->data->index), {}};
      xt_mark_reachable_nodes(static_cast<int>(copy.index), 1);
      xt_clear_preamble();
      EXPECT_EQ(xttest::SaveText(copy.text), 0) << "body " << copy.index;
      copies.push_back(std::move(copy));
    }
    int faces = 0;
    for (const BodyCopy& copy : copies)
      faces += copy.counts.faces;
    std::printf("%-70s schema %5d layout %d records %7d bodies %3zu faces %5d\n",
                file.lexically_relative(corpus).string().c_str(), schema, layout, xt_get_record_count(),
                copies.size(), faces);
    EXPECT_FALSE(copies.empty());
    xt_free_store();
    for (const BodyCopy& copy : copies) {
      auto path = scratch.Path() / "body.x_t";
      std::ofstream(path, std::ios::binary) << copy.text;
      xt_init_store();
      EXPECT_EQ(xttest::ReadFile(path, false), 0) << "body " << copy.index;
      EXPECT_EQ(xt_get_unread_size(), 0);
      xttest::TopologyCounts again = xttest::CountTopology(copy.index);
      EXPECT_EQ(again, copy.counts) << "body " << copy.index;
      EXPECT_EQ(xttest::UnresolvedTopologyPointers(), 0) << "body " << copy.index;
      xt_free_store();
      ++bodies_total;
    }
  }
  EXPECT_GT(bodies_total, 55);
}

}  // namespace

namespace {

// Real files cut short or with bytes changed: the read ends, with a negative status for every
// cut before the terminator, and never touches memory it does not own (run under sanitizers).
TEST(TransmitCorpus, CutAndCorruptedRealFilesFailCleanly) {
  REQUIRE_CORPUS(corpus);
  std::uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  const char* names[] = {"scorec-pumi-meshes/model_nat.x_t",
                         "ssernap-t-msc-adams/RDtoADAMS_SW_part17_solid1.xmt_bin",
                         "mahsascript-ansys-sofc/Geometry.x_b", "vishnu-openwinder-simulia/Part1.x_t"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    auto bytes = testsupport::ReadWholeFile(corpus / "solids" / name);
    ASSERT_FALSE(bytes.empty());
    std::string file(bytes.begin(), bytes.end());
    // Where the nodes end: the terminator is the last "1 0" (text) or the shorts 1, 1.
    std::size_t end = file.size() - 12;
    for (int i = 0; i < 150; ++i) {
      std::size_t cut = next() % end;
      xt_init_store();
      std::string prefix = file.substr(0, cut);
      auto path = std::filesystem::temp_directory_path() / "kalvorn-xt-cut.x_t";
      std::ofstream(path, std::ios::binary) << prefix;
      EXPECT_LT(xttest::ReadFile(path), 0) << "cut at " << cut;
      xt_free_store();
      std::string broken = file;
      for (int k = 0; k < 4; ++k)
        broken[next() % broken.size()] = static_cast<char>(next());
      std::ofstream(path, std::ios::binary) << broken;
      xt_init_store();
      EXPECT_LE(xttest::ReadFile(path), 0);
      xt_free_store();
      std::filesystem::remove(path);
    }
  }
}

}  // namespace
