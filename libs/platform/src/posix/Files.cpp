// Files through the C library with 64-bit offsets. The project's paths may use backslashes;
// they become slashes here, at each call into the file system.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "src/common/Backend.h"
#include "src/posix/Posix.h"

namespace platform {
namespace {

constexpr mode_t kOwnerOnly = S_IRUSR | S_IWUSR;  // 0600

std::optional<struct stat> StatusOfPath(std::string_view path) {
  struct stat status {};
  if (stat(posix::NativePath(path).c_str(), &status) != 0) return std::nullopt;
  return status;
}

// A stream over a descriptor that was just created; the descriptor is closed on failure.
OpenedFile StreamOver(int descriptor) {
  if (descriptor < 0) return {nullptr, posix::FileErrorOf(errno)};
  std::FILE* file = fdopen(descriptor, "w+b");
  if (!file) {
    const int error = errno;
    close(descriptor);
    return {nullptr, posix::FileErrorOf(error)};
  }
  return {FilePtr(file), FileError::kNone};
}

}  // namespace

std::string posix::NativePath(std::string_view path) {
  std::string native(path);
  std::replace(native.begin(), native.end(), '\\', '/');
  return native;
}

FileError posix::FileErrorOf(int error) {
  switch (error) {
    case 0:
      return FileError::kNone;
    case ENOENT:
    case ENOTDIR:
      return FileError::kNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
      return FileError::kAccessDenied;
    case EEXIST:
      return FileError::kExists;
    case EINVAL:
    case ENAMETOOLONG:
      return FileError::kInvalidArgument;
    case EMFILE:
    case ENFILE:
      return FileError::kTooManyOpen;
    default:
      return FileError::kOther;
  }
}

std::FILE* OpenFile(std::string_view path, const char* mode) {
  if (!mode) return nullptr;
  // "t" (text mode) is a Windows runtime letter; text and binary are the same here.
  std::string posixMode(mode);
  std::erase(posixMode, 't');
  std::FILE* file = std::fopen(posix::NativePath(path).c_str(), posixMode.c_str());
  if (!file) posix::ClearLoaderError();
  return file;
}

OpenedFile CreateNewFile(std::string_view path) {
  const int descriptor =
      open(posix::NativePath(path).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, kOwnerOnly);
  if (descriptor < 0) posix::ClearLoaderError();
  return StreamOver(descriptor);
}

bool SeekFile(std::FILE* file, std::int64_t offset, int origin) {
  return file && fseeko(file, static_cast<off_t>(offset), origin) == 0;
}

std::int64_t TellFile(std::FILE* file) {
  return file ? static_cast<std::int64_t>(ftello(file)) : -1;
}

std::int64_t FileSizeOf(std::FILE* file) {
  // Through the stream rather than the descriptor, so that bytes still buffered count.
  const std::int64_t here = TellFile(file);
  if (here < 0 || !SeekFile(file, 0, SEEK_END)) return -1;
  const std::int64_t size = TellFile(file);
  return SeekFile(file, here, SEEK_SET) ? size : -1;
}

std::optional<std::int64_t> FileSize(std::string_view path) {
  const auto status = StatusOfPath(path);
  if (!status || !S_ISREG(status->st_mode)) return std::nullopt;
  return static_cast<std::int64_t>(status->st_size);
}

bool FileExists(std::string_view path) {
  return StatusOfPath(path).has_value();
}

bool IsDirectory(std::string_view path) {
  const auto status = StatusOfPath(path);
  return status && S_ISDIR(status->st_mode);
}

bool RemoveFile(std::string_view path) {
  return unlink(posix::NativePath(path).c_str()) == 0;
}

int FileDescriptor(std::FILE* file) {
  return file ? fileno(file) : -1;
}

std::optional<FileStatus> StatusOfDescriptor(int descriptor) {
  struct stat status {};
  if (descriptor < 0 || fstat(descriptor, &status) != 0) return std::nullopt;
  return detail::StatusFrom(status);
}

// ---- Temporary files ---------------------------------------------------------------------

std::string TempFolder() {
  std::string folder = GetEnvironment("TMPDIR").value_or("");
  if (folder.empty()) folder = "/tmp";
  if (folder.back() != '/') folder += '/';
  return folder;
}

namespace {

// mkstemp's exclusive creation with owner-only permissions, under a name that starts with
// the prefix; the path is left in `path`.
OpenedFile CreateInTempFolder(std::string_view prefix, std::string& path) {
  if (!detail::IsPlainNamePrefix(prefix)) return {nullptr, FileError::kInvalidArgument};
  path = TempFolder() + std::string(prefix) + "XXXXXX";
  const int descriptor = mkostemp(path.data(), O_CLOEXEC);
  if (descriptor < 0) posix::ClearLoaderError();
  return StreamOver(descriptor);
}

}  // namespace

std::optional<TempFile> CreateTempFile(std::string_view prefix) {
  std::string path;
  OpenedFile created = CreateInTempFolder(prefix, path);
  if (!created.file) return std::nullopt;
  return TempFile{std::move(created.file), std::move(path)};
}

OpenedFile CreateTemporaryStream(std::string_view prefix) {
  std::string path;
  OpenedFile created = CreateInTempFolder(prefix, path);
  // Unlinked at once: the open stream keeps the file until it is closed.
  if (created.file && unlink(path.c_str()) != 0) return {nullptr, posix::FileErrorOf(errno)};
  return created;
}

std::uint32_t ProcessId() {
  return static_cast<std::uint32_t>(getpid());
}

}  // namespace platform
