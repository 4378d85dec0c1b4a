// Files through the runtime's wide-character functions with 64-bit offsets, and new files
// through CreateFileW, so that they are created exclusively and private to their owner.
#include "src/windows/Windows.h"  // before the other system headers, which need its types

#include <fcntl.h>
#include <io.h>
#include <sddl.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <vector>

#include "src/common/Backend.h"

namespace platform {

std::optional<std::wstring> windows::WideOf(std::string_view utf8) {
  // MultiByteToWideChar reports a zero length as an error, so empty text is answered here. Callers
  // that need a path test for an empty result themselves.
  if (utf8.empty()) return std::wstring();
  if (utf8.size() > INT_MAX) return std::nullopt;
  const int size = static_cast<int>(utf8.size());
  // Malformed UTF-8 fails rather than turning into replacement characters, which could name a
  // different file.
  const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
  if (units <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, wide.data(), units);
  return wide;
}

std::string windows::Utf8Of(std::wstring_view wide) {
  // wchar_t has 16 bits on Windows, so the units are viewed as they are. An unpaired surrogate in
  // a file name becomes U+FFFD, and such a text does not lead back to the same file through
  // WideOf.
  return detail::Utf8FromUtf16(
      std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
}

FileError windows::FileErrorOf(DWORD error) {
  switch (error) {
    case ERROR_SUCCESS:
      return FileError::kNone;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
      return FileError::kNotFound;
    case ERROR_ACCESS_DENIED:
    // A file that another handle holds open without sharing the wanted access is reported as
    // denied, not as missing.
    case ERROR_SHARING_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return FileError::kAccessDenied;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return FileError::kExists;
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_PARAMETER:
    case ERROR_FILENAME_EXCED_RANGE:
    // This is the code MultiByteToWideChar leaves for malformed UTF-8.
    case ERROR_NO_UNICODE_TRANSLATION:
      return FileError::kInvalidArgument;
    case ERROR_TOO_MANY_OPEN_FILES:
      return FileError::kTooManyOpen;
    default:
      return FileError::kOther;
  }
}

namespace {

// A security descriptor that lets the current user read, write and delete the file and
// nobody else do anything: the protected DACL "D:P(A;;FRFWSD;;;<user's SID>)".
class OwnerOnlySecurity {
 public:
  // A failure at any step leaves descriptor_ null, which IsValid reports; the constructor itself
  // gives no error.
  OwnerOnlySecurity() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return;
    DWORD size = 0;
    // Meant to fail: without a buffer the call only stores the size needed, which varies with the
    // length of the SID.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> user(size);
    wchar_t* sid = nullptr;
    // The SID pointer leads into `user`, so the buffer has to live until the SID has been turned
    // into text.
    if (size && GetTokenInformation(token, TokenUser, user.data(), size, &size) &&
        ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &sid)) {
      // P marks the list as protected, so no entry inherited from the folder can let others in.
      const std::wstring sddl = L"D:P(A;;FRFWSD;;;" + std::wstring(sid) + L")";
      LocalFree(sid);
      ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor_,
                                                           nullptr);
    }
    CloseHandle(token);
  }
  ~OwnerOnlySecurity() {
    if (descriptor_) LocalFree(descriptor_);
  }
  OwnerOnlySecurity(const OwnerOnlySecurity&) = delete;
  OwnerOnlySecurity& operator=(const OwnerOnlySecurity&) = delete;

  bool IsValid() const { return descriptor_ != nullptr; }
  // The result points into this object, which must therefore outlive the CreateFileW call that
  // uses it. FALSE keeps child processes from inheriting the handle.
  SECURITY_ATTRIBUTES* Attributes() {
    attributes_ = {sizeof attributes_, descriptor_, FALSE};
    return &attributes_;
  }

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
  SECURITY_ATTRIBUTES attributes_{};
};

