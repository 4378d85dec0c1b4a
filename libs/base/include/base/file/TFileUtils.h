// File, path and environment utilities: splitting, normalising and joining paths (which use
// backslashes and know drive letters), unique temporary names, stdio streams opened by
// TString paths with registration in the host's registry of open files, the status of an
// open file and a snapshot of the environment.
#pragma once

#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

#include "base/TError.h"
#include "base/TString.h"

namespace VEXO::TFileUtils {

// Splits a path into drive ("C:"), directory (with its last separator), name and extension
// (with its '.'; numeric extensions such as ".001" join the one before). Code 5 for an empty
// path (nothing changed); code 8 for a drive followed by a folder without separator
// ("C:dir\file"), with the four parts left empty.
TError SplitPath(const TString& path, TString& drive, TString& directory, TString& name, TString& extension);

// Slashes become backslashes, doubled backslashes after the first character become one, and
// with `trailingSeparator` a backslash ends a non-empty path. Returns 0.
TError NormalizePath(TString& path, bool trailingSeparator);

// `directory` and `name` with one separator between them (none after an empty directory or
// one that ends in a separator), normalised without trailing separator.
TString JoinPath(const TString& directory, const TString& name);

// Cancels each whole ".." component that follows a component against the nearest preceding
// folder name, passing over "." components; a drive, the root and other ".." are never
// cancelled, so leading parent steps stay.
void ResolveParentFolders(TString& path);

// A path that names no file of anybody else: with an empty extension a new private file in the
// temporary folder, reserved for the caller, whose name starts with the prefix and the process
// id in hexadecimal; otherwise the first name "<temp folder>\<prefix><pid><n>.<extension>" that
// does not exist. Empty on failure.
TString MakeTempFileName(const TString& prefix, const TString& extension);

// Opens a stream; null for an empty path or when the file cannot be opened. With `autoClose`
// the stream is entered in the innermost section of the host's registry of open files.
std::FILE* OpenFile(const TString& path, const TString& mode, bool autoClose);
// Unregisters the stream, then closes it; the close's result (0 for null).
int CloseFile(std::FILE* stream);

namespace AutoCloseSection {
// The environment variable that holds the registry's address, written as by "%p".
inline constexpr const char* kVariable = "VEXO::TFileUtils::AutoCloseSection";
void Register(std::FILE* stream);
void Unregister(std::FILE* stream);
}  // namespace AutoCloseSection

}  // namespace VEXO::TFileUtils

// The parts of a path (see VEXO::TFileUtils::SplitPath).
struct TPathParts {
  explicit TPathParts(const TString& path);

  TString drive;
  TString directory;
  TString name;
  TString extension;
  TError status;
};

// The status of an open file.
struct TFileStatus {
  std::uint32_t device = 0;
  std::uint16_t inode = 0;
  std::uint16_t mode = 0;
  std::int16_t linkCount = 0;
  std::int16_t userId = 0;
  std::int16_t groupId = 0;
  std::uint32_t specialDevice = 0;
  std::int64_t size = 0;        // bytes
  std::int64_t accessTime = 0;  // seconds since 1970-01-01 UTC
  std::int64_t modificationTime = 0;
  std::int64_t changeTime = 0;
};

// The runtime's descriptor of a stream (-1 for null).
int GetFileDescriptor(std::FILE* stream);
// 0 on success; -1 for a null record or when the status cannot be had.
int GetFileStatus(int descriptor, TFileStatus* record);

// The process environment as (name, value) pairs of UTF-8 text, in the order of the block;
// entries without '=' are left out.
std::vector<std::pair<TString, TString>> GetEnvironmentPairs();
