// The storage of DGN V7 design files: a flat sequence of element records from offset 0 to an
// end marker, read into one model. Offers the element parsers typed reads of the current
// record, including the VAX-era number formats: 32-bit integers in DGN word order (high
// 16-bit word first), VAX D_floating doubles and RAD50 names.
#pragma once

#include <cstdint>
#include <memory>

#include "dgn/DGNModel.h"
#include "dgn/DgnArchive.h"
#include "dgn/DgnFileStorage.h"

// VAX D_floating (8 bytes as stored) to an IEEE double.
double VaxToIeeeDouble(const std::uint8_t bytes[8]);

class DgnArchiveStorage final : public DgnFileStorage, private DgnArchiveFile {
 public:
  static constexpr std::uint32_t kVersion = kDgnV7;

  DgnArchiveStorage() = default;
  ~DgnArchiveStorage() override;

  std::int32_t GetDgnInt32(std::uint64_t offset) const override;
  void Rad50ToAscii(std::uint16_t word, char out[4]) const override;
  std::shared_ptr<DgnArchive>& GetArchive() override { return archive_; }
  const DgnElementList& GetGlobalElements() override;
  std::uint32_t GetVersion() const override { return kVersion; }
  double GetDgnInt32AsDouble(std::uint64_t offset) const override;
  double GetVaxDouble(std::uint64_t offset) const override;
  const std::uint8_t* GetPointer(std::uint64_t offset) const override;
  std::int8_t GetInt8(std::uint64_t offset) const override;
  std::uint8_t GetUInt8(std::uint64_t offset) const override;
  std::int16_t GetInt16(std::uint64_t offset) const override;
  std::uint16_t GetUInt16(std::uint64_t offset) const override;
  std::int32_t GetInt32(std::uint64_t offset) const override;
  std::uint32_t GetUInt32(std::uint64_t offset) const override;
  TLogger* GetLogger() const override { return Logger(); }
  DgnError Open(const TString& path) override;
  DgnError ParseVersion(std::uint32_t& version) override;
  DgnError ReadAll() override;
  DgnError ReadActiveModel(std::shared_ptr<DGNModel>& model) override;
  DgnError ReadDefaultModel(std::shared_ptr<DGNModel>& model) override;
  DgnError ReadModel(const TString& name, std::shared_ptr<DGNModel>& model) override;
  DgnError SetLogger(TLogger* logger, bool owned) override;

  // Opens over a stream given by the caller (tests, memory).
  DgnError OpenStream(std::unique_ptr<TFile> stream) { return DgnArchiveFile::Open(std::move(stream)); }

 private:
  // Reads the file's records into `model`.
  DgnError ReadElements(DGNModel& model);

  std::shared_ptr<DGNModel> model_;
};
