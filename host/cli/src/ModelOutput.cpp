/*
 * Renders the outcome of a read in two forms: a JSON document with sampled geometry, and a short
 * text listing. The JSON form walks the model and nests each node under its parent, while the text
 * form lists occurrences only and shortens repeated prototypes and long child lists. Layers and
 * colours come from the current kernel context and messages from the process-wide run, not from
 * the ReadOutcome, so the context of the read must still be current when either form is made.
 */
#include "ModelOutput.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <set>
#include <vector>

#include "HostRun.h"
#include "kernel/QxContext.h"
#include "kernel/QxWalk.h"
#include "kernel/geometry/QxgCurve.h"
#include "kernel/geometry/QxgSurface.h"
#include "kernel/topology/QxBrep.h"
#include "kernel/topology/QxTessellation.h"
#include "measure/BrepMeasure.h"
#include "measure/Mesh.h"
#include "measure/Sampling.h"

namespace host {
namespace {

using nlohmann::json;

constexpr std::size_t kShownChildren = 20;  // of a long list in the text form

// JSON has no NaN or infinity, so such a value is written as null.
json Number(double value) {
  return std::isfinite(value) ? json(value) : json(nullptr);
}

json Point(const QxgVector3d& p) {
  return json::array({Number(p.x), Number(p.y), Number(p.z)});
}

// Goes through two tables, from the item's style to the style's colour index to the colour, and
// gives null as soon as one step finds nothing.
json Colour(const QxGraphics& graphics) {
  if (!QxCurrentContext || graphics.style == QxGraphics::kNoStyle) return nullptr;
  const QxGraphicsStyle* style = QxCurrentContext->GetStyleTable().Get(graphics.style);
  if (!style) return nullptr;
  // A style without a colour holds 0xFFFFFFFF, which becomes -1 in this cast.
  const QxRgbColor* colour = QxCurrentContext->GetColorTable().Get(static_cast<int>(style->GetColorIndex()));
  if (!colour) return nullptr;
  return json::array({colour->red, colour->green, colour->blue});
}

// A sample that could not be evaluated is null as a whole.
json Points(const std::vector<QxgVector3d>& points) {
  json out = json::array();
  for (const QxgVector3d& p : points)
    out.push_back(p.IsFinite() ? Point(p) : json(nullptr));
  return out;
}

json Index(const std::optional<std::size_t>& index) {
  return index ? json(*index) : json(nullptr);
}

json CurveNode(const QxCurveItem& item, const QxMatrix& world) {
  const QxgCurve* curve = item.GetCurve();
  if (!curve) return json::array();
  // An item's own interval trims the curve; without one the curve's full interval is sampled.
  const QxgInterval range =
      item.HasInterval() ? QxgInterval(item.GetStart(), item.GetEnd()) : curve->GetInterval();
  return Points(measure::SampleCurve(*curve, range, world));
}

// Vertices, edges and faces of a B-rep in the root's coordinates.
void FillTopology(json& node, const QxBrepModel& brep, const QxMatrix& world, measure::BrepSamples& samples) {
  const measure::SampledBrep sampled = samples.Of(brep, world);
  json vertices = json::array(), edges = json::array(), faces = json::array();
  for (const measure::SampledVertex& v : sampled.vertices)
    vertices.push_back({{"point", Point(v.point)}, {"tolerance", Number(v.tolerance)}});
  for (const measure::SampledEdge& e : sampled.edges) {
    edges.push_back({{"type", e.type.empty() ? json(nullptr) : json(e.type)},
                     {"start", Index(e.start)},
                     {"end", Index(e.end)},
                     {"tolerance", Number(e.tolerance)},
                     {"points", Points(e.points)}});
  }
  for (const measure::SampledFace& f : sampled.faces) {
    json loops = json::array();
    for (const auto& loop : f.loops) {
      json uses = json::array();
      for (const measure::SampledCoEdge& c : loop)
        uses.push_back({{"edge", c.edge}, {"forward", c.forward}, {"gap", Number(c.gap)}});
      loops.push_back(std::move(uses));
    }
    json face = {{"type", f.type.empty() ? json(nullptr) : json(f.type)}, {"loops", std::move(loops)}};
    // Only a face without loops gets sample points of its own; any other face is described by its
    // loops.
    if (f.loops.empty()) face["points"] = Points(f.points);
    faces.push_back(std::move(face));
  }
  node["vertices"] = std::move(vertices);
  node["edges"] = std::move(edges);
  node["faces"] = std::move(faces);
}

// What the walk has measured and sampled, for the B-reps that it meets again under other placements.
struct Measured {
  measure::BrepMeasures measures;
  measure::BrepSamples samples;
};

void FillItem(json& node, const QxRepresentationItem& item, const QxMatrix& world, Measured& measured) {
  // The first match wins, so a new test for a derived class has to stand before the test for its
  // base.
  if (const auto* curve = QxDynamicCast<const QxCurveItem>(&item)) {
    node["kind"] = "curve";
    node["points"] = CurveNode(*curve, world);
  } else if (const auto* point = QxDynamicCast<const QxPoint>(&item)) {
    node["kind"] = "point";
    node["points"] = json::array({Point(world.Apply(QxgVector3d(point->GetCoordinates())))});
  } else if (const auto* surface = QxDynamicCast<const QxSurfaceItem>(&item)) {
    node["kind"] = "surface";
    node["type"] = surface->GetSurface() ? surface->GetSurface()->GetClassName() : nullptr;
  } else if (const auto* poly = QxDynamicCast<const QxPolyBrepModel>(&item)) {
    node["kind"] = "mesh";
    // The result of MeshOf is dropped: the node lists the points and triangles that the mesh holds
    // after the call, which may be none.
    measure::Mesh mesh;
    (void)measure::MeshOf(*poly, world, mesh);
    json triangles = json::array();
    for (const auto& t : mesh.triangles)
      triangles.push_back(json::array({t[0], t[1], t[2]}));
    node["points"] = Points(mesh.points);
    node["triangles"] = std::move(triangles);
  } else if (const auto* brep = QxDynamicCast<const QxBrepModel>(&item)) {
    node["kind"] = "brep";
    const measure::BrepMeasure m = measured.measures.Of(*brep, world);
    node["closed"] = m.closed;
    node["area"] = Number(m.area);
    // An open body encloses no volume, so it gets null instead of a number that would mislead.
    node["volume"] = m.closed ? Number(m.volume) : json(nullptr);
    FillTopology(node, *brep, world, measured.samples);
  } else if (QxDynamicCast<const QxRepresentationItemSet>(&item) ||
             QxDynamicCast<const QxOccurrenceItem>(&item)) {
    node["kind"] = "set";
  } else {
    // An item of no known kind keeps its class name as its kind, so it still shows up in the
    // document.
    node["kind"] = item.GetClassName();
  }
}

json WalkJson(const QxProductOccurrence& root) {
  json top;
  // Holds pointers into the JSON tree under construction, so a node must not move while its entry
  // is here. Entry 0 is the root and the last entry is the parent of the node being placed.
  std::vector<json*> path;  // the open node at each depth
  Measured measured;
  QxWalkModel(root, [&](const QxWalkNode& walked) {
    json node = json::object();
    node["name"] = walked.graphics.name.Text() ? json(Utf8(walked.graphics.name)) : json(nullptr);
    node["id"] = walked.graphics.secondId;
    node["layer"] =
        walked.graphics.layer == QxGraphics::kNoLayer ? json(nullptr) : json(walked.graphics.layer);
    node["colour"] = Colour(walked.graphics);
    node["hidden"] = walked.graphics.IsHidden() || !walked.shownByFilter;
    if (walked.occurrence) {
      node["kind"] = "occurrence";
    } else {
      // A node without an occurrence must carry an item, which is dereferenced here unchecked.
      FillItem(node, *walked.item, walked.world, measured);
    }
    const bool holder = node["kind"] == "occurrence" || node["kind"] == "set";
    if (holder) node["children"] = json::array();
    // Closes the branches that the walk has left. For a node at depth 2 the entries for depths 0
    // and 1 stay, and the latter is its parent.
    path.resize(static_cast<std::size_t>(walked.depth));
    json* placed = nullptr;
    if (walked.depth == 0) {
      top = std::move(node);
      placed = &top;
    } else {
      // Appending may move the siblings already in this array, but none of them is still on the
      // path. The ancestors that are lie in other arrays, which do not grow meanwhile.
      json& siblings = (*path.back())["children"];
      siblings.push_back(std::move(node));
      placed = &siblings.back();
    }
    // A leaf gets no entry, so nothing may be placed below it. Pushing the address only after the
    // node has reached its final place keeps the pointer valid.
    if (holder) path.push_back(placed);
    return holder;
  });
  return top;
}

void PrintTree(const QxProductOccurrence& occurrence, int depth, std::set<const QxProductOccurrence*>& shown,
               std::FILE* out) {
  // An explicit stack: nesting can be as deep as the file makes it.
  struct Entry {
    const QxProductOccurrence* occurrence;
    int depth;
  };
  std::vector<Entry> stack{{&occurrence, depth}};
  while (!stack.empty()) {
    const Entry entry = stack.back();
    stack.pop_back();
    const QxProductOccurrence& o = *entry.occurrence;
    const std::string name = Utf8(o.GetEffectiveName());
    const QxPartDefinition* part = o.GetEffectivePartDefinition();
    std::fprintf(out, "%*s%s", 2 * entry.depth, "", name.empty() ? "(unnamed)" : name.c_str());
    if (part) std::fprintf(out, " [%u item(s)]", part->GetItems().GetCount());
    const QxProductOccurrence* prototype = o.GetPrototype();
    // The insert both tests and marks the prototype: the first occurrence prints its whole
    // subtree, later ones one line only. An occurrence with children of its own is still expanded,
    // as these need not match what was printed before.
    if (prototype && !shown.insert(prototype).second && o.GetChildren().IsEmpty()) {
      std::fprintf(out, " (as above)\n");
      continue;
    }
    std::fputc('\n', out);
    const auto& children = o.GetEffectiveChildren();
    const std::uint32_t count = children.GetCount();
    const std::uint32_t kept = count > kShownChildren ? static_cast<std::uint32_t>(kShownChildren) : count;
    if (kept < count) {
      // With 25 children, 20 are kept and this says "... 5 more". It comes out ahead of the
      // children, which are only stacked here and printed on later turns of the loop.
      std::fprintf(out, "%*s... %u more\n", 2 * (entry.depth + 1), "", count - kept);
    }
    // Pushed last to first, so that the stack gives them back in their stored order. Null children
    // are skipped, though they count towards the limit.
    for (std::uint32_t i = kept; i-- > 0;) {
      if (children[i]) stack.push_back({children[i].Get(), entry.depth + 1});
    }
  }
}

json LayersJson() {
  json layers = json::array();
  if (!QxCurrentContext) return layers;
  for (const auto& layer : QxCurrentContext->GetLayers()) {
    if (!layer) continue;
    // A layer without graphics counts as visible.
    const QxGraphics* graphics = layer->FindGraphics();
    layers.push_back({{"number", layer->GetNumber()},
                      {"name", Utf8(layer->GetName())},
                      {"visible", !(graphics && graphics->IsHidden())}});
  }
  return layers;
}

}  // namespace

nlohmann::json ModelJson(const ReadOutcome& outcome) {
  json document;
  document["result"] = outcome.result;
  document["status"] = outcome.status;
  document["version"] = outcome.version.empty() ? json(nullptr) : json(outcome.version);
  json unit = nullptr;
  // When the report covers several files, the unit is that of the last one listed.
  if (outcome.report && !outcome.report->files.empty()) unit = Number(outcome.report->files.back().unit);
  document["unit"] = unit;
  json messages = json::array();
  for (const Message& m : CurrentRun().messages) {
    messages.push_back(
        {{"level", m.level}, {"id", m.id.empty() ? json(nullptr) : json(m.id)}, {"text", m.text}});
  }
  document["messages"] = std::move(messages);
  json statistics = json::array();
  if (outcome.report) {
    for (const auto& s : outcome.report->statistics) {
      statistics.push_back({{"name", Utf8(s.name.c_str())},
                            {"converted", s.converted},
                            {"failed", s.failed},
                            {"notImplemented", s.notImplemented}});
    }
  }
  document["statistics"] = std::move(statistics);
  // Without a report the count is 0, so a reader of the document cannot tell that case from a read
  // that lost nothing.
  document["lostBodies"] = outcome.report ? outcome.report->LostBodies() : 0;
  document["layers"] = LayersJson();
  const QxProductOccurrence* root = outcome.model ? outcome.model->GetRoot() : nullptr;
  document["root"] = root ? WalkJson(*root) : json(nullptr);
  return document;
}

void PrintModel(const ReadOutcome& outcome, std::FILE* out) {
  std::fprintf(out, "version: %s\n", outcome.version.empty() ? "unknown" : outcome.version.c_str());
  if (outcome.report && !outcome.report->files.empty()) {
    const double unit = outcome.report->files.back().unit;
    // The value -9090 marks a file that stores no unit. The comparison is exact, so the marker
    // must arrive here unscaled.
    if (unit == -9090.0) {
      std::fprintf(out, "unit: none stored\n");
    } else {
      std::fprintf(out, "unit: %g mm\n", unit);
    }
  }
  if (const QxProductOccurrence* root = outcome.model ? outcome.model->GetRoot() : nullptr) {
    std::fprintf(out, "tree:\n");
    std::set<const QxProductOccurrence*> shown;
    PrintTree(*root, 1, shown, out);
  }
  // Built from the same JSON as the document, so both forms agree on which layers exist and which
  // are hidden. The keys and types read below must match those that LayersJson writes.
  const json layers = LayersJson();
  if (!layers.empty()) {
    std::fprintf(out, "layers:\n");
    for (const json& layer : layers) {
      std::fprintf(out, "  %5d %s%s\n", layer["number"].get<int>(), layer["name"].get<std::string>().c_str(),
                   layer["visible"].get<bool>() ? "" : " (hidden)");
    }
  }
  if (outcome.report && !outcome.report->statistics.empty()) {
    std::fprintf(out, "elements:%42s %9s %9s %9s\n", "", "converted", "failed", "not done");
    for (const auto& s : outcome.report->statistics) {
      std::fprintf(out, "  %-48s %9d %9d %9d\n", Utf8(s.name.c_str()).c_str(), s.converted, s.failed,
                   s.notImplemented);
    }
  }
}

}  // namespace host
