// One directory entry of a compound document.
#include "base/file/laola/TLaolaDirectoryEntry.h"

#include <vector>

#include "LaolaLog.h"

namespace {

// Record offsets.
constexpr std::int64_t kName = 0, kNameLength = 64, kType = 66, kColour = 67, kLeft = 68, kRight = 72,
                       kChild = 76, kClassId = 80, kUserFlags = 96, kCreationTime = 100,
                       kModificationTime = 108, kFirstSecId = 116, kStreamSize = 120;
// A type above this is logged by Initialize but kept, and parsing goes on; the colour limit below
// works the same way.
constexpr std::uint16_t kHighestType = 5;
constexpr std::uint32_t kHighestColour = 1;

}  // namespace

// Logs the failure of `expr` under the operation's quoted name and returns it.
#define ENTRY_TRY(operation, expr)                                                                   \
  do {                                                                                               \
    if (TError entry_error_ = (expr); !entry_error_.IsOk()) {                                        \
      if (laola::Passes(logger, laola::kError))                                                      \
        laola::LogError(logger, __FILE__, "\"" operation "\"", __LINE__, entry_error_.GetMessage()); \
      return entry_error_;                                                                           \
    }                                                                                                \
  } while (false)

// Left to the member pointers, destruction would recurse once per link, and a long chain of
// siblings could exhaust the call stack.
TLaolaDirectoryEntry::~TLaolaDirectoryEntry() {
  // Detach the subtree and delete it entry by entry from an explicit stack.
  std::vector<std::unique_ptr<TLaolaDirectoryEntry>> pending;
  // Moving the links out leaves the entry without sub-entries, so its own destructor finds nothing
  // more to do. For 10000 entries linked only through left, pending holds one entry at a time.
  auto detach = [&pending](TLaolaDirectoryEntry& entry) {
    for (auto* link : {&entry.left, &entry.right, &entry.child})
      if (*link) pending.push_back(std::move(*link));
  };
  detach(*this);
  while (!pending.empty()) {
    // The entry must be held by a local pointer here, because detach pushes onto pending, which
    // may move the vector's storage.
    std::unique_ptr<TLaolaDirectoryEntry> entry = std::move(pending.back());
    pending.pop_back();
    detach(*entry);
  }  // each entry goes with no sub-entries left
}

// Decodes the fields in turn and returns at the first failed read, with the fields before it
// already set. The last field ends at byte 120 + 4 = 124, so a shorter record fails. ENTRY_TRY
// logs such a failure before returning it.
TError TLaolaDirectoryEntry::Initialize(const TByteBuffer& record) {
  laola::Log(logger, laola::kDebug, "Parsing a directory entry\n");
  std::uint16_t nameLength = 0;
  ENTRY_TRY("Initialize", record.ReadU16(kNameLength, &nameLength));
  // The length counts bytes with the terminator; it is used as a count of units, so the read
  // covers twice the name and ends at the terminator.
  const auto units =
      static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(nameLength)));
  // For the name "Data" the stored length is 10 bytes, so 10 units or 20 bytes must lie within the
  // record, and the text stops at the zero unit after the fourth letter. A name of 31 letters has
  // length 64 and needs 128 bytes.
  ENTRY_TRY("Initialize", record.ReadUtf16String(kName, units, name));

  std::uint8_t byte = 0;
  ENTRY_TRY("Initialize", record.ReadU8(kType, &byte));
  type = byte;
  if (type > kHighestType)
    laola::Log(logger, laola::kError, "Directory type must be 0 to 5, not %i\n", int{type});
  ENTRY_TRY("Initialize", record.ReadU8(kColour, &byte));
  colour = byte;
  if (colour > kHighestColour)
    laola::Log(logger, laola::kError, "Color of node must be 1 or 0, not %i\n", static_cast<int>(colour));

  ENTRY_TRY("Initialize", record.ReadU32(kLeft, &leftDirId));
  ENTRY_TRY("Initialize", record.ReadU32(kRight, &rightDirId));
  ENTRY_TRY("Initialize", record.ReadU32(kChild, &childDirId));
  ENTRY_TRY("Initialize", record.ReadGuid(kClassId, &classId));
  ENTRY_TRY("Initialize", record.ReadU32(kUserFlags, &userFlags));
  ENTRY_TRY("Initialize", record.ReadU64(kCreationTime, &creationTime));
  ENTRY_TRY("Initialize", record.ReadU64(kModificationTime, &modificationTime));
  std::uint32_t value = 0;
  ENTRY_TRY("Initialize", record.ReadU32(kFirstSecId, &value));
  // Stored as signed, so the special sector ids become negative numbers: 0xFFFFFFFE, the end of a
  // chain, turns into -2.
  firstSecId = static_cast<std::int32_t>(value);
  ENTRY_TRY("Initialize", record.ReadU32(kStreamSize, &value));
  streamSize = static_cast<std::int32_t>(value);

  // Both calls read the fields decoded above, so they have to come after the last read.
  CheckStreamSize();
  LogFields();
  return kSuccess;
}

// Compares the type with the stream size: stream and root entries are expected to have data, and
// the other types are not. A mismatch is only logged as a warning, and Initialize still succeeds.
void TLaolaDirectoryEntry::CheckStreamSize() const {
  const bool streamType = type == kStream || type == kRoot;
  if (streamSize < 1 && streamType)
    laola::Log(logger, laola::kWarning,
               "The directory indicates it has no stream, while it's a User Storage directory or a Root "
               "directory\n");
  if (streamSize >= 1 && !streamType)
    laola::Log(
        logger, laola::kWarning,
        "The directory indicates it has a stream, while it's neither a User Storage directory nor a Root "
        "directory\n");
}

void TLaolaDirectoryEntry::LogFields() const {
  // One test up front avoids formatting the class id and opening a block when debug output is off.
  // The block closes when the function returns, so the lines below all fall inside it.
  if (!laola::Passes(logger, laola::kDebug)) return;
  laola::Block block(logger, laola::kDebug);
  laola::Log(logger, laola::kDebug, "Name : %s | Type : %i | Color : %i\n", name.CStr(), int{type},
             static_cast<int>(colour));
  laola::Log(logger, laola::kDebug,
             "Left child DirId : %i\t| Right child DirId : %i | Root node entry DirId : %i\n",
             static_cast<int>(leftDirId), static_cast<int>(rightDirId), static_cast<int>(childDirId));
  laola::Log(logger, laola::kDebug, "UUID : %s\n", classId.ToString().c_str());
  laola::Log(logger, laola::kDebug,
             "User flags : %#x | Creation timestamp : %llu | Modification timestamp : %llu\n", userFlags,
             static_cast<unsigned long long>(creationTime),
             static_cast<unsigned long long>(modificationTime));
  laola::Log(logger, laola::kDebug,
             "First sector or short sector SecId for the stream : %i | Stream size : %i bytes\n", firstSecId,
             streamSize);
}

// Error-code form of the overload without arguments, whose result it stores in *has. A null
// pointer is logged and answered with kNullPointer.
TError TLaolaDirectoryEntry::HasStream(bool* has) const {
  if (!has) {
    if (laola::Passes(logger, laola::kError))
      laola::LogError(logger, __FILE__, "\"HasStream\"", __LINE__, laola::kNullText);
    return kNullPointer;
  }
  *has = HasStream();
  return kSuccess;
}
