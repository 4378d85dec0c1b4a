#include "dgn/DgnLaolaStorage.h"

#include <zlib.h>

#include <array>
#include <climits>
#include <cstring>
#include <pugixml.hpp>
#include <string_view>

#include "DgnLog.h"
#include "DgnReader.h"
#include "base/file/TFileUtils.h"
#include "base/file/laola/CompoundCheck.h"
#include "dgn/DgnElements.h"
#include "dgn/DgnGlobalProperty.h"
#include "dgn/TDgnFile.h"

namespace {

constexpr std::uint16_t kZlibHeader = 0x5E78;  // the bytes 78 5E, the only zlib header accepted
constexpr std::uint32_t kEmptyTag1 = 0x0000FFFE;
constexpr std::uint32_t kEmptyTag2 = 0xFFFFFFFF;
constexpr std::uint32_t kLongHeaderTag = 0x00040001;
constexpr std::uint64_t kShortHeader = 16;
constexpr std::uint64_t kLongHeader = 20;
constexpr std::uint64_t kMinimumStream = 14;
constexpr std::uint64_t kTrailerTolerated = 7;
constexpr std::uint64_t kFirstCapacity = 0x10000;
// Element streams inflate to four to six times their size; a first buffer of eight times
// inflates most in one pass (the untouched rest of a large buffer is never made resident).
constexpr std::uint64_t kFirstRatio = 8;
constexpr std::uint64_t kZlibLimit = 0xFFFFFFFFull;  // zlib lengths may be 32-bit

// Block paths and what they hold.
constexpr const char* kFileHeader = "Dgn~H";
constexpr const char* kModelHeader = "Dgn~Mh";
constexpr std::array<const char*, 2> kModelElements = {"Dgn^C/", "Dgn^G/"};
constexpr std::array<const char*, 2> kModelAssociations = {"Dgn^CA/", "Dgn^GA/"};
constexpr const char* kNonModelElements = "Dgn^Nm/";
constexpr const char* kNonModelAssociations = "Dgn^NmA/";
constexpr std::array<const char*, 3> kNeverRead = {"Dgn^Ix/", "Dgn~Mf", "Dgn~Mix"};
constexpr std::array<const char*, 11> kControlStreams = {"Dgn~H",   "Dgn~Mh",  "Dgn^C/",  "Dgn^G/",
                                                         "Dgn^CA/", "Dgn^GA/", "Dgn^Nm/", "Dgn^NmA/",
                                                         "Dgn^Ix/", "Dgn~Mf",  "Dgn~Mix"};

bool Contains(const TString& path, const char* text) {
  return path.View().find(text) != std::string_view::npos;
}

template <std::size_t N>
bool ContainsAny(const TString& path, const std::array<const char*, N>& texts) {
  for (const char* text : texts) {
    if (Contains(path, text)) return true;
  }
  return false;
}

std::uint32_t Le32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

#define LOG_TRY(method, expr) DGN_TRY(DgnLogged(GetLogger(), method, (expr)))

}  // namespace

DgnError DgnInflate(const std::uint8_t* data, std::uint64_t size, std::vector<std::uint8_t>& out,
                    std::uint64_t limit, int* zlibStatus) {
  out.clear();
  if (zlibStatus) *zlibStatus = Z_OK;
  if (size == 0) return kSuccess;
  if (size > kZlibLimit) return kAllocationError;
  const bool limited = limit != kDgnNoInflateLimit;
  const std::uint64_t ceiling = limited ? std::min(limit + 1, kZlibLimit) : kZlibLimit;
  // Start from a multiple of the input: most streams then inflate in one pass.
  std::uint64_t capacity = std::min(ceiling, std::max(kFirstCapacity, size * kFirstRatio));
  for (;;) {
    std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[capacity]);
    if (!buffer) return kAllocationError;
    uLongf produced = static_cast<uLongf>(capacity);
    uLong consumed = static_cast<uLong>(size);
    const int status = uncompress2(buffer.get(), &produced, data, &consumed);
    if (zlibStatus) *zlibStatus = status;
    if (status == Z_OK) {
      if (limited && produced > limit) return kInvalidValue;
      out.assign(buffer.get(), buffer.get() + produced);
      return size - consumed <= kTrailerTolerated ? DgnError(kSuccess) : DgnError(kInvalidValue);
    }
    if (status != Z_BUF_ERROR) return status == Z_MEM_ERROR ? kAllocationError : kInvalidValue;
    if (capacity >= ceiling) return limited ? kInvalidValue : kAllocationError;
    capacity = std::min(ceiling, capacity * 2);
  }
}

