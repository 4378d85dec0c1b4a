// The compound-document storage of V8 files: opening (a checked compound document), the
// version, the XML of property blocks, and the archive over one block.
#include "dgn/DgnLaolaStorage.h"

#include <pugixml.hpp>

#include "DgnLaolaBlockPaths.h"
#include "DgnLog.h"
#include "base/file/TFileUtils.h"
#include "base/file/laola/CompoundCheck.h"

using namespace dgn_laola;

DgnLaolaStorage::DgnLaolaStorage() {
  // Set at construction, so that it is in place before DgnReader scales the first point with it.
  Info().scale = kUnitScale;
}
DgnLaolaStorage::~DgnLaolaStorage() = default;

bool DgnLaolaStorage::IsControlStreamName(const TString& path) {
  return ContainsAny(path, kControlStreams);
}

DgnError DgnLaolaStorage::SetLogger(TLogger* logger, bool owned) {
  return TLaolaFile::SetLogger(logger, owned);
}

// Tests the file with cfb_open before the real opening, so that a file that is no compound
// document ends with kInvalidLaolaHeader. OpenPath then opens it again by its path, after the
// context and the handle of the test are closed. CreateEntryList must follow, as FindEntry and
// ReadEntry search what it fills.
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
  DGN_LOG_TRY("DgnLaolaStorage::Open", CreateEntryList());
  return kSuccess;
}

// Turns pugixml's status into the parser's own codes. Statuses not listed, such as a mismatched
// end tag, become kDgnStopRequested.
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
    // The entries found are tested again by the start of their name, so a match elsewhere in a
    // name does not count.
    if (entry->name.StartsWith(TString("Dgn-Md"))) {
      out = kVersion;
      return kSuccess;
    }
  }
  return kDgnUnknownVersion;
}

// Makes the block the storage's current archive in place of the one before, so only one block is
// open at a time.
DgnError DgnLaolaStorage::OpenBlock(DgnV8Block& block) {
  auto file = TMemFile::Create(block.size, block.data.data(), false);
  if (!file) return DgnNullError(GetLogger(), "DgnLaolaStorage::OpenBlock");
  currentArchive_ = std::make_shared<DgnArchive>(std::move(file));
  return kSuccess;
}
