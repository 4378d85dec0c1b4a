// Sequential reads of one V8 record, each failure logged with the method's name and the
// caller's line, so that a Parse reads like the record layout:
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

// The one reader of bytes in the parser: sequential values of an archive, each failure logged
// with the method's name and the caller's line. Every stored count or size is checked here
// (`Holds`, `Room`) before it sizes memory, so no caller reaches the archive itself.
class DgnByteReader {
 protected:
  using Where = DgnWhere;

 public:
  DgnByteReader(DgnArchive* archive, TLogger* logger, const char* method)
      : method(method), logger_(logger), archive_(archive) {}

  DgnError U8(std::uint8_t& value, Where where = Where::Current()) {
    return Check(archive_->ReadU8(&value), where);
  }
  DgnError U16(std::uint16_t& value, Where where = Where::Current()) {
    return Check(archive_->ReadU16(&value), where);
  }
  DgnError U32(std::uint32_t& value, Where where = Where::Current()) {
    return Check(archive_->ReadU32(&value), where);
  }
  DgnError I32(std::int32_t& value, Where where = Where::Current()) {
    std::uint32_t raw = 0;
    DGN_TRY(U32(raw, where));
    value = static_cast<std::int32_t>(raw);
    return kSuccess;
  }
  DgnError U64(std::uint64_t& value, Where where = Where::Current()) {
    return Check(archive_->ReadU64(&value), where);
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
  // Forward over `bytes`; past the end it stops there and answers 2.
  DgnError Skip(std::uint64_t bytes, Where where = Where::Current()) {
    if (bytes > archive_->Remaining()) {
      (void)archive_->Seek(static_cast<std::int64_t>(archive_->Remaining()), kSeekCurrent);
      return Check(kEndOfArchive, where);
    }
    return Check(archive_->Skip(static_cast<std::int64_t>(bytes)), where);
  }
  // Relative and absolute moves, as the stream allows them (3 when it refuses).
  DgnError Move(std::int64_t distance, Where where = Where::Current()) {
    return Check(archive_->Skip(distance), where);
  }
  DgnError Seek(std::int64_t position, Where where = Where::Current()) {
    return Check(archive_->Seek(position, kSeekBegin), where);
  }
  // A move whose failure the next read reports (to a record's end, or back over a peek).
  void MoveQuietly(std::int64_t distance) { (void)archive_->Skip(distance); }

  DgnError U32s(std::uint32_t* values, std::uint64_t count, Where where = Where::Current()) {
    return Check(archive_->ReadU32Array(count, values), where);
  }
  DgnError Doubles(double* values, std::uint64_t count, Where where = Where::Current()) {
    return Check(archive_->ReadDoubleArray(count, values), where);
  }
  DgnError Bytes(void* buffer, std::uint64_t count, Where where = Where::Current()) {
    return Check(archive_->ReadBytes(count, buffer), where);
  }
  // Short reads that answer 11 ("TInvalidValue") in place of the archive's code.
  DgnError DoublesOr11(double* values, std::uint64_t count, Where where = Where::Current()) {
    return Or11(archive_->ReadDoubleArray(count, values), where);
  }
  DgnError BytesOr11(void* buffer, std::uint64_t count, Where where = Where::Current()) {
    return Or11(archive_->ReadBytes(count, buffer), where);
  }
  // The three text forms of records (DgnArchive): 8-bit, string linkage, UTF-16LE.
  DgnError String(TString& out, std::uint32_t length, Where where = Where::Current()) {
    return Check(archive_->ReadString(logger_, out, length), where);
  }
  DgnError StringAttribute(TString& out, std::uint32_t length, Where where = Where::Current()) {
    return Check(archive_->ReadStringAttribute(logger_, out, length), where);
  }
  DgnError Utf16String(TString& out, std::uint16_t units, Where where = Where::Current()) {
    return Check(archive_->ReadUtf16String(logger_, out, units), where);
  }
  // Forward so that (position - base) becomes a multiple of `alignment`; `padding` the bytes passed.
  DgnError Align(std::uint64_t base, std::int32_t alignment, std::uint64_t& padding,
                 Where where = Where::Current()) {
    return Check(archive_->DoAlignment(logger_, base, alignment, padding), where);
  }

  // Whether `bytes` more are in the stream.
  bool Holds(std::uint64_t bytes) const { return bytes <= archive_->Remaining(); }
  // Room for `bytes` more values before they are sized: `code` (with `text`) when they pass
  // `limit`, the size the record or property gives them, and 2 (the end of the data) when
  // they pass the bytes the stream holds, so that no stored count claims memory beyond them.
  DgnError Room(std::uint64_t bytes, std::uint64_t limit, std::uint32_t code = kBadSize,
                const char* text = kTextBadSize, Where where = Where::Current()) const {
    if (bytes > limit) return Check(code, where, text);
    if (!Holds(bytes)) return Check(kEndOfArchive, where);
    return kSuccess;
  }
  std::uint64_t Position() const { return archive_->GetPosition(); }
  std::uint64_t Remaining() const { return archive_->Remaining(); }
  std::uint64_t Length() const { return static_cast<std::uint64_t>(archive_->Length()); }
  bool AtEnd() const { return archive_->AtEnd(); }

  DgnError Check(const DgnError& error, Where where = Where::Current(), const char* text = nullptr) const {
    if (!error.IsOk() && logger_) DgnLogLine(logger_, method, text ? text : error.GetMessage(), where);
    return error;
  }
  DgnError Fail(std::uint32_t code, const char* text = nullptr, Where where = Where::Current()) const {
    return Check(code, where, text);
  }
  TLogger* Logger() const { return logger_; }

  const char* method;

 protected:
  bool HasArchive() const { return archive_ != nullptr; }

 private:
  DgnError Or11(const DgnError& read, Where where) const {
    return read.IsOk() ? read : Check(kInvalidValue, where, kTextInvalidValue);
  }

  TLogger* logger_;
  DgnArchive* archive_;
};

// The byte reader over the storage's current archive, with the parts every V8 record shares.
class DgnReader : public DgnByteReader {
 public:
  DgnReader(DgnFileStorage& storage, const char* method)
      : DgnByteReader(storage.GetArchive().get(), storage.GetLogger(), method), storage(storage) {}

