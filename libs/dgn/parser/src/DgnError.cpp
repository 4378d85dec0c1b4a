/*
 * Gives the text for an error code, from the table of DGN codes if it is there and otherwise from
 * TError.
 */
#include "dgn/DgnError.h"

#include <array>
#include <utility>

namespace {

// The row count is part of the type: a twelfth row doesn't compile until it is raised, and raising
// it alone adds a row with code 0 and a null text.
constexpr std::array<std::pair<std::uint32_t, const char*>, 11> kDgnTexts = {{
    {kDgnUnknownVersion, "Unknown DGN file version"},
    {kDgnUnsupported2D, "Unsupported 2D drawing DGN file"},
    {kDgnUnsupportedCellLibrary, "Unsupported cell library"},
    {kDgnMalformedData, "Malformed data"},
    {kDgnInvalidValue, "Invalid value"},
    {kDgnUnexpectedEnd, "Unexpected end"},
    {kDgnInvalidEntityType, "Invalid entity type"},
    {kDgnBadTreeConstruction, "Bad tree contruction"},
    {kDgnMissingSubElements, "Geometry sub-elements are missing"},
    {kDgnNotImplementedGeometry, "Not implemented geometry"},
    {kDgnFailedToBuildGeometry, "Failed to build geometry"},
}};

}  // namespace

const char* DgnError::GetMessage() const {
  for (const auto& [code, text] : kDgnTexts) {
    if (code == GetCode()) return text;
  }
  return TError::GetMessage();
}
