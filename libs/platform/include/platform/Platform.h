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

// ---- Dynamic libraries -------------------------------------------------------------------

// A loaded dynamic library; unloaded when destroyed.
class Library {
 public:
  // Loads the library at `path`; null when it cannot be loaded.
  static std::unique_ptr<Library> Open(std::string_view path);
  ~Library();
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  // The address of an exported symbol, by name; null when absent.
  void* Symbol(const char* name) const;
  // The address of an export by ordinal (Windows); null elsewhere or when absent.
  void* Ordinal(unsigned ordinal) const;

 private:
  explicit Library(void* handle) : handle_(handle) {}
  void* handle_;
};

// The text the system gives for the error code of the last failed system call.
std::string LastSystemErrorText();

// ---- Code pages --------------------------------------------------------------------------

inline constexpr unsigned kCodePageAnsi = 0;  // the system's ANSI page (1252 off Windows)
inline constexpr unsigned kCodePageShiftJis = 932;
inline constexpr unsigned kCodePageWindows1252 = 1252;
inline constexpr unsigned kCodePageLatin1 = 28591;
inline constexpr unsigned kCodePageUtf8 = 65001;

// The page that kCodePageAnsi stands for.
unsigned AnsiCodePage();
// Bytes in `codePage` to UTF-16; nothing when the bytes are invalid in that page (932, 65001)
// or the page is unknown.
std::optional<std::u16string> MultiByteToWide(unsigned codePage, std::string_view bytes);
// UTF-16 to bytes in `codePage`; characters the page lacks become its default character.
std::optional<std::string> WideToMultiByte(unsigned codePage, std::u16string_view text);

// ---- Files -------------------------------------------------------------------------------

struct FileCloser {
  void operator()(std::FILE* file) const {
    if (file) std::fclose(file);
  }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// fopen with a UTF-8 path; `mode` as for fopen, "t" accepted.
std::FILE* OpenFile(std::string_view path, const char* mode);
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

// ---- Temporary files ---------------------------------------------------------------------

// The temporary folder (TMPDIR off Windows), ending in a separator.
std::string TempFolder();
// A new file in the temporary folder whose name starts with `prefix`, created exclusively
// and readable by its owner only; opened for reading and writing in binary mode.
struct TempFile {
  FilePtr file;
  std::string path;
};
std::optional<TempFile> CreateTempFile(std::string_view prefix);
// The identifier of this process.
std::uint32_t ProcessId();

// ---- Environment -------------------------------------------------------------------------

// A variable's value, or nothing. Read from the live environment.
std::optional<std::string> GetEnvironment(std::string_view name);
// All variables as (name, value), as they were when the library was loaded.
const std::vector<std::pair<std::string, std::string>>& EnvironmentAtLoad();

// ---- Memory shared with the host --------------------------------------------------------

// The process-wide allocator (the process heap on Windows) that host and library both use for
// blocks either side may free, such as wide-string representations.
void* SharedAlloc(std::size_t bytes);
void SharedFree(void* block);

// ---- User interface ----------------------------------------------------------------------

// Shows a modal message box over the focused window. Unattended runs replace it.
using MessageBoxHandler = void (*)(std::u16string_view caption, std::u16string_view text);
void ShowMessageBox(std::u16string_view caption, std::u16string_view text);
// Installs `handler` in place of the system box (null restores it); returns the previous one.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);
// Text for a debugger (OutputDebugStringA on Windows, standard error elsewhere).
void DebugOutput(const char* text);

}  // namespace platform
