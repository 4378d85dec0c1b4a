// One read of a design file that the geometry tests write, through the reader's entry, kept
// alive so that its items can be measured; and the measures of a solid or surface element.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Capture.h"
#include "kernel/QxContext.h"
#include "kernel/QxReading.h"
#include "kernel/QxWalk.h"
#include "kernel/topology/QxBrep.h"
#include "measure/BrepMeasure.h"
#include "murvel/plugin/ReaderEntry.h"
#include "support/TestSupport.h"
#include "support/dgn/DesignFileWriter.h"

#include "DesignRecords.h"

namespace geometrytest {

using testsupport::dgn::Bytes;

using testsupport::dgn::Metres;

// A V8 design file of one model, in metres, that holds the elements.
inline Bytes Drawing(const std::vector<V8Record>& elements) {
  return testsupport::dgn::V8FileWriter()
      .Model(0, "Plan", Metres())
      .DefaultModel(0)
      .Elements(0, testsupport::dgn::Join(elements))
      .Build();
}

class Read {
 public:
  explicit Read(const std::vector<V8Record>& elements) : Read(Drawing(elements)) {}
  explicit Read(const Bytes& drawing) {
    const std::string path = (folder_.Path() / "drawing.dgn").string();
    EXPECT_TRUE(testsupport::dgn::WriteFile(path, drawing));
    QxInfoLoadFile load(QxWideString(TString(path.c_str())), &report_);
    result_ = murvel::ReadAllProducts(load, model_);
  }
  int Result() const { return result_; }
  const QxModelFile& Model() const { return model_; }

  // The first item of element `id` and its world placement, or null.
  const QxRepresentationItem* Item(std::uint64_t id, QxMatrix* world = nullptr) const {
    const QxRepresentationItem* found = nullptr;
    if (!model_.GetRoot()) return nullptr;
    QxWalkModel(*model_.GetRoot(), [&](const QxWalkNode& node) {
      if (node.item && !found && node.graphics.secondId == static_cast<std::int32_t>(id)) {
        found = node.item;
        if (world) *world = node.world;
      }
      return true;
    });
    return found;
  }
  std::vector<murveltest::Sent> Messages() const { return captured_.Messages(); }
  // Whether a message sent during the read holds the text.
  bool Counted(std::u16string_view text) const {
    const auto messages = captured_.Messages();
    return std::any_of(messages.begin(), messages.end(), [&](const murveltest::Sent& sent) {
      return sent.format.find(text) != std::u16string::npos;
    });
  }

 private:
  testsupport::ScratchFolder folder_;
  QxScopedContext context_;
  murveltest::CapturedMessages captured_;
  QxLoadReport report_;
  QxModelFile model_;
  int result_ = -1;
};

struct Measured {
  int kind = 0;
  int faces = 0;
  measure::BrepMeasure measure;
};

// The kind, face count and measures of element `id`'s body in world placement (zeros if none).
inline Measured MeasureOf(const Read& read, std::uint64_t id) {
  Measured out;
  QxMatrix world;
  const auto* model = QxDynamicCast<const QxBrepModel>(read.Item(id, &world));
  if (!model) return out;
  out.kind = model->GetKind();
  out.faces = model->GetBrepData() ? model->GetBrepData()->GetFaceCount() : 0;
  out.measure = measure::MeasureBrepModel(*model, world);
  return out;
}

}  // namespace geometrytest
