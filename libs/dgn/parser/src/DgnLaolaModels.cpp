// The models of a V8 file: the file and model headers, read once, the look-up of a model by
// key or name, and the reading of a model's blocks.
#include "dgn/DgnLaolaStorage.h"

#include "DgnLaolaBlockPaths.h"
#include "DgnLog.h"
#include "dgn/DgnElements.h"
#include "dgn/TDgnFile.h"

using namespace dgn_laola;

DgnError DgnLaolaStorage::ReadMdEntry() {
  if (modelStorageRead_) return kSuccess;
  // Set before the read, as in the other Read methods with such a flag: the work is tried once,
  // its failure is reported once, and later calls answer kSuccess.
  modelStorageRead_ = true;
  DGN_LOG_TRY("DgnLaolaStorage::ReadMdEntry", ReadEntry(TString("Dgn-Md/")));
  return kSuccess;
}

// Files a block under the model key in its path; a path without a key is left out. The pointers do
// not own the blocks, which must stay in blocks_.
void DgnLaolaStorage::IndexBlock(DgnV8Block& block) {
  std::uint64_t id = 0;
  if (TDgnFile::ParseModelKey(block.path, id).IsOk())
    blocksByModel_[static_cast<std::int64_t>(id)].push_back(&block);
}

// Builds the three look-ups the model methods use: blocks by model, models by id and ids by name.
// ReadMdEntry has to come first, since it makes the blocks this loop goes through.
DgnError DgnLaolaStorage::ReadModelHeaders() {
  constexpr const char* kMethod = "DgnLaolaStorage::ReadModelHeaders";
  if (modelHeadersRead_) return kSuccess;
  modelHeadersRead_ = true;
  DGN_LOG_TRY(kMethod, ReadMdEntry());
  DgnError result = kSuccess;
  for (auto& [path, block] : blocks_) {
    if (!block) continue;
    IndexBlock(*block);
    // After a failed header the loop goes on without parsing further ones, so that the remaining
    // blocks are still indexed for ReadModelElements.
    if (!Contains(path, kModelHeader) || !result.IsOk()) continue;
    // A header whose path holds no model key names no model; it costs only itself.
    std::uint64_t id = 0;
    if (!DgnLogged(GetLogger(), kMethod, TDgnFile::ParseModelKey(path, id)).IsOk()) continue;
    auto header = std::make_shared<DGNModelHeader>();
    if (result = ParseMhEntry(*block, *header); !result.IsOk()) continue;
    block->Release();
    auto model = std::make_shared<DGNModel>(header);
    // A ratio of 0.001 gives 1, and a ratio of 1 gives 1000.
    model->masterUnitMM = header->masterUnitRatio * 1000.0;
    model->id = static_cast<std::int64_t>(id);
    // When two headers carry the same id, the first one stays.
    models_.try_emplace(model->id, model);
  }
  // Runs after a failure too, so the models read until then can be found by name. Of models with
  // equal names, the first in models_ keeps it.
  for (const auto& [id, model] : models_)
    modelsByName_.try_emplace(model->modelHeader->GetName(), id);
  return result;
}

DgnError DgnLaolaStorage::ReadHEntry() {
  constexpr const char* kMethod = "DgnLaolaStorage::ReadHEntry";
  if (headerRead_) return kSuccess;
  headerRead_ = true;
  DGN_LOG_TRY(kMethod, ReadEntry(TString(kFileHeader)));
  for (auto& [path, block] : blocks_) {
    // Only the first matching block is parsed; the loop ends after it.
    if (!block || !Contains(path, kFileHeader)) continue;
    header_ = std::make_shared<DGNHeader>();
    DGN_LOG_TRY(kMethod, ParseHEntry(*block, *header_));
    block->Release();
    break;
  }
  return kSuccess;
}

// The result of ReadEntry is dropped, so blocks made before a failure are still parsed.
// ReadNmAEntry does the same.
DgnError DgnLaolaStorage::ReadNmEntry() {
  if (nonModelElementsRead_) return kSuccess;
  nonModelElementsRead_ = true;
  (void)ReadEntry(TString(kNonModelElements));
  DGN_LOG_TRY("DgnLaolaStorage::ReadNmEntry", ParseNmEntry());
  return kSuccess;
}