DgnLaolaStorage::DgnLaolaStorage() {
  Info().scale = kUnitScale;
}
DgnLaolaStorage::~DgnLaolaStorage() = default;

bool DgnLaolaStorage::IsControlStreamName(const TString& path) {
  return ContainsAny(path, kControlStreams);
}

DgnError DgnLaolaStorage::SetLogger(TLogger* logger, bool owned) {
  return TLaolaFile::SetLogger(logger, owned);
}

DgnError DgnLaolaStorage::Open(const TString& path) {
  std::FILE* file = VEXO::TFileUtils::OpenFile(path, TString("rb"), true);
  if (!file) return kCantOpenFile;
  cfb_context* check = cfb_open(file);
  if (!check) {
    VEXO::TFileUtils::CloseFile(file);
    return kInvalidLaolaHeader;
  }
  cfb_close(check);
  VEXO::TFileUtils::CloseFile(file);
  DGN_TRY(OpenPath(path));
  LOG_TRY("DgnLaolaStorage::Open", CreateEntryList());
  return kSuccess;
}

DgnError DgnLaolaStorage::CreateEntryList() {
  constexpr const char* kMethod = "DgnLaolaStorage::CreateEntryList";
  TLaolaDirectoryEntry* root = nullptr;
  LOG_TRY(kMethod, GetRootEntry(&root));
  if (!root) return DgnNullError(GetLogger(), kMethod);
  struct Visit {
    TLaolaDirectoryEntry* entry;
    TString parent;
  };
  std::set<const TLaolaDirectoryEntry*> visited{root};
  // Child first, then the right and the left sibling: the order of a recursive walk.
  std::vector<Visit> pending;
  auto push = [&](std::uint32_t dirId, TLaolaDirectoryEntry* entry, const TString& parent) {
    if (dirId != TLaolaDirectoryEntry::kNoDirId && !visited.count(entry)) pending.push_back({entry, parent});
  };
  push(root->childDirId, root->child.get(), TString());
  while (!pending.empty()) {
    Visit visit = std::move(pending.back());
    pending.pop_back();
    if (!visit.entry) return DgnLogged(GetLogger(), kMethod, kInvalidValue);  // a link without its entry
    if (!visited.insert(visit.entry).second) continue;
    TLaolaDirectoryEntry& entry = *visit.entry;
    TString path = visit.parent;
    if (entry.type == TLaolaDirectoryEntry::kStorage || entry.type == TLaolaDirectoryEntry::kStream) {
      path += entry.name;
      if (entry.type == TLaolaDirectoryEntry::kStorage) path += '/';
      if (entry.type == TLaolaDirectoryEntry::kStream) {
        if (GetLogger()) {
          TString line;
          (void)line.Format("Entry : %s\n", path.CStr());
          DgnLogText(GetLogger(), 2, line.CStr());
        }
      }
      entries_[path] = DgnStructuredEntry::Create(path, &entry);
    }
    push(entry.leftDirId, entry.left.get(), visit.parent);
    push(entry.rightDirId, entry.right.get(), visit.parent);
    push(entry.childDirId, entry.child.get(), path);
  }
  return kSuccess;
}

