// The assembly file search. Paths are UTF-16 on both sides; the standard library's paths do the
// folder work. Off Windows a search maps backslashes to slashes and ignores case, since the
// names stored in design files were written on Windows.
#include "kernel/QxReading.h"

#include "src/object/KernelState.h"

#include <filesystem>
#include <map>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr bool kWindowsPaths = fs::path::preferred_separator == L'\\';

QxKernelState& State() {
  return KernelState();
}

fs::path ToPath(const QxWideString& text) {
  std::u16string s = text.Text() != nullptr ? text.Text() : u"";
  if (!kWindowsPaths) {
    for (char16_t& c : s) {
      if (c == u'\\') c = u'/';
    }
  }
  return fs::path(s);
}

bool IsRegularFile(const fs::path& p) {
  std::error_code error;
  return fs::is_regular_file(p, error);
}

bool IsFolder(const fs::path& p) {
  std::error_code error;
  return fs::is_directory(p, error);
}

char16_t Fold(char16_t c) {
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool SameIgnoringCase(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Fold(a[i]) != Fold(b[i])) return false;
  }
  return true;
}

// `p` with each component spelled as on disk, matching case-insensitively where the exact
// spelling does not exist; empty when some component is missing.
fs::path ResolveCase(const fs::path& p) {
  std::error_code error;
  if (fs::exists(p, error) || kWindowsPaths) return p;
  fs::path resolved = p.has_root_path() ? p.root_path() : fs::path(".");
  for (const fs::path& part : p.relative_path()) {
    fs::path next = resolved / part;
    if (part == "." || part == ".." || fs::exists(next, error)) {
      resolved = next;
      continue;
    }
    bool found = false;
    for (fs::directory_iterator it(resolved, error), end; !error && it != end; it.increment(error)) {
      if (SameIgnoringCase(it->path().filename().u16string(), part.u16string())) {
        resolved = it->path();
        found = true;
        break;
      }
    }
    if (!found) return {};
  }
  return p.has_root_path() ? resolved : resolved.lexically_relative(".");
}

// The key of a file: its canonical path, case-folded where the file system ignores case.
fs::path Canonical(const fs::path& p) {
  std::error_code error;
  fs::path c = fs::weakly_canonical(p, error);
  if (error) c = fs::absolute(p, error).lexically_normal();
  if (!kWindowsPaths) return c;
  std::u16string folded = c.u16string();
  for (char16_t& ch : folded)
    ch = Fold(ch);
  return fs::path(folded);
}

// The folder a search path names: itself when it is a folder, else the folder of the file.
fs::path FolderOf(const fs::path& searchPath) {
  fs::path resolved = ResolveCase(searchPath);
  if (!resolved.empty() && IsFolder(resolved)) return resolved;
  return searchPath.parent_path();
}

}  // namespace

int QxAssemblySearchData::AddSearchPath(const QxWideString& path, const QxWideString& extension, int flags) {
  items_.Add({path, extension, flags});
  return 0;
}

int QxAssemblySearchData::FindFile(const QxWideString& target, QxWideString& found) const {
  const fs::path wanted = ToPath(target);
  if (wanted.empty()) return 1;
  std::vector<fs::path> candidates{wanted};
  const fs::path name = wanted.filename();
  if (!name.empty()) {
    for (const QxAssemblySearchItem& item : items_) {
      const fs::path searchPath = ToPath(item.path);
      if (!searchPath.empty()) candidates.push_back(FolderOf(searchPath) / name);
    }
  }
  for (const fs::path& candidate : candidates) {
    const fs::path file = ResolveCase(candidate);
    if (file.empty() || !IsRegularFile(file)) continue;
    const fs::path key = Canonical(file);
    // A search path that names this very file gives its own spelling (the referencing file).
    fs::path spelling;
    for (const QxAssemblySearchItem& item : items_) {
      const fs::path searchPath = ToPath(item.path);
      const fs::path resolved = ResolveCase(searchPath);
      if (!resolved.empty() && IsRegularFile(resolved) && Canonical(resolved) == key) {
        spelling = fs::path(item.path.Text());
        break;
      }
    }
    auto [it, added] = State().spellings.try_emplace(key, spelling.empty() ? file : spelling);
    found = QxWideString(it->second.u16string().c_str());
    return 0;
  }
  return 1;
}
