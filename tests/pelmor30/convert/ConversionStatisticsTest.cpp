// Conversion statistics: with both the curve statistics and the debug statistics on, every
// surface and curve node converted is reported under its type name, and intersection curves say
// whether they carry parameter data; with either off, none of these is.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "convert/TestHooks.h"
#include "convert/XtConvert.h"
#include "kernel/QxContext.h"
#include "support/TestSupport.h"
#include "transmit/Transmit.h"
#include "transmit/XtNodes.h"

#include "CapturedInformation.h"

namespace {

// What the information callback receives while every body of a corpus file is converted.
std::u16string ConvertWith(const std::filesystem::path& file, const std::vector<std::string>& environment) {
  SetXtDebugEnvironmentForTest(environment);
  QxScopedContext context;
  BeginXtSession(nullptr);
  SetXtUnitsForTest(1000.0, 1.0);
  std::u16string information;
  {
    const convtest::CapturedInformation captured;
    std::FILE* stream = std::fopen(file.string().c_str(), "rb");
    EXPECT_NE(stream, nullptr);
    if (stream != nullptr && xt_read(stream, 1, 1) == 0) {
      for (int r = 0; r < xt_get_record_count(); ++r)
        if (XtAs<XtBody>(xt_get_record(r)) != nullptr)
          QxSmartPtr<QxRepresentationItem> item(ConvertXtBodyList(xt_get_record(r), 0, 0));
    }
    information = captured.Text();
  }
  EndXtSession();
  SetXtDebugEnvironmentForTest({});
  return information;
}

TEST(ConvertStatistics, SurfacesAndCurvesAreReportedByTypeWhenBothSwitchesAreOn) {
  REQUIRE_CORPUS(corpus);
  const auto file = corpus / "solids" / "alino93-handspringrobot" / "body.x_t";
  const std::u16string both = ConvertWith(file, {"XTREAD_STATS", "VEXO_DEBUG_STATISTICS"});
  EXPECT_NE(both.find(u"\nDEBUG_STATISTICS XTREAD_SURFACE_PLANE\n"), std::u16string::npos);
  EXPECT_NE(both.find(u"\nDEBUG_STATISTICS XTREAD_CURVE_LINE\n"), std::u16string::npos);
  EXPECT_EQ(both.find(u"_FAILURE"), std::u16string::npos);  // the file converts whole
  // Intersection curves tell whether they carry parameter data.
  const std::u16string cone =
      ConvertWith(corpus / "solids" / "benklinger-one-hand-ps4-controller" / "Cone.x_t",
                  {"XTREAD_STATS", "VEXO_DEBUG_STATISTICS"});
  EXPECT_NE(cone.find(u"XTREAD_CURVE_INTERSECTION"), std::u16string::npos);
  EXPECT_NE(cone.find(u"XTREAD_INTERSECTION_CURVE_WITH"), std::u16string::npos);
  for (const std::vector<std::string>& one :
       {std::vector<std::string>{"VEXO_DEBUG_STATISTICS"}, std::vector<std::string>{"XTREAD_STATS"}})
    EXPECT_EQ(ConvertWith(file, one).find(u"XTREAD_"), std::u16string::npos) << one.front();
}

}  // namespace