DgnError DgnLaolaStorage::FindEntry(const TString& path, DgnFileEntry*& entry) {
  const auto found = entries_.find(path);
  if (found == entries_.end()) return kLaolaNoDirectory;
  entry = found->second.get();
  return kSuccess;
}

DgnError DgnLaolaStorage::OpenEntryStream(DgnFileEntry* entry, std::uint64_t size,
                                          std::unique_ptr<TFile>& out) {
  auto* structured = dynamic_cast<DgnStructuredEntry*>(entry);
  if (!structured) return kInvalidValue;
  return GetEntryStream(structured->directoryEntry, size, out);
}

DgnError DgnLaolaStorage::ReadEntry(const TString& name) {
  DgnFileEntry* entry = nullptr;
  if (DgnError found = FindEntry(name, entry); !found.IsOk()) {
    return found.GetCode() == kLaolaNoDirectory ? DgnError(kSuccess) : found;
  }
  auto* structured = dynamic_cast<DgnStructuredEntry*>(entry);
  if (!structured || !structured->directoryEntry) return kNullPointer;
  LOG_TRY("DgnLaolaStorage::ReadEntry", ProcessEntry(structured->directoryEntry, TString(), true));
  return kSuccess;
}

DgnError DgnLaolaStorage::ProcessEntry(TLaolaDirectoryEntry* start, const TString& parentPath,
                                       bool noSiblings) {
  constexpr const char* kMethod = "DgnLaolaStorage::ProcessEntry";
  struct Visit {
    TLaolaDirectoryEntry* entry;
    TString parent;
    bool siblings;
  };
  std::vector<Visit> pending{{start, parentPath, !noSiblings}};
  while (!pending.empty()) {
    Visit visit = std::move(pending.back());
    pending.pop_back();
    if (!visit.entry) return DgnNullError(GetLogger(), kMethod);
    TLaolaDirectoryEntry& entry = *visit.entry;
    TString path = visit.parent;
    path += entry.name;
    path += '/';
    if (entry.streamSize >= static_cast<std::int32_t>(kMinimumStream) && IsControlStreamName(path)) {
      LOG_TRY(kMethod, MakeBlock(entry, path));
    }
    if (visit.siblings) {
      if (entry.leftDirId != TLaolaDirectoryEntry::kNoDirId)
        pending.push_back({entry.left.get(), visit.parent, true});
      if (entry.rightDirId != TLaolaDirectoryEntry::kNoDirId) {
        pending.push_back({entry.right.get(), visit.parent, true});
      }
    }
    if (entry.childDirId != TLaolaDirectoryEntry::kNoDirId)
      pending.push_back({entry.child.get(), path, true});
  }
  return kSuccess;
}

DgnError DgnLaolaStorage::MakeBlock(TLaolaDirectoryEntry& entry, const TString& path) {
  constexpr const char* kMethod = "DgnLaolaStorage::ProcessEntry";
  std::unique_ptr<TByteBuffer> stream;
  LOG_TRY(kMethod, GetEntryStream(&entry, static_cast<std::uint64_t>(entry.streamSize), stream));
  if (!stream) return DgnNullError(GetLogger(), kMethod);
  const std::uint8_t* bytes = stream->Data();
  const std::uint64_t length = stream->Size();
  std::uint64_t offset = 0;
  std::uint32_t tag = 0;
  auto zlibAt = [&](std::uint64_t at) {
    return at + 2 <= length && (bytes[at] | (bytes[at + 1] << 8)) == kZlibHeader;
  };
  if (!zlibAt(0)) {
    if (length < 4) return kSuccess;
    tag = Le32(bytes);
    if (tag == kEmptyTag1 || tag == kEmptyTag2) return kSuccess;
    offset = tag == kLongHeaderTag ? kLongHeader : kShortHeader;
    if (tag == kLongHeaderTag) tag = 0;
    if (!zlibAt(offset)) {
      if (offset + 2 <= length && GetLogger()) {
        TString line;
        (void)line.Format("Warning in DgnLaolaStorage::UncompressData at line %d: unexpected value\n",
                          __LINE__);
        DgnLogText(GetLogger(), 1, line.CStr());
      }
      return kSuccess;
    }
  }
  LOG_TRY(kMethod, UncompressData(bytes + offset, length - offset, path, tag));
  return kSuccess;
}

