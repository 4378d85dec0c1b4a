// Smart solids and surfaces: a Parasolid transmit-file stream spread over a chain of
// elements (types 38 and 39) whose first element carries the marker "rtSdpeRB". The parser
// joins the pieces into one buffer held by the first element; DGNSmartGeometryInterface is
// that buffer, a second base shared with the geometry sub-property.
#pragma once

#include <cstdint>
#include <vector>

#include "base/TString.h"
#include "dgn/DGNElemCore.h"

class DGNSmartGeometryInterface {
 public:
  static constexpr std::int32_t kClassId = DgnClass::DGNSmartGeometryInterface;

  virtual std::int32_t GetClassId() const { return kClassId; }
  virtual bool IsKindOf(std::int32_t id) const { return id == kClassId; }
  virtual const char* GetClassName() const = 0;
  virtual ~DGNSmartGeometryInterface() = default;

  // Writes the buffer to `path`: 1 when the file cannot be made, 13 when the bytes did not
  // all reach it.
  DgnError WriteBufferToFile(const TString& path) const;
  bool HasBuffer() const { return size > 0 && data != nullptr; }
  // Empties the buffer, keeping nothing.
  void ReleaseBuffer();
  // Appends `count` bytes of room at the end, growing geometrically; null when it cannot.
  std::uint8_t* Grow(std::uint64_t count);

  std::uint8_t* data = nullptr;  // the assembled stream
  std::uint64_t size = 0;        // its bytes

 protected:
  DGNSmartGeometryInterface() = default;
  DGNSmartGeometryInterface(const DGNSmartGeometryInterface&) = delete;
  DGNSmartGeometryInterface& operator=(const DGNSmartGeometryInterface&) = delete;

 private:
  std::vector<std::uint8_t> storage_;  // capacity apart from `size`
};

class DGNElemSmartGeometry : public DGNElemCore, public DGNSmartGeometryInterface {
  DGN_CLASS(DGNElemSmartGeometry)
 public:
  static constexpr char kMarker[9] = "rtSdpeRB";

  using DGNElemCore::DGNElemCore;
  DgnError Parse(DgnFileStorage& storage) override;
  bool HasSmartGeometry() const override { return HasBuffer(); }

  // Appends `count` bytes of the current element to the chain owner's buffer.
  DgnError ReadGeometryBuffer(DgnFileStorage& storage, std::uint64_t count, std::uint64_t v7Offset);
  static void AdvanceChain(DgnFileStorage& storage);

  std::uint64_t filled = 0;
  std::uint32_t sequenceNumber = 0;
  std::uint64_t announcedSize = 0;  // the chain's total as stored

 private:
  DgnError ParseV8(DgnFileStorage& storage);
  DgnError ParseV7(DgnFileStorage& storage);
  // A broken chain: the owner keeps nothing and the chain closes.
  DgnError BreakChain(DgnFileStorage& storage, const DgnError& error);
};
