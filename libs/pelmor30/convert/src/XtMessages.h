// The messages that the conversion sends at once, each with its level, host code, number and
// built-in text in one row, named at its call site (`SendXtMessage(XtMessage::BadVertexLoop)`).
// The host sees the id "XT:R:<host code>:<number>" and the text kept under "RPARASOLID:<number>"
// (the built-in one unless a message library translates it), so all four are fixed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace xtconv {

enum class XtMessage : std::uint8_t {
  UnknownDensityUnits,
  SurfaceCreationFailed,
  ParsedEntitiesNotKept,
  BadVertexLoop,
  InconsistentNodeType,  // with the node's index, the expected type and name, the found type and name
};

struct XtMessageRow {
  XtMessage message;
  bool error;  // else a warning
  int hostCode;
  int number;
  const char* text;
};

// In the order of `XtMessage`.
inline constexpr std::array<XtMessageRow, 5> kXtMessages{{
    {XtMessage::UnknownDensityUnits, false, -1099, 201, "Unknown density units\n"},
    {XtMessage::SurfaceCreationFailed, true, -1011, 202, "Error in surface creation\n"},
    {XtMessage::ParsedEntitiesNotKept, true, -1011, 218, "Failed to keep parsed entities\n"},
    {XtMessage::BadVertexLoop, false, -1006, 219, "Bad vertex loop definition\n"},
    {XtMessage::InconsistentNodeType, true, -1011, 221,
     "Inconsistent node type for node %d, expected %d (%s) found %d (%s)\n"},
}};

constexpr const XtMessageRow& RowOf(XtMessage message) {
  return kXtMessages[static_cast<std::size_t>(message)];
}

}  // namespace xtconv
