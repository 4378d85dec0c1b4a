// Units and model structure of a design file: the V8 file header (the default model), the
// V8 model header (unit ratios of one model), the model the storages hand out, and the
// design-file control block (type 9), whose V7 form sets the file's unit scale, global origin
// and dimension and whose V8 form names the active model and level. Each class is read in the
// source of its name.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "dgn/DGNElemCore.h"
#include "dgn/DgnRecords.h"

class DGNHeader : public DgnObject {
  DGN_CLASS(DGNHeader)
 public:
  static constexpr std::uint64_t kMinimumSize = 296;
  static constexpr std::int64_t kDefaultModelOffset = 288;

  // The "Dgn~H" block: 9 when it is shorter than 296 bytes.
  DgnError Parse(DgnFileStorage& storage, std::uint64_t blockSize);

  std::uint32_t reserved = 0;
  std::uint32_t defaultModel = 0;
};

class DGNModelHeader : public DGNElemCore {
  DGN_CLASS(DGNModelHeader)
 public:
  static constexpr std::uint64_t kPrefixSize = 4100;  // before the element record of a "Dgn~Mh" block

  DGNModelHeader() : DGNElemCore(true, false) {}
  // The element reading never makes a model header: its "Dgn~Mh" block is read by the
  // second Parse.
  DgnError Parse(DgnFileStorage&) override { return kSuccess; }
  DgnError Parse(DgnFileStorage& storage, std::uint64_t blockSize);

  double uorsPerResolutionUnit = 0.0;
  double resolutionUnitRatio = 0.0;
  double masterUnitRatio = 0.0;  // x 1000 the master unit in millimetres
  double subUnitRatio = 0.0;
  double cellScaleValue = 0.0;
};

class DGNModel : public DgnObject {
  DGN_CLASS(DGNModel)
 public:
  DGNModel() = default;
  explicit DGNModel(std::shared_ptr<DGNModelHeader> header) : modelHeader(std::move(header)) {}

  // The factor that takes stored coordinates (x 0.0001) to master units.
  double GetUorToMasterScale() const;

  std::int64_t id = -1;
  std::shared_ptr<DGNModelHeader> modelHeader;
  DgnElementList elements;
  double masterUnitMM = -1.0;
  bool active = false;
  bool isDefault = false;
  bool read = false;                 // its elements were read (a model may hold none)
  std::uint64_t damagedRecords = 0;  // records of its blocks that could not be read
};

class DGNElemTCB : public DGNElemCore {
  DGN_CLASS(DGNElemTCB)
 public:
  using DGNElemCore::DGNElemCore;
  DgnError Parse(DgnFileStorage& storage) override;
  void SetMasterUnitFromLabel(const char* label);

  std::uint32_t dimension = 0;
  DGNPoint globalOrigin;
  double uorsPerSubunit = 0.0;
  double subunitsPerMaster = 0.0;
  std::array<char, 3> masterUnitLabel{};
  std::array<char, 3> subUnitLabel{};
  double masterUnitMM = -1.0;
  std::array<DGNViewInfo, 8> views;
  std::uint64_t reserved = 0;
  std::uint32_t activeModel = 0;
  std::uint32_t activeLevel = 0;

 private:
  DgnError ParseV8(DgnFileStorage& storage);
  DgnError ParseV7(DgnFileStorage& storage);
};