DgnError DgnLaolaStorage::UncompressData(const std::uint8_t* data, std::uint64_t size, const TString& path,
                                         std::uint32_t tag) {
  if (size == 0) return kSuccess;
  std::vector<std::uint8_t> inflated;
  int zlibStatus = Z_OK;
  const DgnError status = DgnInflate(data, size, inflated, kDgnNoInflateLimit, &zlibStatus);
  if (!status.IsOk() && inflated.empty()) {
    if (GetLogger()) {
      const char* text =
          status.GetCode() == kAllocationError
              ? "Error in DgnLaolaStorage::UncompressData at line %d: allocation fails\n"
          : zlibStatus == Z_DATA_ERROR
              ? "Error in DgnLaolaStorage::UncompressData at line %d: uncompression fails due to input data "
                "invalid or incomplete\n"
              : "Error in DgnLaolaStorage::UncompressData at line %d: uncompression returns unexpected "
                "value\n";
      TString line;
      (void)line.Format(text, __LINE__);
      DgnLogText(GetLogger(), 0, line.CStr());
    }
    return status;
  }
  auto [where, made] = blocks_.try_emplace(path, nullptr);
  if (made) {
    where->second = std::make_unique<DgnV8Block>(path, std::move(inflated), tag);
    // Streams that are never read keep nothing.
    if (ContainsAny(path, kNeverRead)) where->second->Release();
  }
  if (!status.IsOk() && GetLogger()) {
    TString line;
    (void)line.Format(
        "Error in DgnLaolaStorage::UncompressData at line %d: additional data found after compressed block "
        "\n",
        __LINE__);
    DgnLogText(GetLogger(), 0, line.CStr());
  }
  return status;
}

DgnError DgnLaolaStorage::ParseXmlBuffer(const char* text, std::int64_t length,
                                         pugi::xml_document& document) {
  const pugi::xml_parse_result parsed =
      document.load_buffer(text, static_cast<std::size_t>(length), pugi::parse_default, pugi::encoding_auto);
  switch (parsed.status) {
    case pugi::status_ok:
      return kSuccess;
    case pugi::status_out_of_memory:
      return kAllocationError;
    case pugi::status_internal_error:
      return kNotImplemented;
    case pugi::status_unrecognized_tag:
      return kInvalidValue;
    case pugi::status_no_document_element:
      return kCantReadData;
    default:
      return kDgnStopRequested;
  }
}

DgnError DgnLaolaStorage::ParseVersion(std::uint32_t& out) {
  out = 0;
  std::vector<TLaolaDirectoryEntry*> found;
  if (!FindDirectoryEntries(TString("Dgn-Md"), found).IsOk()) return kDgnUnknownVersion;
  for (const TLaolaDirectoryEntry* entry : found) {
    if (entry->name.StartsWith(TString("Dgn-Md"))) {
      out = kVersion;
      return kSuccess;
    }
  }
  return kDgnUnknownVersion;
}

DgnError DgnLaolaStorage::OpenBlock(DgnV8Block& block) {
  auto file = TMemFile::Create(block.size, block.data.data(), false);
  if (!file) return DgnNullError(GetLogger(), "DgnLaolaStorage::OpenBlock");
  currentArchive_ = std::make_shared<DgnArchive>(std::move(file));
  return kSuccess;
}

// ---- Once-readers ------------------------------------------------------------------------

DgnError DgnLaolaStorage::ReadMdEntry() {
  if (modelStorageRead_) return kSuccess;
  modelStorageRead_ = true;
  LOG_TRY("DgnLaolaStorage::ReadMdEntry", ReadEntry(TString("Dgn-Md/")));
  return kSuccess;
}

