// The storage of DGN V8 design files: compound documents whose DGN streams each hold one
// zlib stream (bare or behind a 16- or 20-byte header). Streams are inflated into blocks,
// keyed by their paths in byte order; models are made from the model headers and read
// lazily, each subtree of the document once.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "base/file/laola/TLaolaFile.h"
#include "dgn/DGNModel.h"
#include "dgn/DgnFileStorage.h"

// One inflated stream. Its bytes are freed once its model has been read (`released`).
class DgnV8Block {
 public:
  DgnV8Block(TString path, std::vector<std::uint8_t> data, std::uint32_t tag)
      : path(std::move(path)), data(std::move(data)), size(this->data.size()), tag(tag) {}
  virtual ~DgnV8Block() = default;

  void Release() {
    std::vector<std::uint8_t>().swap(data);
    released = true;
  }

  TString path;
  std::vector<std::uint8_t> data;
  std::uint64_t size;
  std::uint32_t tag;
  bool released = false;
};

// zlib inflation of one stream: the inflated bytes; 8 past 4 GiB, 11 past `limit`, for
// invalid data, or for 8 and more bytes after the stream (the bytes are kept then).
// `zlibStatus`, when given, receives zlib's last answer (Z_OK when zlib was not asked).
inline constexpr std::uint64_t kDgnNoInflateLimit = ~std::uint64_t{0};
DgnError DgnInflate(const std::uint8_t* data, std::uint64_t size, std::vector<std::uint8_t>& out,
                    std::uint64_t limit = kDgnNoInflateLimit, int* zlibStatus = nullptr);

class DgnLaolaStorage final : public DgnFileStorage, private TLaolaFile {
 public:
  static constexpr std::uint32_t kVersion = kDgnV8;
  static constexpr double kUnitScale = 0.0001;
  static constexpr std::int64_t kMaxModelId = 0xFFFFFF;

  DgnLaolaStorage();
  ~DgnLaolaStorage() override;

  DgnError FindEntry(const TString& path, DgnFileEntry*& entry) override;
  std::shared_ptr<DgnArchive>& GetArchive() override { return currentArchive_; }
  DgnError OpenEntryStream(DgnFileEntry* entry, std::uint64_t size, std::unique_ptr<TFile>& out) override;
  const DgnElementList& GetGlobalElements() override;
  std::uint32_t GetVersion() const override { return kVersion; }
  TLogger* GetLogger() const override { return TLaolaFile::GetLogger(); }
  DgnError Open(const TString& path) override;
  DgnError ParseVersion(std::uint32_t& version) override;
  DgnError ReadAll() override;
  DgnError ReadActiveModel(std::shared_ptr<DGNModel>& model) override;
  DgnError ReadDefaultModel(std::shared_ptr<DGNModel>& model) override;
  DgnError ReadModel(const TString& name, std::shared_ptr<DGNModel>& model) override;
  DgnError SetLogger(TLogger* logger, bool owned) override;
  DgnError ParseXmlBuffer(const char* text, std::int64_t length, pugi::xml_document& document) override;
  DgnError UncompressData(const std::uint8_t* data, std::uint64_t size, const TString& path,
                          std::uint32_t tag) override;

  static bool IsControlStreamName(const TString& path);

  DgnError GetModel(std::int64_t key, std::shared_ptr<DGNModel>& model);
  DgnError GetModelKey(const TString& name, std::int64_t& key);
  DgnError GetActiveModelKey(std::int64_t& key);
  DgnError GetDefaultModelKey(std::int64_t& key);
  DgnError ReadModel(std::int64_t key, std::shared_ptr<DGNModel>& model);
  DgnError ReadModelElements(const std::shared_ptr<DGNModel>& model);

  const std::map<std::int64_t, std::shared_ptr<DGNModel>>& Models() const { return models_; }

  // Reads the element records of one block into `list`. A damaged record is logged and
  // counted, and costs only what cannot be framed; the answer fails only when the block
  // cannot be opened.
  DgnError ReadBlock(DgnV8Block& block, DgnElementList& list);
  // Records of the file's blocks that could not be read, so far.
  std::uint64_t DamagedRecordCount() const { return damagedRecords_; }
  DgnError ReadBlockAssociation(DgnV8Block& block, DgnElementList& list);
  DgnError ReadGlobalProperty(const TString& blockPath, std::uint64_t elementId, std::uint32_t index,
                              DgnElementPtr& property);

 private:
  DgnError CreateEntryList();
  DgnError ReadEntry(const TString& name);
  DgnError ProcessEntry(TLaolaDirectoryEntry* entry, const TString& parentPath, bool noSiblings);
  DgnError MakeBlock(TLaolaDirectoryEntry& entry, const TString& path);
  DgnError ReadModelHeaders();
  DgnError ReadMdEntry();
  DgnError ReadHEntry();
  DgnError ReadNmEntry();
  DgnError ReadNmAEntry();
  DgnError ParseHEntry(DgnV8Block& block, DGNHeader& header);
  DgnError ParseMhEntry(DgnV8Block& block, DGNModelHeader& header);
  // A file or model header read over its block, whatever it finds; the archive closed after.
  template <class Header>
  DgnError ParseHeaderBlock(DgnV8Block& block, Header& header);
  DgnError ParseNmEntry();
  DgnError ParseNmAEntry();
  // Installs the archive over a block; 7 when there is none.
  DgnError OpenBlock(DgnV8Block& block);
  void IndexBlock(DgnV8Block& block);

  std::map<TString, std::unique_ptr<DgnFileEntry>> entries_;
  std::shared_ptr<DgnArchive> currentArchive_;
  bool modelHeadersRead_ = false;
  bool headerRead_ = false;
  bool modelStorageRead_ = false;
  bool nonModelElementsRead_ = false;
  bool nonModelAssociationsRead_ = false;
  std::map<TString, std::unique_ptr<DgnV8Block>> blocks_;
  std::map<std::int64_t, std::vector<DgnV8Block*>> blocksByModel_;  // in path order
  std::map<std::int64_t, std::shared_ptr<DGNModel>> models_;
  std::map<TString, std::int64_t> modelsByName_;  // the lowest id of a name
  DgnElementList nonModelElements_;
  std::shared_ptr<DGNHeader> header_;
  std::uint64_t damagedRecords_ = 0;
};