// Creates `path` with CREATE_NEW (which never opens an existing file or follows a link in
// its place) and wraps the handle in a read-write binary stream.
OpenedFile CreateExclusive(std::string_view path, DWORD flags, DWORD share) {
  const std::optional<std::wstring> wide = windows::WideOf(path);
  if (!wide || wide->empty()) return {nullptr, FileError::kInvalidArgument};
  OwnerOnlySecurity security;
  if (!security.IsValid()) return {nullptr, windows::FileErrorOf(GetLastError())};
  HANDLE handle = CreateFileW(wide->c_str(), GENERIC_READ | GENERIC_WRITE, share, security.Attributes(),
                              CREATE_NEW, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return {nullptr, windows::FileErrorOf(GetLastError())};
  // From here the descriptor owns the handle. Until this succeeds a failure must call CloseHandle;
  // afterwards _close releases both, and closing the handle as well would release it twice.
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDWR | _O_BINARY);
  if (descriptor < 0) {
    CloseHandle(handle);
    return {nullptr, FileError::kTooManyOpen};
  }
  std::FILE* file = _fdopen(descriptor, "w+b");
  if (!file) {
    _close(descriptor);
    return {nullptr, FileError::kTooManyOpen};
  }
  // The stream now owns the descriptor and the handle beneath it, so closing the stream is all
  // that is left to do.
  return {FilePtr(file), FileError::kNone};
}

std::optional<WIN32_FILE_ATTRIBUTE_DATA> AttributesOf(std::string_view path) {
  const std::optional<std::wstring> wide = windows::WideOf(path);
  WIN32_FILE_ATTRIBUTE_DATA data{};
  // A malformed path, an empty one and a failed query all give nullopt, so FileExists and
  // IsDirectory answer false for each of them.
  if (!wide || wide->empty() || !GetFileAttributesExW(wide->c_str(), GetFileExInfoStandard, &data))
    return std::nullopt;
  return data;
}

}  // namespace

std::FILE* OpenFile(std::string_view path, const char* mode) {
  if (!mode) return nullptr;
  const std::optional<std::wstring> widePath = windows::WideOf(path);
  const std::optional<std::wstring> wideMode = windows::WideOf(mode);
  if (!widePath || !wideMode || widePath->empty()) return nullptr;
  return _wfopen(widePath->c_str(), wideMode->c_str());
}

OpenedFile CreateNewFile(std::string_view path) {
  // Others may open the file for reading and writing while the stream is open. FILE_SHARE_DELETE
  // is absent, so it cannot be deleted or renamed until then.
  return CreateExclusive(path, FILE_ATTRIBUTE_NORMAL, FILE_SHARE_READ | FILE_SHARE_WRITE);
}

bool SeekFile(std::FILE* file, std::int64_t offset, int origin) {
  return file && _fseeki64(file, offset, origin) == 0;
}

std::int64_t TellFile(std::FILE* file) {
  return file ? _ftelli64(file) : -1;
}

std::int64_t FileSizeOf(std::FILE* file) {
  // Through the stream rather than the handle, so that bytes still buffered count.
  const std::int64_t here = TellFile(file);
  // The position is saved first and restored below; if the restoring seek fails, the size is
  // withheld, since the caller's position is lost.
  if (here < 0 || !SeekFile(file, 0, SEEK_END)) return -1;
  const std::int64_t size = TellFile(file);
  return SeekFile(file, here, SEEK_SET) ? size : -1;
}

std::optional<std::int64_t> FileSize(std::string_view path) {
  const auto data = AttributesOf(path);
  if (!data || (data->dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)))
    return std::nullopt;
  // The size comes in two halves of 32 bits: a high part of 1 and a low part of 0 make 4294967296
  // bytes. The cast before the shift keeps the high part from being lost.
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(data->nFileSizeHigh) << 32) |
                                   data->nFileSizeLow);
}

bool FileExists(std::string_view path) {
  return AttributesOf(path).has_value();
}