void DgnLaolaStorage::IndexBlock(DgnV8Block& block) {
  std::uint64_t id = 0;
  if (TDgnFile::ParseModelKey(block.path, id).IsOk())
    blocksByModel_[static_cast<std::int64_t>(id)].push_back(&block);
}

DgnError DgnLaolaStorage::ReadModelHeaders() {
  constexpr const char* kMethod = "DgnLaolaStorage::ReadModelHeaders";
  if (modelHeadersRead_) return kSuccess;
  modelHeadersRead_ = true;
  LOG_TRY(kMethod, ReadMdEntry());
  DgnError result = kSuccess;
  for (auto& [path, block] : blocks_) {
    if (!block) continue;
    IndexBlock(*block);
    if (!Contains(path, kModelHeader) || !result.IsOk()) continue;
    // A header whose path holds no model key names no model; it costs only itself.
    std::uint64_t id = 0;
    if (!DgnLogged(GetLogger(), kMethod, TDgnFile::ParseModelKey(path, id)).IsOk()) continue;
    auto header = std::make_shared<DGNModelHeader>();
    if (result = ParseMhEntry(*block, *header); !result.IsOk()) continue;
    block->Release();
    auto model = std::make_shared<DGNModel>(header);
    model->masterUnitMM = header->masterUnitRatio * 1000.0;
    model->id = static_cast<std::int64_t>(id);
    models_.try_emplace(model->id, model);
  }
  for (const auto& [id, model] : models_)
    modelsByName_.try_emplace(model->modelHeader->GetName(), id);
  return result;
}

DgnError DgnLaolaStorage::ReadHEntry() {
  constexpr const char* kMethod = "DgnLaolaStorage::ReadHEntry";
  if (headerRead_) return kSuccess;
  headerRead_ = true;
  LOG_TRY(kMethod, ReadEntry(TString(kFileHeader)));
  for (auto& [path, block] : blocks_) {
    if (!block || !Contains(path, kFileHeader)) continue;
    header_ = std::make_shared<DGNHeader>();
    LOG_TRY(kMethod, ParseHEntry(*block, *header_));
    block->Release();
    break;
  }
  return kSuccess;
}

DgnError DgnLaolaStorage::ReadNmEntry() {
  if (nonModelElementsRead_) return kSuccess;
  nonModelElementsRead_ = true;
  (void)ReadEntry(TString(kNonModelElements));
  LOG_TRY("DgnLaolaStorage::ReadNmEntry", ParseNmEntry());
  return kSuccess;
}

DgnError DgnLaolaStorage::ReadNmAEntry() {
  if (nonModelAssociationsRead_) return kSuccess;
  nonModelAssociationsRead_ = true;
  (void)ReadEntry(TString(kNonModelAssociations));
  LOG_TRY("DgnLaolaStorage::ReadNmAEntry", ParseNmAEntry());
  return kSuccess;
}

template <class Header>
DgnError DgnLaolaStorage::ParseHeaderBlock(DgnV8Block& block, Header& header) {
  DGN_TRY(OpenBlock(block));
  (void)header.Parse(*this, block.size);
  currentArchive_.reset();
  return kSuccess;
}

DgnError DgnLaolaStorage::ParseHEntry(DgnV8Block& block, DGNHeader& header) {
  return ParseHeaderBlock(block, header);
}

DgnError DgnLaolaStorage::ParseMhEntry(DgnV8Block& block, DGNModelHeader& header) {
  return ParseHeaderBlock(block, header);
}

DgnError DgnLaolaStorage::ParseNmEntry() {
  for (auto& [path, block] : blocks_) {
    if (!block || !Contains(path, kNonModelElements)) continue;
    LOG_TRY("DgnLaolaStorage::ParseNmEntry", ReadBlock(*block, nonModelElements_));
    block->Release();
  }
  return kSuccess;
}