DgnError DgnLaolaStorage::ReadNmAEntry() {
  if (nonModelAssociationsRead_) return kSuccess;
  nonModelAssociationsRead_ = true;
  (void)ReadEntry(TString(kNonModelAssociations));
  DGN_LOG_TRY("DgnLaolaStorage::ReadNmAEntry", ParseNmAEntry());
  return kSuccess;
}

// Opens the block, lets the header parse itself from the current archive, then closes it. The
// result of Parse is dropped, so a header read in part is kept; only a block that cannot be opened
// is a failure.
template <class Header>
DgnError DgnLaolaStorage::ParseHeaderBlock(DgnV8Block& block, Header& header) {
  DGN_TRY(OpenBlock(block));
  (void)header.Parse(*this, block.size);
  // The archive lies over the block's bytes, which the callers release next, so it goes first.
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
    // The first failing block ends the reading here, while ParseNmAEntry goes on to the next block
    // and returns the last failure.
    DGN_LOG_TRY("DgnLaolaStorage::ParseNmEntry", ReadBlock(*block, nonModelElements_));
    block->Release();
  }
  return kSuccess;
}

DgnError DgnLaolaStorage::ParseNmAEntry() {
  DgnError result = kSuccess;
  for (auto& [path, block] : blocks_) {
    if (!block || !Contains(path, kNonModelAssociations)) continue;
    // Works on the list that ParseNmEntry fills, so ReadNmEntry should have run before; ReadAll
    // and GetGlobalElements call them in that order.
    if (DgnError read = ReadBlockAssociation(*block, nonModelElements_); !read.IsOk()) {
      result = DgnLogged(GetLogger(), "DgnLaolaStorage::ParseNmAEntry", read);
    }
    block->Release();
  }
  return result;
}

// ---- Models --------------------------------------------------------------------------------

DgnError DgnLaolaStorage::GetModel(std::int64_t key, std::shared_ptr<DGNModel>& model) {
  // A key in range that names no model gives kSuccess with a null model, so callers must test the
  // pointer as well as the error.
  model.reset();
  DGN_LOG_TRY("DgnLaolaStorage::GetModel", ReadModelHeaders());
  if (key < 0 || key > kMaxModelId) return kInvalidValue;
  if (const auto found = models_.find(key); found != models_.end()) model = found->second;
  return kSuccess;
}

// An unknown name is no error: it gives kSuccess with key -1.
DgnError DgnLaolaStorage::GetModelKey(const TString& name, std::int64_t& key) {
  key = -1;
  DGN_LOG_TRY("DgnLaolaStorage::GetModelKey", ReadModelHeaders());
  if (const auto found = modelsByName_.find(name); found != modelsByName_.end()) key = found->second;
  return kSuccess;
}

DgnError DgnLaolaStorage::GetActiveModelKey(std::int64_t& key) {
  key = -1;
  (void)ReadModelHeaders();
  // A failure in the headers is passed over, and the answer rests on the models that could be
  // read.
  if (models_.empty()) return kSuccess;
  // A single model is the active one without reading the non-model elements. With several, the
  // first DGNElemTCB decides, and without one the key stays -1.
  if (models_.size() == 1) {
    key = models_.begin()->first;
    return kSuccess;
  }
  DGN_LOG_TRY("DgnLaolaStorage::GetActiveModelKey", ReadNmEntry());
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
  DGN_LOG_TRY(kMethod, ReadHEntry());
  // The header is read only once, so after a failed first read this test is what reports the error
  // on later calls.
  if (!header_) return DgnNullError(GetLogger(), kMethod);
  key = header_->defaultModel;
  return kSuccess;
}

// Hands out the instance held in models_, not a copy, so elements and flags set on it are seen by
// every holder. If reading the elements fails, model is still set beside the error.
DgnError DgnLaolaStorage::ReadModel(std::int64_t key, std::shared_ptr<DGNModel>& model) {
  constexpr const char* kMethod = "DgnLaolaStorage::ReadModel";
  DGN_LOG_TRY(kMethod, GetModel(key, model));
  if (!model) return DgnNullError(GetLogger(), kMethod);
  model->id = key;
  DGN_LOG_TRY(kMethod, ReadModelElements(model));
  return kSuccess;
}

