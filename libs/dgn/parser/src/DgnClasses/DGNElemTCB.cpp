#include "dgn/DGNModel.h"

#include <array>
#include <utility>

#include "DgnReader.h"

namespace {

// Millimetres per master unit by label (trimmed, lower case).
constexpr std::array<std::pair<const char*, double>, 18> kMasterUnits = {{
    {"in", 25.4},
    {"\"", 25.4},
    {"mm", 1.0},
    {"ft", 304.8},
    {"'", 304.8},
    {"mi", 1609344.0},
    {"m", 1000.0},
    {"km", 1000000.0},
    {"mil", 0.0254},
    {"um", 0.001},
    {"ui", 2.54e-05},
    {"cm", 10.0},
    {"yd", 914.4},
    {"sm", 1609347.0},
    {"sf", 304.8006},
    {"si", 25.4},
    {"nm", 1852000.0},
    {"hm", 100000.0},
}};

// The V8 control-block body: where its three kept fields lie.
constexpr std::uint64_t kActiveLevelOffset = 192;
constexpr std::uint64_t kReservedOffset = 552;

// The V7 control block.
constexpr std::uint64_t kSubunitsPerMaster = 1112;
constexpr std::uint64_t kUorsPerSubunit = 1116;
constexpr std::uint64_t kMasterLabel = 1120;
constexpr std::uint64_t kSubLabel = 1122;
constexpr std::uint64_t kFlags = 1214;
constexpr std::uint8_t kThreeDFlag = 0x40;
constexpr std::uint64_t kGlobalOrigin = 1240;

}  // namespace

DgnError DGNElemTCB::Parse(DgnFileStorage& storage) {
  return storage.GetVersion() == kDgnV8 ? ParseV8(storage) : ParseV7(storage);
}

DgnError DGNElemTCB::ParseV8(DgnFileStorage& storage) {
  DgnReader in(storage, "DGNElemTCB::Parse");
  DGN_TRY(in.Begin(*this));
  DGN_TRY(in.Skip(kActiveLevelOffset));
  DGN_TRY(in.U32(activeLevel));
  DGN_TRY(in.Skip(kReservedOffset - kActiveLevelOffset - 4));
  DGN_TRY(in.U64(reserved));
  DGN_TRY(in.U32(activeModel));
  return in.Check(SkipAttributeLinkage(storage, in.start));
}

DgnError DGNElemTCB::ParseV7(DgnFileStorage& storage) {
  DGN_TRY(DgnV7Core(storage, *this, "DGNElemTCB::Parse"));
  subunitsPerMaster = storage.GetDgnInt32AsDouble(kSubunitsPerMaster);
  dimension = (storage.GetUInt8(kFlags) & kThreeDFlag) ? 3 : 2;
  uorsPerSubunit = storage.GetDgnInt32AsDouble(kUorsPerSubunit);
  const double uorsPerMaster = subunitsPerMaster * uorsPerSubunit;
  if (subunitsPerMaster == 0.0 && uorsPerSubunit == 0.0) return kSuccess;
  masterUnitLabel = {static_cast<char>(storage.GetUInt8(kMasterLabel)),
                     static_cast<char>(storage.GetUInt8(kMasterLabel + 1)), '\0'};
  SetMasterUnitFromLabel(masterUnitLabel.data());
  subUnitLabel = {static_cast<char>(storage.GetUInt8(kSubLabel)),
                  static_cast<char>(storage.GetUInt8(kSubLabel + 1)), '\0'};
  (void)globalOrigin.Parse(storage, 3, kGlobalOrigin, 8);
  if (uorsPerMaster != 0.0) {
    globalOrigin.x /= uorsPerMaster;
    globalOrigin.y /= uorsPerMaster;
    globalOrigin.z /= uorsPerMaster;
  }
  DGNInfo& info = storage.Info();
  if (!info.controlBlockApplied) {
    info.controlBlockApplied = true;
    info.dimension = dimension;
    info.globalOrigin = globalOrigin;
    if (uorsPerMaster != 0.0) info.scale = 1.0 / uorsPerMaster;
  }
  for (std::size_t i = 0; i < views.size(); ++i) {
    (void)views[i].Parse(storage, DGNViewInfo::kFirstOffset + DGNViewInfo::kSize * i);
  }
  return kSuccess;
}

void DGNElemTCB::SetMasterUnitFromLabel(const char* label) {
  TString text = TString(label).Trim();
  text.MakeLower();
  masterUnitMM = -1.0;
  for (const auto& [name, millimetres] : kMasterUnits) {
    if (text == name) {
      masterUnitMM = millimetres;
      return;
    }
  }
}