DgnError DgnLaolaStorage::ParseNmAEntry() {
  DgnError result = kSuccess;
  for (auto& [path, block] : blocks_) {
    if (!block || !Contains(path, kNonModelAssociations)) continue;
    if (DgnError read = ReadBlockAssociation(*block, nonModelElements_); !read.IsOk()) {
      result = DgnLogged(GetLogger(), "DgnLaolaStorage::ParseNmAEntry", read);
    }
    block->Release();
  }
  return result;
}

// ---- Models --------------------------------------------------------------------------------

DgnError DgnLaolaStorage::GetModel(std::int64_t key, std::shared_ptr<DGNModel>& model) {
  model.reset();
  LOG_TRY("DgnLaolaStorage::GetModel", ReadModelHeaders());
  if (key < 0 || key > kMaxModelId) return kInvalidValue;
  if (const auto found = models_.find(key); found != models_.end()) model = found->second;
  return kSuccess;
}

DgnError DgnLaolaStorage::GetModelKey(const TString& name, std::int64_t& key) {
  key = -1;
  LOG_TRY("DgnLaolaStorage::GetModelKey", ReadModelHeaders());
  if (const auto found = modelsByName_.find(name); found != modelsByName_.end()) key = found->second;
  return kSuccess;
}

DgnError DgnLaolaStorage::GetActiveModelKey(std::int64_t& key) {
  key = -1;
  (void)ReadModelHeaders();
  if (models_.empty()) return kSuccess;
  if (models_.size() == 1) {
    key = models_.begin()->first;
    return kSuccess;
  }
  LOG_TRY("DgnLaolaStorage::GetActiveModelKey", ReadNmEntry());
  for (const auto& element : nonModelElements_) {
    if (const auto* tcb = DgnCast<DGNElemTCB>(element.get())) {
      key = tcb->activeModel;
      break;
    }
  }
  return kSuccess;
}

DgnError DgnLaolaStorage::GetDefaultModelKey(std::int64_t& key) {
  constexpr const char* kMethod = "DgnLaolaStorage::GetDefaultModelKey";
  key = -1;
  LOG_TRY(kMethod, ReadHEntry());
  if (!header_) return DgnNullError(GetLogger(), kMethod);
  key = header_->defaultModel;
  return kSuccess;
}

DgnError DgnLaolaStorage::ReadModel(std::int64_t key, std::shared_ptr<DGNModel>& model) {
  constexpr const char* kMethod = "DgnLaolaStorage::ReadModel";
  LOG_TRY(kMethod, GetModel(key, model));
  if (!model) return DgnNullError(GetLogger(), kMethod);
  model->id = key;
  LOG_TRY(kMethod, ReadModelElements(model));
  return kSuccess;
}

DgnError DgnLaolaStorage::ReadModel(const TString& name, std::shared_ptr<DGNModel>& model) {
  constexpr const char* kMethod = "DgnLaolaStorage::ReadModel";
  std::int64_t key = -1;
  LOG_TRY(kMethod, GetModelKey(name, key));
  LOG_TRY(kMethod, ReadModel(key, model));
  std::int64_t active = -1;
  LOG_TRY(kMethod, GetActiveModelKey(active));
  if (key == active && static_cast<std::uint64_t>(active) <= kMaxModelId) model->active = true;
  std::int64_t fallback = -1;
  LOG_TRY(kMethod, GetDefaultModelKey(fallback));
  if (key == fallback && static_cast<std::uint64_t>(fallback) <= kMaxModelId) model->isDefault = true;
  return kSuccess;
}

DgnError DgnLaolaStorage::ReadActiveModel(std::shared_ptr<DGNModel>& model) {
  constexpr const char* kMethod = "DgnLaolaStorage::ReadActiveModel";
  std::int64_t key = -1;
  LOG_TRY(kMethod, GetActiveModelKey(key));
  if (!ReadModel(key, model).IsOk() || !model) return ReadDefaultModel(model);
  model->active = true;
  std::int64_t fallback = -1;
  LOG_TRY(kMethod, GetDefaultModelKey(fallback));
  if (key == fallback && fallback <= kMaxModelId) model->isDefault = true;
  return kSuccess;
}

