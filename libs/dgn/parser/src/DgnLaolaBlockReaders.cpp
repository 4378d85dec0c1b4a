// The records of one block: element records, and the property records of association blocks.
#include "dgn/DgnLaolaStorage.h"

#include "DgnLog.h"
#include "DgnReader.h"
#include "dgn/DgnElements.h"
#include "dgn/DgnGlobalProperty.h"

DgnError DgnLaolaStorage::ReadBlock(DgnV8Block& block, DgnElementList& list) {
  constexpr const char* kMethod = "DgnLaolaStorage::ReadBlock";
  if (block.released || block.size == 0) return kSuccess;  // an empty block holds no records
  DGN_TRY(OpenBlock(block));
  // A record that fails costs itself (and a header its children) when it can be framed, and
  // the rest of its block when it cannot; either way it is counted and the block reads on.
  auto damaged = [&](const DgnError& failure) {
    (void)DgnLogged(GetLogger(), kMethod, failure);
    ++damagedRecords_;
  };
  for (;;) {
    DgnElementPtr element;
    const DgnError read = ReadElement(element);
    if (read.IsOk() && element) {
      DgnError children = kSuccess;
      if (auto* header = DgnCast<DGNElemHeader>(element.get())) children = ParseSubElements(*header);
      list.push_back(std::move(element));
      if (children.IsOk()) continue;
      if (children.GetCode() != kEndOfArchive) damaged(children);
      break;
    }
    if (read.GetCode() == kNotSupported) continue;
    if (read.GetCode() == kEndOfArchive) break;
    damaged(read);
    std::uint64_t ignored = 0;
    if (!RecoverV8(element, read, ignored).IsOk()) break;
  }
  currentArchive_.reset();
  return kSuccess;
}

DgnError DgnLaolaStorage::ReadBlockAssociation(DgnV8Block& block, DgnElementList& list) {
  if (block.released || block.size == 0) return kSuccess;
  DGN_TRY(OpenBlock(block));
  // Framing only: the end of the block is the normal end of its records, and says nothing.
  DgnByteReader in(currentArchive_.get(), nullptr, "DgnLaolaStorage::ReadBlockAssociation");
  DgnError result = kSuccess;
  do {
    const std::uint64_t start = in.Position();
    DGNGlobalPropertyHeader header;
    if (header.Parse(*this).GetCode() == kEndOfArchive) {
      result = kEndOfArchive;
      break;
    }
    const std::uint64_t end = start + DGNGlobalPropertyHeader::kSize + header.elementSize;
    for (std::uint32_t i = 0; i < header.propertyCount && in.Position() < end; ++i) {
      const std::uint64_t at = in.Position();
      DgnElementPtr property;
      const DgnError read = ReadGlobalProperty(block.path, header.ownerElementId, i, property);
      if (read.IsOk() && property) list.push_back(std::move(property));
      // Code 2 may come from a property's own payload (an inflated buffer that ends early);
      // only the end of the block ends the record, and the property costs only itself. A failed
      // property that read nothing leaves nothing further to read: the count is the file's and
      // may be in the billions.
      if (read.GetCode() == kEndOfArchive && in.AtEnd()) break;
      if (!read.IsOk() && in.Position() == at) break;
    }
    std::uint32_t trailing = 0;
    if (in.U32(trailing).GetCode() == kEndOfArchive) {
      result = kEndOfArchive;
      break;
    }
    if (in.Position() != end) result = in.Seek(static_cast<std::int64_t>(end));
  } while (result.IsOk() && !in.AtEnd());
  currentArchive_.reset();
  return result;
}
