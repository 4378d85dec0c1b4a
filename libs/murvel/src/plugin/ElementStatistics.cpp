/*
 * Keeps a tally, per element type, of elements converted, failed and not implemented, and hands it
 * to the host when a read ends. The counters sit in the process-wide plug-in state, so code
 * anywhere in the library can add to them without passing an object around. Reporting walks the
 * types that are not skipped, sends a named line for each one with a count, then the totals, and
 * clears the counters. Names come from the translated texts, with a numbered English name as the
 * fallback.
 */
#include "murvel/plugin/ElementStatistics.h"

#include <array>
#include <string>

#include "PluginState.h"
#include "base/MessageTexts.h"
#include "murvel/plugin/HostReadContext.h"

namespace murvel {
namespace {

// English names by type; the translations are looked up under "RDGN:<type>".
constexpr std::array<const char16_t*, 29> kFirstNames{u"Unknown Entity",
                                                      u"Library Cell",
                                                      u"Cell",
                                                      u"Line",
                                                      u"Line String",
                                                      u"Group Data",
                                                      u"Shape",
                                                      u"Text Node",
                                                      u"IGDS Digitizer",
                                                      u"Terminal Control Block",
                                                      u"Level Symbology",
                                                      u"Curve",
                                                      u"Complex Chain",
                                                      u"Conic",
                                                      u"Complex Shape",
                                                      u"Ellipse",
                                                      u"Arc",
                                                      u"Text",
                                                      u"3D Surface",
                                                      u"3D Solid",
                                                      u"Subfigure",
                                                      u"B-Spline Pole",
                                                      u"Point String",
                                                      u"Cone",
                                                      u"B-Spline Surface",
                                                      u"B-Spline Surface Boundary",
                                                      u"B-Spline Knot",
                                                      u"B-Spline Curve",
                                                      u"B-Spline Weight Factor"};
// One row for a type beyond the unbroken run that kFirstNames covers by index.
struct Named {
  std::int32_t type;
  const char16_t* name;
};
// The lookup compares the type of each row, so gaps are allowed and the order does not matter. A
// type missing here gets one of the general names in EnglishName.
constexpr Named kLaterNames[] = {
    {33, u"Dimension"},
    {34, u"Shared Cell Definition"},
    {35, u"Shared Cell Instance"},
    {36, u"Multi-Line"},
    {37, u"Tag Value"},
    {38, u"Smart Geometry"},
    {39, u"Smart Geometry"},
    {51, u"ARCH"},
    {52, u"Unused"},
    {53, u"Unused"},
    {54, u"SDS"},
    {55, u"Unused"},
    {56, u"MGE Projection"},
    {57, u"ICS, SDI"},
    {58, u"Text Array"},
    {59, u"Text Stack"},
    {60, u"SIS"},
    {61, u"EWS Schematic"},
    {62, u"EWS Panel"},
    {63, u"EWS, PDS"},
    {66, u"MicroStation Application Element"},
    {87, u"Raster"},
    {88, u"Raster Data"},
    {90, u"Binary Raster"},
    {91, u"Raster Reference Component"},
    {92, u"Raster Hierarchy"},
    {93, u"Raster Hierarchy Component"},
    {94, u"Reserved For Raster Data"},
    {95, u"Table Entry"},
    {96, u"Table"},
    {97, u"View Group"},
    {98, u"View"},
    {99, u"Level Mask"},
    {100, u"Reference File Attachment"},
    {101, u"Matrix"},
    {102, u"Matrix Int Data"},
    {103, u"Matrix Double Data"},
    {104, u"Unused"},
    {105, u"Mesh"},
    {106, u"Parametric Geometry"},
    {107, u"Unused"},
    {108, u"Reference Override"},
    {109, u"Unused"},
    {110, u"Named Group"},
    {111, u"Named Group Component"},
    {126, u"User Defined"},
    {127, u"Reserved"},
};

// Gives a name for every number and never null. The dense table is tried first, then the reserved
// ranges, then the sparse rows: 3 gives "Line" by index, 45 "Reserved", 100 "Reference File
// Attachment" and 70, which has no row, "Application Element".
const char16_t* EnglishName(std::int32_t type) {
  // The 29 names cover types 0 to 28, so the position of a string in kFirstNames is its type;
  // inserting one would shift all those after it.
  if (type >= 0 && type < static_cast<std::int32_t>(kFirstNames.size())) return kFirstNames[type];
  if ((type >= 29 && type <= 32) || (type >= 40 && type <= 50)) return u"Reserved";
  for (const Named& row : kLaterNames) {
    if (row.type == type) return row.name;
  }
  return u"Application Element";  // 64, 65, 67 to 86, 89, 112 to 125
}

}  // namespace

// Tells which types the report leaves out: 0, numbers out of range, and those whose English name
// is a form of "Reserved" or "Unused". Counting does not ask this, so a count for type 52 is
// stored but neither listed nor added to the totals.
bool IsSkippedElementType(std::int32_t type) {
  if (type <= 0 || type >= kElementTypes) return true;
  // EnglishName tests the same two ranges; a change to one belongs in both.
  if ((type >= 29 && type <= 32) || (type >= 40 && type <= 50)) return true;
  switch (type) {
    case 52:
    case 53:
    case 55:
    case 94:
    case 104:
    case 107:
    case 109:
    case 127:
      return true;
    default:
      return false;
  }
}

// Both numbers index a fixed array directly, so a type or kind outside it is dropped silently.
// Type 0 is accepted, although the report passes over it.
void CountElementStatistic(std::int32_t type, std::int32_t kind) {
  if (type < 0 || type >= kElementTypes || kind < kConverted || kind > kNotImplemented) return;
  ++detail::State().statistics[type][kind];
}

void ClearElementStatistics() {
  detail::State().statistics = {};
}

// Arguments out of range also give 0, so a caller cannot tell them from a type with nothing
// counted.
std::uint32_t GetElementStatistic(std::int32_t type, std::int32_t kind) {
  if (type < 0 || type >= kElementTypes || kind < kConverted || kind > kNotImplemented) return 0;
  return detail::State().statistics[type][kind];
}

// Types outside the range are named as type 0. For 17 the key is "RDGN:17" and the fallback "(17)
// Text"; for -5 they are "RDGN:0" and "(0) Unknown Entity".
QxWideString GetElementTypeName(std::int32_t type) {
  if (type <= 0 || type >= kElementTypes) type = 0;
  const std::u16string number = [type] {
    std::string digits = std::to_string(type);
    // Decimal digits are ASCII, so widening them one by one gives correct UTF-16.
    return std::u16string(digits.begin(), digits.end());
  }();
  const std::u16string key = u"RDGN:" + number;
  const std::u16string fallback = u"(" + number + u") " + EnglishName(type);
  // Never cached by key: "RDGN:100" and "RDGN:101" are error texts as well as type names.
  return QxWideString(GetTranslatedText(key.c_str(), fallback.c_str()));
}

// The host gets its calls in a fixed order: both preliminary ones, the beginning, one line per
// type, the end with the totals.
void ReportElementStatistics() {
  HostReportPreStatisticsA();
  HostReportPreStatisticsB();
  HostReportBeginStatistics();
  std::array<std::uint64_t, 3> totals{};
  for (std::int32_t type = 1; type < kElementTypes; ++type) {
    // Skipping comes before the summing, so the totals are the sums of the listed lines.
    if (IsSkippedElementType(type)) continue;
    const auto& row = detail::State().statistics[type];
    for (int kind = 0; kind < 3; ++kind)
      totals[kind] += row[kind];
    if (row[0] || row[1] || row[2]) {
      HostReportAddStatistics(static_cast<int>(row[0]), static_cast<int>(row[1]), static_cast<int>(row[2]),
                              GetElementTypeName(type));
    }
  }
  HostReportEndStatistics(static_cast<int>(totals[0]), static_cast<int>(totals[1]),
                          static_cast<int>(totals[2]));
  // Cleared only after the totals are sent, so a second report without new counts would list no
  // types and give zero totals.
  ClearElementStatistics();
}

}  // namespace murvel