DgnError DgnLaolaStorage::ReadDefaultModel(std::shared_ptr<DGNModel>& model) {
  std::int64_t key = -1;
  LOG_TRY("DgnLaolaStorage::ReadDefaultModel", GetDefaultModelKey(key));
  const DgnError result = ReadModel(key, model);
  if (result.IsOk() && model) model->isDefault = true;
  return result;
}

DgnError DgnLaolaStorage::ReadModelElements(const std::shared_ptr<DGNModel>& model) {
  constexpr const char* kMethod = "DgnLaolaStorage::ReadModelElements";
  if (!model) return DgnNullError(GetLogger(), kMethod);
  if (model->read || !model->elements.empty()) return kSuccess;
  if (static_cast<std::uint64_t>(model->id) > kMaxModelId) return kInvalidValue;
  model->read = true;
  DgnError result = kSuccess;
  DgnElementList list;
  const std::uint64_t damagedBefore = damagedRecords_;
  if (const auto found = blocksByModel_.find(model->id); found != blocksByModel_.end()) {
    for (DgnV8Block* block : found->second) {
      DgnError read = kSuccess;
      if (ContainsAny(block->path, kModelElements)) {
        read = ReadBlock(*block, list);
      } else if (ContainsAny(block->path, kModelAssociations)) {
        read = ReadBlockAssociation(*block, list);
      } else {
        continue;
      }
      block->Release();
      if (!read.IsOk()) result = DgnLogged(GetLogger(), kMethod, read);
    }
  }
  model->elements = std::move(list);
  model->damagedRecords = damagedRecords_ - damagedBefore;
  return result;
}

DgnError DgnLaolaStorage::ReadAll() {
  (void)ReadModelHeaders();
  (void)ReadNmEntry();
  (void)ReadHEntry();
  for (auto& [id, model] : models_)
    (void)ReadModelElements(model);
  (void)ReadNmAEntry();
  return kSuccess;
}

const DgnElementList& DgnLaolaStorage::GetGlobalElements() {
  (void)ReadNmEntry();
  (void)ReadNmAEntry();
  return nonModelElements_;
}

// ---- Block readers ---------------------------------------------------------------------------

DgnError DgnLaolaStorage::ReadBlock(DgnV8Block& block, DgnElementList& list) {
  constexpr const char* kMethod = "DgnLaolaStorage::ReadBlock";
  if (block.released || block.size == 0) return kSuccess;  // an empty block holds no records
  DGN_TRY(OpenBlock(block));
  // A record that fails costs itself (and a header its children) when it can be framed, and
  // the rest of its block when it cannot; either way it is counted and the block reads on.
  auto damaged = [&](const DgnError& failure) {
    (void)DgnLogged(GetLogger(), kMethod, failure);
    ++damagedRecords_;
  };
  for (;;) {
    DgnElementPtr element;
    const DgnError read = ReadElement(element);
    if (read.IsOk() && element) {
      DgnError children = kSuccess;
      if (auto* header = DgnCast<DGNElemHeader>(element.get())) children = ParseSubElements(*header);
      list.push_back(std::move(element));
      if (children.IsOk()) continue;
      if (children.GetCode() != kEndOfArchive) damaged(children);
      break;
    }
    if (read.GetCode() == kNotSupported) continue;
    if (read.GetCode() == kEndOfArchive) break;
    damaged(read);
    std::uint64_t ignored = 0;
    if (!RecoverV8(element, read, ignored).IsOk()) break;
  }
  currentArchive_.reset();
  return kSuccess;
}

