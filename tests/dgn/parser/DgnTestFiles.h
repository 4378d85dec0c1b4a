// Opening files made by the test writer: V7 from memory, V8 through a scratch file.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "dgn/DgnArchiveStorage.h"
#include "dgn/DgnLaolaStorage.h"
#include "dgn/TDgnFile.h"
#include "support/CompoundBuilder.h"
#include "support/TestSupport.h"
#include "support/dgn/DesignFileWriter.h"

inline constexpr char kSmartMarker[] = "rtSdpeRB";

inline void ExpectPoint(const DGNPoint& point, double x, double y, double z) {
  EXPECT_NEAR(point.x, x, 1e-9);
  EXPECT_NEAR(point.y, y, 1e-9);
  EXPECT_NEAR(point.z, z, 1e-9);
}

// A V7 file in memory, with its single model read.
struct V7File {
  explicit V7File(testsupport::dgn::Bytes file, bool read = true) : bytes(std::move(file)) {
    storage = std::make_unique<DgnArchiveStorage>();
    ok = storage->OpenStream(TMemFile::Create(bytes.size(), bytes.data(), false)).IsOk();
    if (!read || !ok) return;
    std::uint32_t version = 0;
    ok = storage->GetFileVersion(version).IsOk() && version == 7 && storage->ReadActiveModel(model).IsOk();
  }
  // Reads `count` records one by one (the last one stays in the element buffer).
  bool ReadRecords(int count) {
    if (!storage->InitFileInfo().IsOk()) return false;
    for (int i = 0; i < count; ++i) {
      DgnElementPtr element;
      if (!storage->ReadElement(element).IsOk()) return false;
    }
    return true;
  }

  testsupport::dgn::Bytes bytes;
  std::unique_ptr<DgnArchiveStorage> storage;
  std::shared_ptr<DGNModel> model;
  bool ok = false;
};

// A V8 file written to a scratch folder and opened.
struct V8File {
  explicit V8File(const testsupport::dgn::Bytes& file) {
    path = TString((scratch.Path() / "file.dgn").string().c_str());
    EXPECT_TRUE(testsupport::dgn::WriteFile(path.CStr(), file));
    open = TDgnFile::Open(path, dgn, nullptr);
    storage = dynamic_cast<DgnLaolaStorage*>(dgn->Storage());
  }
  std::shared_ptr<DGNModel> Active() {
    std::shared_ptr<DGNModel> model;
    EXPECT_TRUE(dgn->ReadDGNActiveModel(model).IsOk());
    return model;
  }

  testsupport::ScratchFolder scratch;
  TString path;
  std::shared_ptr<TDgnFile> dgn;
  DgnLaolaStorage* storage = nullptr;
  DgnError open;
};
