// The directory of a V8 compound document: its entries by path, and the walk that makes a
// block of every DGN stream under an entry.
#include "dgn/DgnLaolaStorage.h"

#include <set>
#include <vector>

#include "DgnLaolaBlockPaths.h"
#include "DgnLog.h"

using namespace dgn_laola;

namespace {

constexpr std::uint64_t kMinimumStream = 14;  // shorter streams hold no zlib stream

}  // namespace

// Fills entries_ by walking the directory tree with an explicit stack, so a deep tree costs no
// call depth. Paths of storages end in a slash and those of streams do not, which is why
// ReadMdEntry asks for its storage with the slash. The root's own name is in no path.
DgnError DgnLaolaStorage::CreateEntryList() {
  constexpr const char* kMethod = "DgnLaolaStorage::CreateEntryList";
  TLaolaDirectoryEntry* root = nullptr;
  DGN_LOG_TRY(kMethod, GetRootEntry(&root));
  if (!root) return DgnNullError(GetLogger(), kMethod);
  struct Visit {
    TLaolaDirectoryEntry* entry;
    TString parent;
  };
  std::set<const TLaolaDirectoryEntry*> visited{root};
  // Child first, then the right and the left sibling: the order of a recursive walk.
  std::vector<Visit> pending;
  auto push = [&](std::uint32_t dirId, TLaolaDirectoryEntry* entry, const TString& parent) {
    // A null entry with a valid id is pushed on purpose: the loop below reports it as a broken
    // link.
    if (dirId != TLaolaDirectoryEntry::kNoDirId && !visited.count(entry)) pending.push_back({entry, parent});
  };
  push(root->childDirId, root->child.get(), TString());
  while (!pending.empty()) {
    Visit visit = std::move(pending.back());
    pending.pop_back();
    if (!visit.entry) return DgnLogged(GetLogger(), kMethod, kInvalidValue);  // a link without its entry
    // An entry can be pushed twice before its first visit, so this insertion is what decides. It
    // also ends the walk on links that form a loop.
    if (!visited.insert(visit.entry).second) continue;
    TLaolaDirectoryEntry& entry = *visit.entry;
    TString path = visit.parent;
    if (entry.type == TLaolaDirectoryEntry::kStorage || entry.type == TLaolaDirectoryEntry::kStream) {
      path += entry.name;
      if (entry.type == TLaolaDirectoryEntry::kStorage) path += '/';
      if (entry.type == TLaolaDirectoryEntry::kStream) {
        if (GetLogger()) {
          TString line;
          (void)line.Format("Entry : %s\n", path.CStr());
          DgnLogText(GetLogger(), 2, line.CStr());
        }
      }
      // Entries of other types get no row, but their links are still followed, and their children
      // take the parent's path unchanged.
      entries_[path] = DgnStructuredEntry::Create(path, &entry);
    }
    // Siblings share the parent's path and children extend it. The child goes last because the
    // stack hands out the last one first.
    push(entry.leftDirId, entry.left.get(), visit.parent);
    push(entry.rightDirId, entry.right.get(), visit.parent);
    push(entry.childDirId, entry.child.get(), path);
  }
  return kSuccess;
}

// On failure entry is left as it was. On success it points into entries_, which keeps ownership.
DgnError DgnLaolaStorage::FindEntry(const TString& path, DgnFileEntry*& entry) {
  const auto found = entries_.find(path);
  if (found == entries_.end()) return kLaolaNoDirectory;
  entry = found->second.get();
  return kSuccess;
}

DgnError DgnLaolaStorage::OpenEntryStream(DgnFileEntry* entry, std::uint64_t size,
                                          std::unique_ptr<TFile>& out) {
  auto* structured = dynamic_cast<DgnStructuredEntry*>(entry);
  if (!structured) return kInvalidValue;
  return GetEntryStream(structured->directoryEntry, size, out);
}

DgnError DgnLaolaStorage::ReadEntry(const TString& name) {
  DgnFileEntry* entry = nullptr;
  if (DgnError found = FindEntry(name, entry); !found.IsOk()) {
    // A name that is absent counts as success, so a file without that storage simply yields no
    // blocks.
    return found.GetCode() == kLaolaNoDirectory ? DgnError(kSuccess) : found;
  }
  auto* structured = dynamic_cast<DgnStructuredEntry*>(entry);
  if (!structured || !structured->directoryEntry) return kNullPointer;
  // The empty parent path makes block paths begin at this entry's own name, and the flag keeps the
  // walk out of its siblings.
  DGN_LOG_TRY("DgnLaolaStorage::ReadEntry", ProcessEntry(structured->directoryEntry, TString(), true));
  return kSuccess;
}

// Walks the tree under start and has MakeBlock turn each control stream into a block. Here every
// path ends in a slash, streams included, unlike the keys of entries_. A failure ends the walk,
// but blocks made before it stay in blocks_.
DgnError DgnLaolaStorage::ProcessEntry(TLaolaDirectoryEntry* start, const TString& parentPath,
                                       bool noSiblings) {
  constexpr const char* kMethod = "DgnLaolaStorage::ProcessEntry";
  struct Visit {
    TLaolaDirectoryEntry* entry;
    TString parent;
    bool siblings;
  };
  std::vector<Visit> pending{{start, parentPath, !noSiblings}};
  while (!pending.empty()) {
    Visit visit = std::move(pending.back());
    pending.pop_back();
    if (!visit.entry) return DgnNullError(GetLogger(), kMethod);
    TLaolaDirectoryEntry& entry = *visit.entry;
    TString path = visit.parent;
    path += entry.name;
    path += '/';
    if (entry.streamSize >= static_cast<std::int32_t>(kMinimumStream) && IsControlStreamName(path)) {
      DGN_LOG_TRY(kMethod, MakeBlock(entry, path));
    }
    // Only the start entry can have its siblings left out. Those of a child belong to the same
    // storage, so below the start they are followed.
    if (visit.siblings) {
      if (entry.leftDirId != TLaolaDirectoryEntry::kNoDirId)
        pending.push_back({entry.left.get(), visit.parent, true});
      if (entry.rightDirId != TLaolaDirectoryEntry::kNoDirId) {
        pending.push_back({entry.right.get(), visit.parent, true});
      }
    }
    if (entry.childDirId != TLaolaDirectoryEntry::kNoDirId)
      pending.push_back({entry.child.get(), path, true});
  }
  return kSuccess;
}
