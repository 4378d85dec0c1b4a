// One opened design file: picks the storage (V7 first, V8 when V7 refuses the file), owns it,
// and forwards the model and global-element requests. Also the version texts and the
// conversions between a V8 model id and its key "#" + six hexadecimal digits.
#pragma once

#include <cstdint>
#include <memory>

#include "base/TString.h"
#include "dgn/DGNModel.h"
#include "dgn/DgnError.h"
#include "dgn/DgnFileStorage.h"

class TLogger;

class TDgnFile {
 public:
  TDgnFile() = default;
  virtual ~TDgnFile();

  static DgnError Open(const TString& path, std::shared_ptr<TDgnFile>& file, TLogger* logger);
  // Opens with one storage kind (DgnArchiveStorage or DgnLaolaStorage).
  template <class Storage>
  DgnError OpenDgn(const TString& path, std::uint32_t& version, TLogger* logger);

  DgnError ReadFileVersion(std::uint32_t& version);
  DgnError UpdateVersion();
  static const char* GetVersionName(std::uint32_t version);
  DgnError ReadDGNActiveModel(std::shared_ptr<DGNModel>& model);
  DgnError ReadDGNDefaultModel(std::shared_ptr<DGNModel>& model);
  DgnError ReadDGNModel(const TString& name, std::shared_ptr<DGNModel>& model);
  const DgnElementList& GetGlobalElements();
  static DgnError FormatModelKey(std::uint64_t id, TString& key);
  static DgnError ParseModelKey(const TString& path, std::uint64_t& id);

  DgnFileStorage* Storage() const { return storage_.get(); }
  std::uint32_t Version() const { return version_; }

 private:
  DgnError OpenWith(std::unique_ptr<DgnFileStorage> storage, const TString& path, std::uint32_t& version,
                    TLogger* logger);

  std::unique_ptr<DgnFileStorage> storage_;
  std::uint32_t version_ = 0;
};

template <class Storage>
DgnError TDgnFile::OpenDgn(const TString& path, std::uint32_t& version, TLogger* logger) {
  return OpenWith(std::make_unique<Storage>(), path, version, logger);
}
