// Splitting, normalising, joining and resolving paths. Paths use backslashes and know drive
// letters; the platform maps them at each file-system call.
#include <string>
#include <string_view>
#include <vector>

#include "base/IntegerScan.h"
#include "base/file/TFileUtils.h"

namespace {

constexpr char kSeparator = '\\';
constexpr std::string_view kSeparators = "\\/";

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// Whether the text starts as a number that "%d" would read: blanks, a sign, a digit.
bool ReadsAsNumber(std::string_view text) {
  return ScanLeadingInteger(text, IntegerRadix::kDecimal).digits > 0;
}

// Where the extension starts (the size when there is none). Scanning back from the end, a
// dot followed by a number is remembered and passed; the first other dot starts the
// extension; the first character never does.
std::size_t ExtensionStart(std::string_view path) {
  std::size_t remembered = path.size();
  for (std::size_t i = path.size(); i-- > 1;) {
    if (IsSeparator(path[i])) break;
    if (path[i] != '.') continue;
    const std::size_t next = path.find('.', i + 1);
    const std::string_view after =
        path.substr(i + 1, (next == std::string_view::npos ? path.size() : next) - i - 1);
    if (!ReadsAsNumber(after)) return i;
    remembered = i;
  }
  return remembered;
}

void ToBackslashes(std::string& text) {
  for (char& c : text)
    if (c == '/') c = kSeparator;
}

bool IsDrive(std::string_view component, std::size_t index) {
  return index == 0 && component.size() == 2 && component[1] == ':';
}

// A component that a following ".." may cancel.
bool IsFolderName(std::string_view component, std::size_t index) {
  return !component.empty() && component != "." && component != ".." && !IsDrive(component, index);
}

}  // namespace

namespace VEXO::TFileUtils {

TError SplitPath(const TString& path, TString& drive, TString& directory, TString& name, TString& extension) {
  if (path.IsEmpty()) return kSplitPathFailure;
  drive = directory = name = extension = TString();
  const std::string_view p = path.View();
  const std::size_t ext = ExtensionStart(p);
  const std::size_t sep = ext == 0 ? std::string_view::npos : p.find_last_of(kSeparators, ext - 1);
  TString parts[4];  // drive, directory, name, extension
  if (sep == std::string_view::npos) {
    parts[2] = TString(std::string(p.substr(0, ext)).c_str());
  } else {
    parts[2] = TString(std::string(p.substr(sep + 1, ext - sep - 1)).c_str());
    if (p.size() > 1 && p[1] == ':') {
      // A drive must be followed by a separator: "C:dir\file" cannot be split.
      if (p.find_first_of(kSeparators, 2) != 2) return kAllocationError;
      parts[0] = TString(std::string(p.substr(0, 2)).c_str());
      parts[1] = TString(std::string(p.substr(2, sep - 1)).c_str());
    } else {
      parts[1] = TString(std::string(p.substr(0, sep + 1)).c_str());
    }
  }
  parts[3] = TString(std::string(p.substr(ext)).c_str());
  drive = parts[0];
  directory = parts[1];
  name = parts[2];
  extension = parts[3];
  return kSuccess;
}

TError NormalizePath(TString& path, bool trailingSeparator) {
  std::string text(path.View());
  ToBackslashes(text);
  // From the second character on, so that a leading pair (a network path) stays.
  for (std::size_t at = text.find("\\\\", 1); at != std::string::npos; at = text.find("\\\\", at + 1))
    text.erase(at, 1);
  if (trailingSeparator && !text.empty() && text.back() != kSeparator) text += kSeparator;
  if (text != path.View()) path = TString::FromBytes(text);
  return kSuccess;
}

TString JoinPath(const TString& directory, const TString& name) {
  std::string joined(directory.View());
  if (!joined.empty() && !IsSeparator(joined.back())) joined += '/';
  joined += name.View();
  TString result = TString::FromBytes(joined);
  (void)NormalizePath(result, false);
  return result;
}

void ResolveParentFolders(TString& path) {
  std::string text(path.View());
  ToBackslashes(text);
  std::vector<std::string_view> components;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find(kSeparator, start);
    components.push_back(std::string_view(text).substr(start, end == std::string::npos ? end : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  std::vector<std::string_view> kept;
  for (std::size_t i = 0; i < components.size(); ++i) {
    // A ".." followed by a separator cancels the nearest folder name before it, with the "."
    // components in between.
    if (components[i] == ".." && i + 1 < components.size()) {
      std::size_t j = kept.size();
      while (j > 0 && kept[j - 1] == ".")
        --j;
      if (j > 0 && IsFolderName(kept[j - 1], j - 1)) {
        kept.resize(j - 1);
        continue;
      }
    }
    kept.push_back(components[i]);
  }
  std::string resolved;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) resolved += kSeparator;
    resolved += kept[i];
  }
  if (resolved != path.View()) path = TString::FromBytes(resolved);
}

}  // namespace VEXO::TFileUtils

TPathParts::TPathParts(const TString& path) {
  status = VEXO::TFileUtils::SplitPath(path, drive, directory, name, extension);
}
