#include <cstring>

#include "DgnReader.h"
#include "DgnV7Fields.h"
#include "dgn/DgnElements.h"

namespace {

enum TagType : std::uint32_t { kTagText = 1, kTagWord = 3, kTagReal = 4, kTagWord5 = 5 };

// One tag definition at `p` (name, id, prompt, value type, default value), and `p` moved past
// it; false when it does not fit the record.
bool ReadTagDefinition(DgnFileStorage& storage, std::uint64_t& p, DGNTagDefinition& tag) {
  bool terminated = false;
  const std::uint64_t a = DgnRecordTextLength(storage, p, terminated);
  if (!terminated) return false;
  tag.name = DgnRecordText(storage, p, a);
  tag.id = storage.GetUInt16(p + a + 1);
  const std::uint64_t b = DgnRecordTextLength(storage, p + a + 3, terminated);
  if (!terminated) return false;
  tag.prompt = DgnRecordText(storage, p + a + 3, b);
  const std::uint64_t q = p + a + 3 + b;
  if (!storage.RecordBytes(q + 1, 2)) return false;
  tag.valueType = storage.GetUInt16(q + 1);
  switch (tag.valueType) {
    case kTagText: {
      const std::uint64_t c = DgnRecordTextLength(storage, q + 8, terminated);
      if (!terminated) return false;
      tag.text = DgnRecordText(storage, q + 8, c);
      p = q + 9 + c;
      return true;
    }
    case kTagWord:
    case kTagWord5:
      tag.word = storage.GetUInt32(q + 8);
      p = q + 12;
      return true;
    case kTagReal:
      tag.real = storage.GetVaxDouble(q + 8);
      p = q + 16;
      return true;
    default:
      p = q + 12;
      return true;
  }
}

}  // namespace

DgnError DGNElemTagSet::Parse(DgnFileStorage& storage) {
  constexpr const char* kMethod = "DGNElemTagSet::Parse";
  DGN_TRY(DgnV7Core(storage, *this, kMethod));
  tagCount = storage.GetUInt16(44);
  secondWord = storage.GetUInt16(46);
  bool terminated = false;
  const std::uint64_t nameLength = DgnRecordTextLength(storage, 48, terminated);
  setName = TString(DgnRecordText(storage, 48, nameLength).c_str());
  const auto linkages = LinkageBytes();
  static constexpr std::uint8_t kAssociation[4] = {0x03, 0x10, 0x2F, 0x7D};
  if (linkages.size() >= 8 && std::memcmp(linkages.data(), kAssociation, 4) == 0) {
    setNumber = linkages[4] | (linkages[5] << 8);
  }
  // Definitions follow the name; one that does not fit the record ends the list.
  std::uint64_t p = 50 + nameLength;
  for (std::uint32_t i = 0; i < tagCount; ++i) {
    DGNTagDefinition tag;
    if (!ReadTagDefinition(storage, p, tag)) break;
    definitions.push_back(std::move(tag));
  }
  return kSuccess;
}

DgnError DGNElemTagValue::Parse(DgnFileStorage& storage) {
  constexpr const char* kMethod = "DGNElemTagValue::Parse";
  if (storage.GetVersion() == kDgnV8) {
    DgnReader in(storage, kMethod);
    return in.Begin(*this);
  }
  DGN_TRY(DgnV7Core(storage, *this, kMethod));
  valueType = storage.GetUInt16(74);
  setNumber = storage.GetUInt32(68);
  tagId = storage.GetUInt16(72);
  word150 = storage.GetUInt16(150);
  switch (valueType) {
    case kTagText:
      text = DgnRecordText(storage, 154, UINT64_MAX);
      break;
    case kTagWord:
      word = storage.GetUInt32(154);
      break;
    case kTagReal:
      real = storage.GetVaxDouble(154);
      break;
    default:
      break;
  }
  return kSuccess;
}
