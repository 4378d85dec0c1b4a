// The operating-system services that the rest of the library uses. Only this library includes
// system headers or asks which system it is built for; everything above it calls these.
//
// Texts are UTF-8 (std::string_view) or UTF-16 (std::u16string_view): UTF-16 is the one wide
// form of the project on every system. File-system paths are UTF-8 and may use backslashes;
// off Windows the back end maps them to slashes at each call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// Whether this is the Windows back end, for the few callers whose expectations differ by
// system (tests of ordinals, file modes, the system message box).
#ifdef _WIN32
inline constexpr bool kWindows = true;
#else
inline constexpr bool kWindows = false;
#endif

// ---- Dynamic libraries -------------------------------------------------------------------

// A loaded dynamic library; unloaded when destroyed, unless it is to stay loaded.
class Library {
 public:
  // Loads the library at `path`; null when it cannot be loaded.
  static std::unique_ptr<Library> Open(std::string_view path);
  ~Library();
  // The library stays loaded for the rest of the process when this object goes. For a library
  // let go from a static destructor: that runs while the system unloads its own library, under
  // the loader's lock, where unloading another one is unsafe.
  void KeepLoaded() { keep_ = true; }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  // The address of an exported symbol, by name; null when absent.
  void* Symbol(const char* name) const;
  // The address of an export by ordinal (Windows); null elsewhere or when absent.
  void* Ordinal(unsigned ordinal) const;

 private:
  explicit Library(void* handle) : handle_(handle) {}
  void* handle_;
  bool keep_ = false;
};

// The text the system gives for the last failed system call (after a failed Library::Open,
// the loader's own description), in UTF-8.
std::string LastSystemErrorText();

// ---- Code pages --------------------------------------------------------------------------

inline constexpr unsigned kCodePageAnsi = 0;  // the system's ANSI page (1252 off Windows)
inline constexpr unsigned kCodePageShiftJis = 932;
inline constexpr unsigned kCodePageWindows1252 = 1252;
inline constexpr unsigned kCodePageLatin1 = 28591;
inline constexpr unsigned kCodePageUtf8 = 65001;

// The page that kCodePageAnsi stands for.
unsigned AnsiCodePage();
// Bytes in `codePage` to UTF-16, NULs included; nothing when the bytes are invalid in that
// page (a multi-byte page such as 932 or 65001) or the page is unknown. Single-byte pages
// take every byte: those that 1252 leaves unassigned stand for the code points of their values.
std::optional<std::u16string> MultiByteToWide(unsigned codePage, std::string_view bytes);
// UTF-16 to bytes in `codePage`; characters the page lacks become its default character "?"
// (Windows may write a similar letter instead), and in UTF-8 unpaired surrogates U+FFFD.
std::optional<std::string> WideToMultiByte(unsigned codePage, std::u16string_view text);

// ---- Files -------------------------------------------------------------------------------

struct FileCloser {
  void operator()(std::FILE* file) const {
    if (file) std::fclose(file);
  }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Why a file could not be created or opened, for callers that act on the cause.
enum class FileError {
  kNone,
  kNotFound,      // the file or a folder of its path does not exist
  kAccessDenied,  // no permission, or the path is a directory
  kExists,        // an exclusive creation met an existing file or link
  kInvalidArgument,
  kTooManyOpen,  // no more file handles
  kOther,
};

// A stream, or the cause of failing to get one.
struct OpenedFile {
  FilePtr file;
  FileError error = FileError::kNone;
};

// fopen with a UTF-8 path; `mode` as for fopen, "t" accepted.
std::FILE* OpenFile(std::string_view path, const char* mode);
// Creates the file `path` exclusively, never through an existing file or link, readable and
// writable by its owner only, and opens it for reading and writing in binary mode.
OpenedFile CreateNewFile(std::string_view path);
// 64-bit seek and tell of a stdio stream; origin as for fseek.
bool SeekFile(std::FILE* file, std::int64_t offset, int origin);
std::int64_t TellFile(std::FILE* file);
// The size of the file behind an open stream, or -1.
std::int64_t FileSizeOf(std::FILE* file);
// The size of a named file, nothing when it does not exist or is no regular file.
std::optional<std::int64_t> FileSize(std::string_view path);
bool FileExists(std::string_view path);
bool IsDirectory(std::string_view path);
bool RemoveFile(std::string_view path);

// The status of an open file, from the runtime's 64-bit status call.
struct FileStatus {
  std::uint32_t device = 0;
  std::uint64_t inode = 0;
  std::uint32_t mode = 0;  // type and permission bits as the runtime gives them
  std::int32_t linkCount = 0;
  std::int32_t userId = 0;
  std::int32_t groupId = 0;
  std::uint32_t specialDevice = 0;
  std::int64_t size = 0;              // bytes
  std::int64_t accessTime = 0;        // seconds since 1970-01-01 UTC
  std::int64_t modificationTime = 0;  // seconds since 1970-01-01 UTC
  std::int64_t changeTime = 0;        // seconds since 1970-01-01 UTC
  bool IsRegular() const { return (mode & kTypeMask) == kRegularType; }
  bool IsDirectory() const { return (mode & kTypeMask) == kDirectoryType; }

