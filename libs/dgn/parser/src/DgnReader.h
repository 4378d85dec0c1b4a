// Sequential reads of one V8 record from the storage's current archive, each failure logged
// with the method's name and the caller's line, so that a Parse reads like the record layout:
//
//   DgnReader in(storage, "DGNElemLine::Parse");
//   DGN_TRY(in.Begin(*this));
//   DGN_TRY(in.Point(start, dimension));
//   ...
//   return in.Finish(*this);
#pragma once

#include <cstdint>
#include <cstring>

#include "DgnLog.h"
#include "dgn/DgnArchive.h"
#include "dgn/DgnFileStorage.h"

class DgnReader {
  using Where = DgnWhere;

 public:
  DgnReader(DgnFileStorage& storage, const char* method)
      : storage(storage), method(method), logger(storage.GetLogger()), archive(storage.GetArchive().get()) {}

  // The archive check (7 with the null-pointer line) and the start position.
  DgnError Open(Where where = Where::Current()) {
    if (!archive) return DgnNullError(logger, method, where);
    start = static_cast<std::int64_t>(archive->GetPosition());
    return kSuccess;
  }
  // Open, then the common part of the record (DGNElemCore::Parse).
  DgnError Begin(DGNElemCore& element, Where where = Where::Current()) {
    DGN_TRY(Open(where));
    return Check(element.DGNElemCore::Parse(storage), where);
  }
  // The attribute linkages and the move to the element's end.
  DgnError Finish(DGNElemCore& element, Where where = Where::Current()) {
    return Check(element.FinishParse(storage, start), where);
  }

  DgnError U8(std::uint8_t& value, Where where = Where::Current()) {
    return Check(archive->ReadU8(&value), where);
  }
  DgnError U16(std::uint16_t& value, Where where = Where::Current()) {
    return Check(archive->ReadU16(&value), where);
  }
  DgnError U32(std::uint32_t& value, Where where = Where::Current()) {
    return Check(archive->ReadU32(&value), where);
  }
  DgnError I32(std::int32_t& value, Where where = Where::Current()) {
    std::uint32_t raw = 0;
    DGN_TRY(U32(raw, where));
    value = static_cast<std::int32_t>(raw);
    return kSuccess;
  }
  DgnError U64(std::uint64_t& value, Where where = Where::Current()) {
    return Check(archive->ReadU64(&value), where);
  }
  DgnError F64(double& value, Where where = Where::Current()) {
    std::uint64_t raw = 0;
    DGN_TRY(U64(raw, where));
    std::memcpy(&value, &raw, sizeof value);
    return kSuccess;
  }
  // Reads and drops `count` values of `width` bytes.
  DgnError Drop(std::uint64_t count, std::uint64_t width = 4, Where where = Where::Current()) {
    return Skip(count * width, where);
  }
  DgnError Skip(std::uint64_t bytes, Where where = Where::Current()) {
    if (bytes > archive->Remaining()) {
      (void)archive->Seek(static_cast<std::int64_t>(archive->Remaining()), kSeekCurrent);
      return Check(kEndOfArchive, where);
    }
    return Check(archive->Skip(static_cast<std::int64_t>(bytes)), where);
  }
  DgnError Doubles(double* values, std::uint64_t count, Where where = Where::Current()) {
    return Check(archive->ReadDoubleArray(count, values), where);
  }
  // A short array read answers 11 ("TInvalidValue") in place of the archive's code.
  DgnError DoublesOr11(double* values, std::uint64_t count, Where where = Where::Current()) {
    if (archive->ReadDoubleArray(count, values).IsOk()) return kSuccess;
    return Check(kInvalidValue, where, kTextInvalidValue);
  }
  DgnError Bytes(void* buffer, std::uint64_t count, Where where = Where::Current()) {
    return Check(archive->ReadBytes(count, buffer), where);
  }
  DgnError Point(DGNPoint& point, std::uint32_t dimension, Where where = Where::Current()) {
    return Check(point.Parse(storage, dimension), where);
  }
  // A point transformed by the file's scale and origin.
  DgnError Position(DGNPoint& point, std::uint32_t dimension, Where where = Where::Current()) {
    DGN_TRY(Point(point, dimension, where));
    storage.Info().TransformPoint(point);
    return kSuccess;
  }

  DgnError Check(const DgnError& error, Where where = Where::Current(), const char* text = nullptr) const {
    if (!error.IsOk() && logger) DgnLogLine(logger, method, text ? text : error.GetMessage(), where);
    return error;
  }
  DgnError Fail(std::uint32_t code, const char* text = nullptr, Where where = Where::Current()) const {
    return Check(code, where, text);
  }
  // Bytes of the record left after the position (the record being words x 2 from start).
  std::uint64_t RecordLeft(const DGNElemCore& element) const {
    const std::uint64_t end = static_cast<std::uint64_t>(start) + 2ull * element.elementHeader.words;
    return archive->GetPosition() < end ? end - archive->GetPosition() : 0;
  }
  // Room for `bytes` more values of the record before they are sized: `code` (with `text`)
  // when they pass the record's stored size, 2 (the end of the data) when they pass the bytes
  // the block holds, so that no stored count or size claims memory beyond them.
  DgnError Room(std::uint64_t bytes, const DGNElemCore& element, std::uint32_t code = kBadSize,
                const char* text = kTextBadSize, Where where = Where::Current()) const {
    if (bytes > RecordLeft(element)) return Check(code, where, text);
    if (bytes > archive->Remaining()) return Check(kEndOfArchive, where);
    return kSuccess;
  }
  std::uint64_t Position() const { return archive->GetPosition(); }
  double Scale() const { return storage.Info().scale; }

  DgnFileStorage& storage;
  const char* method;
  TLogger* logger;
  DgnArchive* archive;
  std::int64_t start = 0;
};

// Error for a V7 parse: the core's failure, logged.
inline DgnError DgnV7Core(DgnFileStorage& storage, DGNElemCore& element, const char* method,
                          DgnWhere where = DgnWhere::Current()) {
  return DgnLogged(storage.GetLogger(), method, element.DGNElemCore::Parse(storage), nullptr, where);
}