bool IsDirectory(std::string_view path) {
  const auto data = AttributesOf(path);
  return data && (data->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool RemoveFile(std::string_view path) {
  const std::optional<std::wstring> wide = windows::WideOf(path);
  return wide && !wide->empty() && DeleteFileW(wide->c_str());
}

int FileDescriptor(std::FILE* file) {
  return file ? _fileno(file) : -1;
}

std::optional<FileStatus> StatusOfDescriptor(int descriptor) {
  struct _stat64 status {};
  // A negative descriptor is turned away first, because the runtime passes it to its
  // invalid-parameter handler, which may end the process.
  if (descriptor < 0 || _fstat64(descriptor, &status) != 0) return std::nullopt;
  return detail::StatusFrom(status);
}

// ---- Temporary files ---------------------------------------------------------------------

std::string TempFolder() {
  std::wstring folder(MAX_PATH + 1, L'\0');
  for (;;) {
    // On success the length leaves out the terminating null; when the buffer is too small it is
    // the size required, null included. A result below the buffer's size therefore means success.
    const DWORD length = GetTempPathW(static_cast<DWORD>(folder.size()), folder.data());
    if (length == 0) return {};
    if (length < folder.size()) {
      folder.resize(length);
      break;
    }
    // The loop asks again after growing, as the folder's path may have changed between the calls.
    // A reply of 300 to the first 261 units makes the buffer 301.
    folder.resize(length + 1);
  }
  // The prefix is appended directly to the folder, so a separator has to end it.
  if (folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
  return windows::Utf8Of(folder);
}

namespace {

constexpr int kNameAttempts = 1000;

// Eight hexadecimal digits that differ from call to call and from process to process; the
// exclusive creation, not the name, is what keeps a file private.
std::string NextNameSuffix() {
  static std::atomic<std::uint32_t> counter{GetCurrentProcessId() * 0x9E3779B9u ^ GetTickCount()};
  // The step is odd, so the counter runs through all 2^32 values before one repeats, and
  // multiplying by an odd number keeps them distinct. fetch_add gives concurrent callers different
  // values.
  const std::uint32_t value = counter.fetch_add(0x6F4F2A35u) * 0x85EBCA6Bu;
  // Eight digits and the terminating null.
  char text[9];
  std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(value));
  return text;
}

OpenedFile CreateInTempFolder(std::string_view prefix, DWORD flags, DWORD share, std::string& path) {
  if (!detail::IsPlainNamePrefix(prefix)) return {nullptr, FileError::kInvalidArgument};
  const std::string folder = TempFolder();
  if (folder.empty()) return {nullptr, windows::FileErrorOf(GetLastError())};
  // Starting from kExists lets the loop run its first attempt. After that only a name already
  // taken is tried again; success or another error ends the loop, and 1000 collisions return
  // kExists.
  OpenedFile created{nullptr, FileError::kExists};
  for (int attempt = 0; attempt < kNameAttempts && created.error == FileError::kExists; ++attempt) {
    path = folder + std::string(prefix) + NextNameSuffix();
    created = CreateExclusive(path, flags, share);
  }
  return created;
}

}  // namespace

std::optional<TempFile> CreateTempFile(std::string_view prefix) {
  std::string path;
  OpenedFile created =
      CreateInTempFolder(prefix, FILE_ATTRIBUTE_NORMAL, FILE_SHARE_READ | FILE_SHARE_WRITE, path);
  if (!created.file) return std::nullopt;
  return TempFile{std::move(created.file), std::move(path)};
}

OpenedFile CreateTemporaryStream(std::string_view prefix) {
  std::string path;
  // The system removes the file once its last handle is closed, so the caller gets only the stream
  // and the path is dropped here.
  return CreateInTempFolder(prefix, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, path);
}

std::uint32_t ProcessId() {
  return GetCurrentProcessId();
}

}  // namespace platform
