// Streams opened by TString paths, the host's registry of open files, temporary names, file
// status and the environment snapshot.
#include <cinttypes>
#include <cstdio>
#include <string>

#include "base/TextEncoding.h"
#include "base/file/OpenFileRegistry.h"
#include "base/file/TFileUtils.h"
#include "platform/Platform.h"
#include "src/BaseState.h"

namespace {

constexpr std::size_t kMaxBaseLength = 255;  // UTF-16 units of prefix and process id
constexpr std::size_t kMaxPathLength = 260;  // a result must be shorter than 261 characters
constexpr std::uint64_t kMaxCandidates = std::uint64_t{1} << 31;

FileUtilsState& State() {
  return ProcessState().files;
}

OpenFileRegistry* LookUpRegistry() {
  FileUtilsState& state = State();
  if (state.registry) return state.registry;
  const std::optional<std::string> value =
      platform::GetEnvironment(VEXO::TFileUtils::AutoCloseSection::kVariable);
  if (!value || value->empty()) return nullptr;
  void* address = nullptr;
  if (std::sscanf(value->c_str(), "%p", &address) != 1 || !address) return nullptr;
  state.registry = static_cast<OpenFileRegistry*>(address);
  state.registry->clients.push_back(&state.registry);
  return state.registry;
}

std::size_t Utf16Length(const std::string& text) {
  const std::optional<std::u16string> wide = Utf8ToUtf16(text.c_str());
  return wide ? wide->size() : std::string::npos;
}

// A name with an extension: the first candidate that can be created as a new private file.
std::string NumberedName(const std::string& base, const std::string& extension) {
  std::string folder = platform::TempFolder();
  if (folder.empty()) return {};
  if (folder.back() != '\\' && folder.back() != '/') folder += '\\';
  FileUtilsState& state = State();
  if (state.tempBaseLength < base.size()) state.tempCounter = 1;
  state.tempBaseLength = base.size();
  for (std::uint64_t tried = 0; tried < kMaxCandidates; ++tried) {
    ++state.tempCounter;
    std::string candidate = folder;
    candidate.append(base).append(std::to_string(state.tempCounter)).append(".").append(extension);
    // Created exclusively, so that nobody can slip a file or a link in between.
    platform::OpenedFile created = platform::CreateNewFile(candidate);
    if (created.file) return candidate;
    if (created.error != platform::FileError::kExists && created.error != platform::FileError::kAccessDenied)
      return {};
  }
  return {};
}

}  // namespace

namespace VEXO::TFileUtils {

TString MakeTempFileName(const TString& prefix, const TString& extension) {
  char pid[16];
  std::snprintf(pid, sizeof pid, "%x", static_cast<unsigned>(platform::ProcessId()));
  const std::string base = std::string(prefix.View()) + pid;
  if (Utf16Length(base) > kMaxBaseLength) return TString();
  std::string path;
  if (extension.IsEmpty()) {
    // The platform's temporary name is a new private file, reserved for the caller.
    std::optional<platform::TempFile> created = platform::CreateTempFile(base);
    if (!created) return TString();
    created->file.reset();
    path = created->path;
    if (Utf16Length(path) > kMaxPathLength) {
      (void)platform::RemoveFile(path);
      return TString();
    }
  } else {
    path = NumberedName(base, std::string(extension.View()));
    if (!path.empty() && Utf16Length(path) > kMaxPathLength) {
      (void)platform::RemoveFile(path);
      return TString();
    }
  }
  return TString::FromBytes(path);
}

std::FILE* OpenFile(const TString& path, const TString& mode, bool autoClose) {
  if (path.IsEmpty()) return nullptr;
  if (!path.GetWCharString() || !mode.GetWCharString()) return nullptr;
  std::FILE* stream = platform::OpenFile(path.View(), mode.CStr());
  if (stream && autoClose) AutoCloseSection::Register(stream);
  return stream;
}

int CloseFile(std::FILE* stream) {
  if (!stream) return 0;
  AutoCloseSection::Unregister(stream);  // before the close, so no dead stream stays registered
  return std::fclose(stream);
}

void AutoCloseSection::Register(std::FILE* stream) {
  if (!stream) return;
  OpenFileRegistry* registry = LookUpRegistry();
  if (!registry || registry->sections.empty()) return;
  registry->sections.back().insert(stream);
}

void AutoCloseSection::Unregister(std::FILE* stream) {
  OpenFileRegistry* registry = State().registry;
  if (!stream || !registry) return;
  for (auto section = registry->sections.rbegin(); section != registry->sections.rend(); ++section) {
    if (section->erase(stream) != 0) return;
  }
}

}  // namespace VEXO::TFileUtils

int GetFileDescriptor(std::FILE* stream) {
  return platform::FileDescriptor(stream);
}

int GetFileStatus(int descriptor, TFileStatus* record) {
  if (!record) return -1;
  const std::optional<platform::FileStatus> status = platform::StatusOfDescriptor(descriptor);
  if (!status) return -1;
  record->device = status->device;
  record->inode = static_cast<std::uint16_t>(status->inode);
  record->mode = static_cast<std::uint16_t>(status->mode);
  record->linkCount = static_cast<std::int16_t>(status->linkCount);
  record->userId = static_cast<std::int16_t>(status->userId);
  record->groupId = static_cast<std::int16_t>(status->groupId);
  record->specialDevice = status->specialDevice;
  record->size = status->size;
  record->accessTime = status->accessTime;
  record->modificationTime = status->modificationTime;
  record->changeTime = status->changeTime;
  return 0;
}

std::vector<std::pair<TString, TString>> GetEnvironmentPairs() {
  std::vector<std::pair<TString, TString>> pairs;
  for (const auto& [name, value] : platform::EnvironmentAtLoad())
    pairs.emplace_back(TString::FromBytes(name), TString::FromBytes(value));
  return pairs;
}
