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
      xt_free_store();
      ++bodies_total;
    }
  }
  EXPECT_GT(bodies_total, 55);
}

}  // namespace
