// A fixture that reads one transmit file of the corpus into the node store and converts parts of
// it by hand, with no body under way (so vertex tolerances have no floor of a B-rep).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>

#include "../../../libs/pelmor30/convert/src/XtConvertState.h"
#include "support/TestSupport.h"
#include "transmit/Transmit.h"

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

}  // namespace convtest
