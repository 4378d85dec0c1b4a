// What the shared sources of the platform layer ask of the back end of each system, and the
// functions that both back ends use. Internal to the platform library.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Platform.h"

namespace platform::detail {

// The system's own message box (back end).
void SystemMessageBox(std::u16string_view caption, std::u16string_view text);
// The live environment as (name, value) pairs in the system's order (back end).
std::vector<std::pair<std::string, std::string>> ReadEnvironmentBlock();

// UTF-16 to UTF-8 for texts that must always show: an unpaired surrogate becomes U+FFFD.
std::string Utf8FromUtf16(std::u16string_view text);
// The runtime's status record (struct stat, or _stat64 on Windows: the same field names) as a
// FileStatus.
template <class RuntimeStatus>
FileStatus StatusFrom(const RuntimeStatus& status) {
  FileStatus out;
  out.device = static_cast<std::uint32_t>(status.st_dev);
  out.inode = static_cast<std::uint64_t>(status.st_ino);
  out.mode = static_cast<std::uint32_t>(status.st_mode);
  out.linkCount = static_cast<std::int32_t>(status.st_nlink);
  out.userId = static_cast<std::int32_t>(status.st_uid);
  out.groupId = static_cast<std::int32_t>(status.st_gid);
  out.specialDevice = static_cast<std::uint32_t>(status.st_rdev);
  out.size = static_cast<std::int64_t>(status.st_size);
  out.accessTime = static_cast<std::int64_t>(status.st_atime);
  out.modificationTime = static_cast<std::int64_t>(status.st_mtime);
  out.changeTime = static_cast<std::int64_t>(status.st_ctime);
  return out;
}

// Whether `prefix` may start a file name in the temporary folder: no separator, no drive.
bool IsPlainNamePrefix(std::string_view prefix);

}  // namespace platform::detail
