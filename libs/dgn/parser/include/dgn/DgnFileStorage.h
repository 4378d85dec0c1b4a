// The reader of one design file: the interface that TDgnFile and every Parse use, the
// per-file reading state, and the element reading that both storages share (framing of one
// record, creation through the factory, Parse, and the children of elements with children).
// V7 records are read whole into the element buffer and their fields taken from there by the
// typed reads, which answer 0 beyond the current record; V8 records are read from the
// storage's current archive.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/TString.h"
#include "base/file/TFile.h"
#include "dgn/DGNElemCore.h"
#include "dgn/DgnArchive.h"
#include "dgn/DgnError.h"
#include "dgn/DgnRecords.h"

class TLogger;
class DgnFileEntry;
class DGNModel;
class DGNElemSmartGeometry;
namespace pugi {
class xml_document;
}

// The format versions a storage answers with GetVersion.
inline constexpr std::uint32_t kDgnV7 = 7;
inline constexpr std::uint32_t kDgnV8 = 8;

// The reading state of one file.
class DGNInfo {
 public:
  virtual ~DGNInfo();

  // point x scale - global origin, per coordinate.
  void TransformPoint(DGNPoint& point) const {
    point.x = point.x * scale - globalOrigin.x;
    point.y = point.y * scale - globalOrigin.y;
    point.z = point.z * scale - globalOrigin.z;
  }
  void CloseSmartGeometryChain();

  std::uint32_t elementCounter = 0;
  std::uint64_t currentElementOffset = 0;  // of the record being read (V8: its offset 0 in the block)
  std::uint32_t currentElementSize = 0;    // V7: valid bytes in the element buffer
  std::uint32_t dimension = 3;
  double scale = 1.0;
  DGNPoint globalOrigin;
  bool controlBlockApplied = false;
  // The open smart-geometry chain: held while it is open.
  std::uint32_t smartGeometryIndex = 0;
  std::uint32_t smartGeometryLastIndex = 0;
  std::shared_ptr<DGNElemSmartGeometry> smartGeometryOwner;
};

class DgnFileStorage {
 public:
  static constexpr std::size_t kElementBufferSize = 0x20004;  // holds the largest V7 record
  static constexpr std::uint32_t kMaxNesting = 256;

  DgnFileStorage();
  virtual ~DgnFileStorage();
  DgnFileStorage(const DgnFileStorage&) = delete;
  DgnFileStorage& operator=(const DgnFileStorage&) = delete;

  // Typed reads of the current V7 record (offsets from its first byte); 0 beyond it.
  virtual std::int32_t GetDgnInt32(std::uint64_t offset) const;
  virtual void Rad50ToAscii(std::uint16_t word, char out[4]) const;
  virtual DgnError FindEntry(const TString& path, DgnFileEntry*& entry);
  virtual std::shared_ptr<DgnArchive>& GetArchive() = 0;
  virtual DgnError OpenEntryStream(DgnFileEntry* entry, std::uint64_t size, std::unique_ptr<TFile>& out);
  virtual const DgnElementList& GetGlobalElements() = 0;
  virtual std::uint32_t GetVersion() const = 0;
  virtual double GetDgnInt32AsDouble(std::uint64_t offset) const;
  virtual double GetVaxDouble(std::uint64_t offset) const;
  virtual const std::uint8_t* GetPointer(std::uint64_t offset) const;
  virtual std::int8_t GetInt8(std::uint64_t offset) const;
  virtual std::uint8_t GetUInt8(std::uint64_t offset) const;
  virtual std::int16_t GetInt16(std::uint64_t offset) const;
  virtual std::uint16_t GetUInt16(std::uint64_t offset) const;
  virtual std::int32_t GetInt32(std::uint64_t offset) const;
  virtual std::uint32_t GetUInt32(std::uint64_t offset) const;
  virtual TLogger* GetLogger() const = 0;
  virtual DgnError Open(const TString& path) = 0;
  virtual DgnError ParseVersion(std::uint32_t& version) = 0;
  virtual DgnError ReadAll() = 0;
  virtual DgnError ReadActiveModel(std::shared_ptr<DGNModel>& model) = 0;
  virtual DgnError ReadDefaultModel(std::shared_ptr<DGNModel>& model) = 0;
  virtual DgnError ReadModel(const TString& name, std::shared_ptr<DGNModel>& model) = 0;
  virtual DgnError SetLogger(TLogger* logger, bool owned) = 0;
  // V8 only.
  virtual DgnError ParseXmlBuffer(const char* text, std::int64_t length, pugi::xml_document& document);
  virtual DgnError UncompressData(const std::uint8_t* data, std::uint64_t size, const TString& path,
                                  std::uint32_t tag);

  DgnError GetFileVersion(std::uint32_t& version);
  DgnError InitFileInfo();
  DgnError ReadElement(DgnElementPtr& element);
  DgnError ParseHeader(std::uint8_t& level, std::uint32_t& type, std::uint8_t& complex, std::uint32_t& size);
  DgnError ProcessElement(std::uint32_t type, std::uint32_t level, DgnElementPtr& element);
  DgnError ParseSubElements(DGNElemHeader& header);
  DgnError CreateElement(std::int32_t type, std::uint32_t level, DgnElementPtr& element);

  // V7: the record bytes [offset, offset + count) when they lie inside the current record.
  const std::uint8_t* RecordBytes(std::uint64_t offset, std::uint64_t count) const;
  DGNInfo& Info() { return info_; }
  const DGNInfo& Info() const { return info_; }
  // The element whose Parse is running (the smart-geometry chain holds on to it).
  const DgnElementPtr& CurrentElement() const { return current_; }

  TString fileName;
  std::uint32_t version = 0;

 protected:
  // V8: after a failed Parse, the failed record (and a failed header's announced children)
  // is passed over when the record can be framed; otherwise `failure` comes back.
  DgnError RecoverV8(DgnElementPtr& element, const DgnError& failure, std::uint64_t& consumed);
  // Reads and drops records (no nesting) until the V7 header's length is used up.
  DgnError SkipChildrenV7(std::uint64_t limit, std::uint64_t& used);

 private:
  DgnError ParseSubElementsV7(DGNElemHeader& header);
  DgnError ParseSubElementsV8(DGNElemHeader& header);
  // Reads and drops `count` V8 records.
  DgnError SkipRecordsV8(std::uint64_t count);
  // V8: moves to the end of the record just read when it can be framed.
  bool ResyncAfterFailure(const DGNElemCore& element);

  DGNInfo info_;
  std::unique_ptr<std::uint8_t[]> elementBuffer_;
  DgnElementPtr current_;
  std::uint32_t depth_ = 0;  // nesting of ParseSubElements
};