  // The type bits of `mode`, the same values on every system's runtime.
  static constexpr std::uint32_t kTypeMask = 0170000;
  static constexpr std::uint32_t kRegularType = 0100000;
  static constexpr std::uint32_t kDirectoryType = 0040000;
};
// The runtime's descriptor of a stream, or -1.
int FileDescriptor(std::FILE* file);
// The status of the file behind a descriptor; nothing when the runtime refuses.
std::optional<FileStatus> StatusOfDescriptor(int descriptor);

// ---- Temporary files ---------------------------------------------------------------------

// The temporary folder, ending in a separator: GetTempPathW on Windows, elsewhere TMPDIR or,
// without it, /tmp.
std::string TempFolder();
// A new file in the temporary folder whose name is `prefix` and a few unique characters,
// created exclusively and readable by its owner only, so that nobody can put a link in its
// place first; opened for reading and writing in binary mode, and kept until removed. A
// prefix that holds a separator or a drive is refused (nothing), so the file stays there.
struct TempFile {
  FilePtr file;
  std::string path;
};
std::optional<TempFile> CreateTempFile(std::string_view prefix);
// A new file in the temporary folder whose name starts with `prefix`, created like
// CreateTempFile, that disappears when the stream is closed (or the process ends).
OpenedFile CreateTemporaryStream(std::string_view prefix);
// The identifier of this process.
std::uint32_t ProcessId();

// ---- Environment -------------------------------------------------------------------------

// A variable's value, or nothing. Read from the live environment; names may hold "::".
std::optional<std::string> GetEnvironment(std::string_view name);
// Sets or removes a variable of the live environment; false when the system refuses.
bool SetEnvironment(std::string_view name, std::string_view value);
bool UnsetEnvironment(std::string_view name);
// All variables as (name, value), as they were when the library was loaded.
const std::vector<std::pair<std::string, std::string>>& EnvironmentAtLoad();

// ---- Memory shared with the host --------------------------------------------------------

// The process-wide allocator (the process heap on Windows) that host and library both use for
// blocks either side may free, such as wide-string representations.
void* SharedAlloc(std::size_t bytes);
void SharedFree(void* block);

// ---- User interface ----------------------------------------------------------------------

// Shows a modal message box with the information icon over the focused window (off Windows:
// caption and text on standard error). Tests replace it (platform/TestHooks.h).
void ShowMessageBox(std::u16string_view caption, std::u16string_view text);
// Whether a stream is an interactive terminal (a console on Windows), for output such as a
// progress bar that only a person watching can use; false for files, pipes and null.
bool IsTerminal(std::FILE* stream);
// How many files, pipes and other handles the process holds open: its descriptors where the
// system lists them (Linux), its handle count on Windows; none where it cannot be had.
std::optional<long long> OpenHandleCount();
// Text for a debugger: OutputDebugStringA on Windows; elsewhere standard error, and only when
// the environment variable KALVORN_DEBUG_OUTPUT is set and not empty.
void DebugOutput(const char* text);

}  // namespace platform