  // The archive check (7 with the null-pointer line) and the start position.
  DgnError Open(Where where = Where::Current()) {
    if (!HasArchive()) return DgnNullError(Logger(), method, where);
    start = static_cast<std::int64_t>(Position());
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
  DgnError Point(DGNPoint& point, std::uint32_t dimension, Where where = Where::Current()) {
    return Check(point.Parse(storage, dimension), where);
  }
  // A point transformed by the file's scale and origin.
  DgnError Position(DGNPoint& point, std::uint32_t dimension, Where where = Where::Current()) {
    DGN_TRY(Point(point, dimension, where));
    storage.Info().TransformPoint(point);
    return kSuccess;
  }
  using DgnByteReader::Position;

  // Bytes of the record left after the position (the record being words x 2 from start).
  std::uint64_t RecordLeft(const DGNElemCore& element) const {
    const std::uint64_t end = static_cast<std::uint64_t>(start) + 2ull * element.elementHeader.words;
    return Position() < end ? end - Position() : 0;
  }
  // Room inside the record's stored size.
  DgnError Room(std::uint64_t bytes, const DGNElemCore& element, std::uint32_t code = kBadSize,
                const char* text = kTextBadSize, Where where = Where::Current()) const {
    return DgnByteReader::Room(bytes, RecordLeft(element), code, text, where);
  }
  using DgnByteReader::Room;
  double Scale() const { return storage.Info().scale; }

  DgnFileStorage& storage;
  std::int64_t start = 0;
};

// Error for a V7 parse: the core's failure, logged.
inline DgnError DgnV7Core(DgnFileStorage& storage, DGNElemCore& element, const char* method,
                          DgnWhere where = DgnWhere::Current()) {
  return DgnLogged(storage.GetLogger(), method, element.DGNElemCore::Parse(storage), nullptr, where);
}

// Error for a V7 record that is not read (matrices, meshes): its common part, and its length
// word, which still frames its children, taken first; then 4 (not implemented), logged.
inline DgnError DgnV7NotRead(DgnFileStorage& storage, DGNElemHeader* header, DGNElemCore& element,
                             const char* method, DgnWhere where = DgnWhere::Current()) {
  DGN_TRY(DgnV7Core(storage, element, method, where));
  if (header) header->totalLength = storage.GetUInt16(36);
  return DgnLogged(storage.GetLogger(), method, kNotImplemented, nullptr, where);
}

// A record the system recognises without reading it: the common part, and in V8 files the rest
// skipped with 14.
inline DgnError DgnSkippedRecord(DgnFileStorage& storage, DGNElemCore& element, const char* method,
                                 DgnWhere where = DgnWhere::Current()) {
  if (storage.GetVersion() != kDgnV8) return DgnV7Core(storage, element, method, where);
  DgnReader in(storage, method);
  return in.Begin(element, where);
}