DgnError DgnLaolaStorage::ReadBlockAssociation(DgnV8Block& block, DgnElementList& list) {
  if (block.released || block.size == 0) return kSuccess;
  DGN_TRY(OpenBlock(block));
  // Framing only: the end of the block is the normal end of its records, and says nothing.
  DgnByteReader in(currentArchive_.get(), nullptr, "DgnLaolaStorage::ReadBlockAssociation");
  DgnError result = kSuccess;
  do {
    const std::uint64_t start = in.Position();
    DGNGlobalPropertyHeader header;
    if (header.Parse(*this).GetCode() == kEndOfArchive) {
      result = kEndOfArchive;
      break;
    }
    const std::uint64_t end = start + DGNGlobalPropertyHeader::kSize + header.elementSize;
    for (std::uint32_t i = 0; i < header.propertyCount && in.Position() < end; ++i) {
      DgnElementPtr property;
      const DgnError read = ReadGlobalProperty(block.path, header.ownerElementId, i, property);
      if (read.IsOk() && property) list.push_back(std::move(property));
      // Code 2 may come from a property's own payload (an inflated buffer that ends early);
      // only the end of the block ends the record, and the property costs only itself.
      if (read.GetCode() == kEndOfArchive && in.AtEnd()) break;
    }
    std::uint32_t trailing = 0;
    if (in.U32(trailing).GetCode() == kEndOfArchive) {
      result = kEndOfArchive;
      break;
    }
    if (in.Position() != end) result = in.Seek(static_cast<std::int64_t>(end));
  } while (result.IsOk() && !in.AtEnd());
  currentArchive_.reset();
  return result;
}

namespace {

// The property class of a stored type (a geometry property with flags 1 holds a matrix).
DgnError MakeGlobalProperty(std::uint16_t type, std::uint16_t flags,
                            std::shared_ptr<DGNGlobalProperty>& made) {
  switch (type) {
    case kDgnPropertyParasolid:
      made = std::make_shared<DGNGlobalPropertyCompressedParasolid>();
      break;
    case kDgnPropertyExtendedColors:
      made = std::make_shared<DGNExtendedColors>();
      break;
    case kDgnPropertyGeometry:
      if (flags == 0) {
        made = std::make_shared<DGNGlobalPropertyGeometry>();
      } else if (flags == 1) {
        made = std::make_shared<DGNGlobalPropertyMatrix>();
      } else {
        return kDgnInvalidEntityType;
      }
      break;
    case kDgnPropertyMatrix:
      made = std::make_shared<DGNGlobalPropertyMatrix>();
      break;
    default:
      return kNotSupported;
  }
  return kSuccess;
}

}  // namespace

DgnError DgnLaolaStorage::ReadGlobalProperty(const TString& blockPath, std::uint64_t elementId,
                                             std::uint32_t index, DgnElementPtr& property) {
  constexpr const char* kMethod = "DgnLaolaStorage::ReadGlobalProperty";
  DgnReader in(*this, kMethod);
  DGN_TRY(in.Open());
  if (in.AtEnd()) return kEndOfArchive;
  const std::uint64_t start = in.Position();
  std::uint16_t flags = 0;
  std::uint16_t type = 0;
  DGN_TRY(in.U16(flags));
  DGN_TRY(in.U16(type));
  // The record's stored size: every property, read or refused, ends at start + 16 + it.
  std::uint32_t words[2] = {};
  DGN_TRY(in.U32s(words, 2));
  DGN_TRY(in.Move(-8));
  const std::uint64_t end =
      start + DGNGlobalProperty::kRecordHeaderSize + (words[1] & DGNGlobalProperty::kSizeMask);
  std::shared_ptr<DGNGlobalProperty> made;
  DgnError result = MakeGlobalProperty(type, flags, made);
  if (made) {
    made->typeId = type;
    made->name = blockPath;
    made->elementHeader.elementId = static_cast<std::int64_t>(elementId);
    made->index = index;
    property = made;
    result = made->Parse(*this);
  }
  if (end <= in.Length() && in.Position() != end) DGN_TRY(in.Seek(static_cast<std::int64_t>(end)));
  return result;
}
