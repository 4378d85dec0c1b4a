/*
 * Opens a design file through one of two storage classes and passes model and global element
 * requests on to the storage that took it. Open tries the archive storage first and the Laola
 * storage second, each checked through OpenWith, and the later reads go to the storage_ set there.
 * Without a storage, model and version reads return kNullPointer. The model key functions stand
 * apart and convert between ids and text.
 */
#include "dgn/TDgnFile.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "DgnLog.h"
#include "dgn/DgnArchiveStorage.h"
#include "dgn/DgnLaolaStorage.h"

namespace {

constexpr std::size_t kKeyDigits = 6;
// GetGlobalElements returns a reference, so the empty result has to outlive the call.
const DgnElementList kNoElements;

}  // namespace

TDgnFile::~TDgnFile() = default;

// The error returned is that of the second attempt; file is non-null even when both fail, so
// callers must test the result.
DgnError TDgnFile::Open(const TString& path, std::shared_ptr<TDgnFile>& file, TLogger* logger) {
  file = std::make_shared<TDgnFile>();
  std::uint32_t version = 0;
  if (file->OpenDgn<DgnArchiveStorage>(path, version, logger).IsOk()) return kSuccess;
  return file->OpenDgn<DgnLaolaStorage>(path, version, logger);
}

DgnError TDgnFile::OpenWith(std::unique_ptr<DgnFileStorage> storage, const TString& path,
                            std::uint32_t& version, TLogger* logger) {
  version = 0;
  storage_ = std::move(storage);
  (void)storage_->SetLogger(logger, false);
  DGN_TRY(storage_->Open(path));
  DGN_TRY(ReadFileVersion(version));
  // Opening succeeds only if the version read from the file equals the one the storage reports.
  if (version != storage_->GetVersion()) return kDgnUnknownVersion;
  storage_->fileName = path;
  return kSuccess;
}

DgnError TDgnFile::ReadFileVersion(std::uint32_t& version) {
  version = 0;
  if (!storage_) return kNullPointer;
  DGN_TRY(storage_->GetFileVersion(version));
  // Zero counts as failure even when the storage's own call succeeded.
  return version == 0 ? DgnError(kDgnUnknownVersion) : DgnError(kSuccess);
}

DgnError TDgnFile::UpdateVersion() {
  version_ = 0;
  const DgnError result = ReadFileVersion(version_);
  if (!result.IsOk()) version_ = 0;
  return result;
}

const char* TDgnFile::GetVersionName(std::uint32_t version) {
  switch (version) {
    case 7:
      return "DGN V7";
    case 8:
      return "DGN V8";
    case 0:
      return "DGN unknown version";
    default:
      return "DGN bad version";
  }
}

DgnError TDgnFile::ReadDGNActiveModel(std::shared_ptr<DGNModel>& model) {
  if (!storage_) return kNullPointer;
  return DgnLogged(storage_->GetLogger(), "TDgnFile::ReadDGNActiveModel", storage_->ReadActiveModel(model));
}

DgnError TDgnFile::ReadDGNDefaultModel(std::shared_ptr<DGNModel>& model) {
  if (!storage_) return kNullPointer;
  return DgnLogged(storage_->GetLogger(), "TDgnFile::ReadDGNDefaultModel", storage_->ReadDefaultModel(model));
}

DgnError TDgnFile::ReadDGNModel(const TString& name, std::shared_ptr<DGNModel>& model) {
  if (!storage_) return kNullPointer;
  return DgnLogged(storage_->GetLogger(), "TDgnFile::ReadDGNModel", storage_->ReadModel(name, model));
}

const DgnElementList& TDgnFile::GetGlobalElements() {
  return storage_ ? storage_->GetGlobalElements() : kNoElements;
}

DgnError TDgnFile::FormatModelKey(std::uint64_t id, TString& key) {
  key.Empty();
  if (id > static_cast<std::uint64_t>(DgnLaolaStorage::kMaxModelId)) return kInvalidValue;
  char text[16];
  // Pads to six digits, so id 255 gives "#0000ff".
  std::snprintf(text, sizeof text, "#%.6x", static_cast<unsigned>(id));
  key = text;
  return kSuccess;
}

DgnError TDgnFile::ParseModelKey(const TString& path, std::uint64_t& id) {
  id = 0;
  const std::uint64_t hash = path.Find('#');
  // The not-found test must come first, as the subtraction needs a real position. Text after the
  // six digits is ignored: "a#0000ffz" gives 255.
  if (hash == TStr::kNotFound || path.Length() - hash - 1 < kKeyDigits) return kInvalidValue;
  // A key is exactly six lower-case hexadecimal digits, as FormatModelKey writes it.
  const std::string_view digits = path.View().substr(hash + 1, kKeyDigits);
  const auto isDigit = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
  if (!std::all_of(digits.begin(), digits.end(), isDigit)) return kInvalidValue;
  // Six hexadecimal digits reach at most 0xffffff, and all were checked above, so the conversion
  // result needs no test.
  unsigned value = 0;
  (void)std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
  id = value;
  return kSuccess;
}
