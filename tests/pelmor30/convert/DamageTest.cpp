// Damaged node graphs: rings closed on their second element, pointers naming nodes of the wrong
// type, self-based surfaces and cut arrays end the conversion of the face or body concerned and
// never crash or hang (run under the sanitizers); what survives is no more than the whole file
// gives, and a graph the conversion repairs gives all of it, sound.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "Soundness.h"
#include "convert/TestHooks.h"
#include "convert/XtConvert.h"
#include "kernel/QxContext.h"
#include "support/TestSupport.h"
#include "transmit/Transmit.h"
#include "transmit/XtNodes.h"

namespace {

template <class T>
void ForEach(const std::function<void(T&)>& change) {
  for (int r = 0; r < xt_get_record_count(); ++r)
    if (auto* node = const_cast<T*>(XtAs<T>(xt_get_record(r)))) change(*node);
}

// What the conversion of every body of a file gave.
struct Totals {
  int faces = 0, coedges = 0;
  int unsound = 0;  // models that fail the soundness check
};

struct Damage {
  const char* what;
  std::function<void()> apply;
  bool repaired = false;  // the conversion rebuilds what was damaged
};

TEST(ConvertDamage, DamagedGraphsLoseWhatTheyMustAndNothingElse) {
  REQUIRE_CORPUS(corpus);
  const auto file = corpus / "solids" / "alino93-handspringrobot" / "body.x_t";
  const Damage damages[] = {
      {"fin rings closed on their second fin",
       [] {
         ForEach<XtFin>([](XtFin& f) {
           if (const XtFin* next = XtGet<XtFin>(f.forward)) const_cast<XtFin*>(next)->forward = f.forward;
         });
       }},
      {"fins pointing forward at their loop", [] { ForEach<XtFin>([](XtFin& f) { f.forward = f.loop; }); },
       true},
      {"edges whose curve is a face", [] { ForEach<XtEdge>([](XtEdge& e) { e.curve = e.owner; }); }},
      {"fins whose other is themselves", [] { ForEach<XtFin>([](XtFin& f) { f.other = f.index; }); }},
      {"face rings closed on their second face",
       [] {
         ForEach<XtFace>([](XtFace& f) {
           if (const XtFace* next = XtGet<XtFace>(f.next)) const_cast<XtFace*>(next)->next = f.next;
         });
       }},
      {"faces on a loop instead of a surface",
       [] { ForEach<XtFace>([](XtFace& f) { f.surface = f.loop; }); }},
      {"regions owning themselves in a ring",
       [] { ForEach<XtRegion>([](XtRegion& r) { r.next = r.index; }); }},
      {"vertices without points", [] { ForEach<XtVertex>([](XtVertex& v) { v.point = 0; }); }},
      {"offsets based on themselves",
       [] { ForEach<XtOffsetSurf>([](XtOffsetSurf& o) { o.surface = o.index; }); }},
      {"knot multiplicities of zero",
       [] {
         ForEach<XtKnotMult>([](XtKnotMult& m) {
           for (auto& k : m.multiplicities)
             k = 0;
         });
       }},
      {"nurbs curves declaring more vertices than they hold",
       [] { ForEach<XtNurbsCurve>([](XtNurbsCurve& n) { n.n_vertices = 1 << 30; }); }},
  };
  QxScopedContext context;
  SetXtUnitsForTest(1000.0, 1.0);
  const auto convert = [&file](const std::function<void()>& damage) {
    xt_init_store();
    Totals totals;
    std::FILE* stream = std::fopen(file.string().c_str(), "rb");
    EXPECT_NE(stream, nullptr);
    if (stream == nullptr) return totals;
    EXPECT_EQ(xt_read(stream, 1, 1), 0);
    damage();
    convtest::ForEachConvertedModel(false, [&totals](const xt_node&, const QxBrepModel& model) {
      const convtest::Soundness s = convtest::CheckBrep(model, 1e-5);
      totals.faces += s.faces;
      totals.coedges += s.coedges;
      totals.unsound += s.Sound() ? 0 : 1;
    });
    xt_free_store();
    return totals;
  };
  const Totals whole = convert([] {});
  EXPECT_GT(whole.coedges, 0);
  EXPECT_EQ(whole.unsound, 0);
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    const Totals got = convert(d.apply);
    // Damage costs faces and coedges, never adds any; a repaired graph costs nothing.
    EXPECT_LE(got.faces, whole.faces);
    EXPECT_LE(got.coedges, whole.coedges);
    if (!d.repaired) continue;
    EXPECT_EQ(got.faces, whole.faces);
    EXPECT_EQ(got.coedges, whole.coedges);
    EXPECT_EQ(got.unsound, 0);
  }
}

}  // namespace