DgnError DgnLaolaStorage::ReadModel(const TString& name, std::shared_ptr<DGNModel>& model) {
  constexpr const char* kMethod = "DgnLaolaStorage::ReadModel";
  std::int64_t key = -1;
  DGN_LOG_TRY(kMethod, GetModelKey(name, key));
  DGN_LOG_TRY(kMethod, ReadModel(key, model));
  std::int64_t active = -1;
  DGN_LOG_TRY(kMethod, GetActiveModelKey(active));
  // As an unsigned number -1 becomes the largest 64-bit value and fails the range test, so a
  // missing active model matches no key.
  if (key == active && static_cast<std::uint64_t>(active) <= kMaxModelId) model->active = true;
  std::int64_t fallback = -1;
  DGN_LOG_TRY(kMethod, GetDefaultModelKey(fallback));
  if (key == fallback && static_cast<std::uint64_t>(fallback) <= kMaxModelId) model->isDefault = true;
  return kSuccess;
}

DgnError DgnLaolaStorage::ReadActiveModel(std::shared_ptr<DGNModel>& model) {
  constexpr const char* kMethod = "DgnLaolaStorage::ReadActiveModel";
  std::int64_t key = -1;
  DGN_LOG_TRY(kMethod, GetActiveModelKey(key));
  // Key -1 is refused by GetModel, so a file without an active model falls back to the default
  // one, as does a failure in reading the elements. The active flag is not set on that path.
  if (!ReadModel(key, model).IsOk() || !model) return ReadDefaultModel(model);
  model->active = true;
  std::int64_t fallback = -1;
  DGN_LOG_TRY(kMethod, GetDefaultModelKey(fallback));
  if (key == fallback && fallback <= kMaxModelId) model->isDefault = true;
  return kSuccess;
}

DgnError DgnLaolaStorage::ReadDefaultModel(std::shared_ptr<DGNModel>& model) {
  std::int64_t key = -1;
  DGN_LOG_TRY("DgnLaolaStorage::ReadDefaultModel", GetDefaultModelKey(key));
  const DgnError result = ReadModel(key, model);
  if (result.IsOk() && model) model->isDefault = true;
  return result;
}

// Gathers the elements of one model from the blocks indexed under its id. A failing block does not
// stop the others: the model keeps what was read, and the last failure is returned.
DgnError DgnLaolaStorage::ReadModelElements(const std::shared_ptr<DGNModel>& model) {
  constexpr const char* kMethod = "DgnLaolaStorage::ReadModelElements";
  if (!model) return DgnNullError(GetLogger(), kMethod);
  if (model->read || !model->elements.empty()) return kSuccess;
  if (static_cast<std::uint64_t>(model->id) > kMaxModelId) return kInvalidValue;
  model->read = true;
  DgnError result = kSuccess;
  DgnElementList list;
  // The counter runs on over the whole storage, so the model's share is the difference: 3 before
  // and 5 after gives 2.
  const std::uint64_t damagedBefore = damagedRecords_;
  if (const auto found = blocksByModel_.find(model->id); found != blocksByModel_.end()) {
    for (DgnV8Block* block : found->second) {
      DgnError read = kSuccess;
      if (ContainsAny(block->path, kModelElements)) {
        read = ReadBlock(*block, list);
      } else if (ContainsAny(block->path, kModelAssociations)) {
        // Gets the same list as ReadBlock, so it works on the elements gathered so far, in the
        // order in which ReadModelHeaders met the blocks.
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

// Reads each part whatever happens to the others and answers kSuccess even if some fail. Model
// headers come before the elements they index, and non-model elements before their associations.
DgnError DgnLaolaStorage::ReadAll() {
  (void)ReadModelHeaders();
  (void)ReadNmEntry();
  (void)ReadHEntry();
  for (auto& [id, model] : models_)
    (void)ReadModelElements(model);
  (void)ReadNmAEntry();
  return kSuccess;
}

// Returns a reference to the storage's own list, valid as long as the storage lives. The flags
// make repeated calls cheap.
const DgnElementList& DgnLaolaStorage::GetGlobalElements() {
  (void)ReadNmEntry();
  (void)ReadNmAEntry();
  return nonModelElements_;
}
