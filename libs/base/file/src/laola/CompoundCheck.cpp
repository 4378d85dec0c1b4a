// Structural check of a compound document (see CompoundCheck.h).
#include "base/file/laola/CompoundCheck.h"

#include <cstdlib>
#include <cstring>

#include "platform/Platform.h"

namespace {

// Loads the header, the sector allocation table (FAT), the mini FAT and the directory of a
// compound document, and gives up when one of its checks fails. cfb_open_with_allocators runs the
// four readers in that order: the header supplies the sector size and the start sectors, and the
// FAT is needed to follow the chains that hold the mini FAT and the directory. All of them work on
// one cfb_context, which also collects the allocations, so cfb_close can free a partly loaded
// document.
constexpr std::uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr std::uint32_t kHeaderSize = 512;
constexpr std::size_t kHeaderDifatEntries = 109;
constexpr std::uint32_t kMiniStreamCutoff = 4096;
constexpr std::uint32_t kNoId = 0xFFFFFFFF;  // FREESECT and "no sibling"
constexpr std::uint32_t kDirEntrySize = 128;

// Header offsets.
constexpr std::size_t kMinorVersion = 24, kMajorVersion = 26, kByteOrder = 28, kSectorShift = 30,
                      kMiniSectorShift = 32, kReserved16 = 34, kReserved32 = 36, kDirectorySectorCount = 40,
                      kFatSectorCount = 44, kFirstDirectorySector = 48, kMiniStreamCutoffAt = 56,
                      kFirstMiniFatSector = 60, kFirstDifatSector = 68, kDifatSectorCount = 72,
                      kHeaderDifat = 76;

std::uint16_t U16(const std::uint8_t* at) {
  return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}
std::uint32_t U32(const std::uint8_t* at) {
  return std::uint32_t{at[0]} | (std::uint32_t{at[1]} << 8) | (std::uint32_t{at[2]} << 16) |
         (std::uint32_t{at[3]} << 24);
}
// The special sector ids have their top bit set, for example 0xFFFFFFFE for the end of a chain and
// 0xFFFFFFFF for a free sector, so a single sign test recognises them.
bool IsNegative(std::uint32_t id) {
  return static_cast<std::int32_t>(id) < 0;
}

struct cfb_header {
  std::uint16_t major_version;
  std::uint16_t sector_shift;
  std::uint16_t mini_sector_shift;
  std::uint32_t fat_sector_count;
  std::uint32_t first_directory_sector;
  std::uint32_t first_mini_fat_sector;
  std::uint32_t first_difat_sector;
  std::uint32_t difat_sector_count;
  std::uint32_t difat[kHeaderDifatEntries];
};

struct Chain {
  std::uint8_t* data = nullptr;
  std::uint64_t size = 0;
};

// Reads `count` sectors from sector `first` on; the number of bytes delivered, 0 on failure.
std::uint64_t ReadSectors(cfb_context& cfb, std::int64_t first, std::uint64_t count, std::uint8_t* out) {
  // The header occupies the place of sector -1, which shifts the others by one: with 512-byte
  // sectors, sector 2 starts at (2 + 1) * 512 = 1536.
  const std::int64_t position = (first + 1) * static_cast<std::int64_t>(cfb.sector_size);
  if (platform::TellFile(cfb.file) != position && !platform::SeekFile(cfb.file, position, SEEK_SET)) return 0;
  // An item size of 1 makes the result a byte count, so a last sector cut short by the end of the
  // file still delivers the bytes it has.
  return std::fread(out, 1, count * cfb.sector_size, cfb.file);
}

// Works with a provisional sector size of 512, which makes sector -1 land on offset 0, and sets
// the real sizes only once the checks have passed.
bool ReadHeader(cfb_context& cfb, cfb_header& header) {
  cfb.sector_size = kHeaderSize;
  cfb.sector_buffer = static_cast<std::uint8_t*>(cfb.allocate(cfb.sector_size));
  if (!cfb.sector_buffer) return false;
  const std::uint8_t* h = cfb.sector_buffer;
  if (ReadSectors(cfb, -1, 1, cfb.sector_buffer) < kHeaderSize) return false;
  const std::int64_t file_size = platform::FileSizeOf(cfb.file);
  if (file_size < 0) return false;
  cfb.file_size = static_cast<std::uint64_t>(file_size);
  // Subtracting one before the division lets a partly filled last sector count: a file of 2000
  // bytes gives 1999 / 512 - 1 = 2, so its sectors are 0 to 2.
  cfb.highest_sector = (cfb.file_size - 1) / kHeaderSize - 1;

  if (std::memcmp(h, kSignature, sizeof kSignature) != 0) return false;
  for (int i = 8; i < 24; ++i)
    if (h[i] != 0) return false;
  header.major_version = U16(h + kMajorVersion);
  header.sector_shift = U16(h + kSectorShift);
  header.mini_sector_shift = U16(h + kMiniSectorShift);
  if (U16(h + kMinorVersion) != 0x3E) return false;
  if (header.major_version != 3 && header.major_version != 4) return false;
  if (U16(h + kByteOrder) != 0xFFFE) return false;
  // Version 3 goes with 512-byte sectors (shift 9) and version 4 with 4096-byte ones (shift 12).
  // ReadFat relies on this upper limit for its fixed array of ids.
  if (header.sector_shift != (header.major_version == 3 ? 9 : 12)) return false;
  if (header.mini_sector_shift != 6) return false;
  if (U16(h + kReserved16) != 0 || U32(h + kReserved32) != 0) return false;
  if (header.major_version == 3 && U32(h + kDirectorySectorCount) != 0) return false;
  if (U32(h + kMiniStreamCutoffAt) != kMiniStreamCutoff) return false;

  header.fat_sector_count = U32(h + kFatSectorCount);
  header.first_directory_sector = U32(h + kFirstDirectorySector);
  header.first_mini_fat_sector = U32(h + kFirstMiniFatSector);
  header.first_difat_sector = U32(h + kFirstDifatSector);
  header.difat_sector_count = U32(h + kDifatSectorCount);
  for (std::size_t i = 0; i < kHeaderDifatEntries; ++i)
    header.difat[i] = U32(h + kHeaderDifat + 4 * i);
  // From here on a sector may be larger than sector_buffer, which was allocated for 512 bytes, so
  // the later readers bring their own buffers.
  cfb.sector_size = 1u << header.sector_shift;
  cfb.mini_sector_size = 1u << header.mini_sector_shift;
  return true;
}

// Reads the listed FAT sectors, in order, at `fill`; false when a read delivers nothing.
bool ReadFatSectors(cfb_context& cfb, const std::uint32_t* ids, std::uint32_t taken, std::uint8_t*& fill) {
  for (std::uint32_t i = 0; i < taken; ++i) {
    const std::uint64_t got = ReadSectors(cfb, ids[i], 1, fill);
    if (got == 0) return false;
    // Advancing by whole entries keeps the fill position on a 4-byte boundary after a short read:
    // 510 bytes move it by 508.
    fill += got / 4 * 4;
  }
  return true;
}

bool ReadFat(cfb_context& cfb, const cfb_header& header) {
  const std::uint32_t count = header.fat_sector_count;
  // Keeps the byte size of the table within 32 bits, so the product below cannot wrap even where
  // size_t has only 32 bits.
  if (cfb.sector_size == 0 || count > 0xFFFFFFFFu / cfb.sector_size) return false;
  // A count beyond the sectors the file holds would size a huge table from a tiny file.
  if (count > (cfb.file_size + cfb.sector_size - 1) / cfb.sector_size) return false;
  const std::size_t bytes = std::size_t{count} * cfb.sector_size;
  // At least one byte is requested, because an allocator may answer a size of 0 with null, which
  // would look like a failure.
  auto* entries = static_cast<std::uint8_t*>(cfb.allocate(bytes ? bytes : 1));
  if (!entries) return false;
  std::memset(entries, 0xFF, bytes);  // entries that no read delivers are FREESECT
  cfb.fat = static_cast<cfb_table*>(cfb.allocate(sizeof(cfb_table)));
  // Until the table exists, the entries belong to this function and must be released here. Once
  // they are stored in cfb.fat, cfb_close frees them, so the later returns leave them alone.
  if (!cfb.fat) {
    cfb.release(entries);
    return false;
  }
  cfb.fat->count = static_cast<std::uint32_t>(bytes / 4);
  cfb.fat->entries = reinterpret_cast<std::uint32_t*>(entries);

  std::uint8_t* fill = entries;
  std::uint32_t remaining = count;
  // The header itself lists up to 109 FAT sectors, and the rest are listed in the DIFAT sectors.
  // With 200 FAT sectors, 109 are read here and 91 in the loop below.
  std::uint32_t taken = remaining < kHeaderDifatEntries ? remaining : kHeaderDifatEntries;
  if (!ReadFatSectors(cfb, header.difat, taken, fill)) return false;
  remaining -= taken;
  if (remaining == 0) return true;

  // The last slot of a DIFAT sector holds the id of the next DIFAT sector, which leaves 512 / 4 -
  // 1 = 127 FAT ids in a 512-byte one.
  const std::uint32_t ids_per_sector = cfb.sector_size / 4 - 1;
  auto* difat = static_cast<std::uint8_t*>(cfb.allocate(cfb.sector_size));
  if (!difat) return false;
  bool ok = true;
  std::uint32_t difat_id = header.first_difat_sector;
  std::uint32_t ids[1024];  // sector_size / 4 - 1 ids at most (4096-byte sectors)
  // Each pass takes at least one id off the remaining count, so the loop ends even if the DIFAT
  // sectors link back to each other.
  while (ok && remaining != 0) {
    // Refilled for each sector, so that slots a short read does not reach hold 0xFFFFFFFF and not
    // the ids of the previous sector.
    std::memset(difat, 0xFF, cfb.sector_size);
    if (ReadSectors(cfb, difat_id, 1, difat) == 0) {
      ok = false;
      break;
    }
    taken = remaining < ids_per_sector ? remaining : ids_per_sector;
    for (std::size_t i = 0; i < taken; ++i)
      ids[i] = U32(difat + 4 * i);
    difat_id = U32(difat + 4 * std::size_t{ids_per_sector});
    ok = ReadFatSectors(cfb, ids, taken, fill);
    remaining -= taken;
  }
  cfb.release(difat);
  return ok;
}

bool FatEntry(const cfb_context& cfb, std::uint32_t id, std::uint32_t& next) {
  if (id >= cfb.fat->count) return false;
  next = cfb.fat->entries[id];
  return true;
}

// Reads the chain from `start` into memory, one read per run of consecutive sectors.
bool ReadChain(cfb_context& cfb, std::uint32_t start, Chain& chain) {
  // On a false return chain.data may still hold a partial block, which the caller has to release.
  // A start id that is negative gives an empty chain and counts as success.
  std::uint64_t capacity = 0;
  std::uint32_t id = start;
  while (!IsNegative(id)) {
    if (id > cfb.highest_sector) return true;  // ends the chain with what was read
    std::uint32_t last = id;
    std::uint64_t run = 1;
    // Extends the run while the FAT links a sector to its direct neighbour: the chain 5, 6, 7, 12
    // becomes one read of three sectors from 5 and one read of sector 12.
    for (;;) {
      std::uint32_t next = 0;
      if (!FatEntry(cfb, last, next)) return false;
      if (next != last + 1 || next > cfb.highest_sector) break;
      last = next;
      ++run;
    }
    const std::uint64_t needed = chain.size + run * cfb.sector_size;
    if (needed > capacity) {
      // The first block has the size of the first run, and later ones at least double, which
      // limits the copying. With a capacity of 512 and 1536 bytes needed, doubling gives 1024 and
      // the next line raises that to 1536.
      std::uint64_t grown = capacity ? capacity * 2 : needed;
      if (grown < needed) grown = needed;
      // The result goes into a local first: a failed realloc leaves the old block valid, and the
      // caller can release it only while chain.data still points to it.
      auto* data = static_cast<std::uint8_t*>(cfb.reallocate(chain.data, grown));
      if (!data) return false;
      chain.data = data;
      capacity = grown;
    }
    const std::uint64_t got = ReadSectors(cfb, id, run, chain.data + chain.size);
    if (got == 0) return false;
    chain.size += got;
    if (chain.size > cfb.file_size) return false;  // also stops a cyclic chain
    // The FAT entry of the run's final sector names the sector where the next run starts, or a
    // negative marker that ends the loop.
    if (!FatEntry(cfb, last, id)) return false;
  }
  return true;
}

bool ReadMiniFat(cfb_context& cfb, const cfb_header& header) {
  Chain chain;
  if (!ReadChain(cfb, header.first_mini_fat_sector, chain)) {
    cfb.release(chain.data);
    return false;
  }
  cfb.mini_fat = static_cast<cfb_table*>(cfb.allocate(sizeof(cfb_table)));
  if (!cfb.mini_fat) {
    cfb.release(chain.data);
    return false;
  }
  cfb.mini_fat->count = static_cast<std::uint32_t>(chain.size / 4);
  // The table takes over the chain's block, which cfb_close releases from now on. An empty chain
  // leaves a table with no entries.
  cfb.mini_fat->entries = reinterpret_cast<std::uint32_t*>(chain.data);
  return true;
}

void FillEntry(const std::uint8_t* raw, cfb_dir_entry& entry) {
  for (std::size_t k = 0; k < 32; ++k)
    entry.name[k] = U16(raw + 2 * k);
  entry.name_length = U16(raw + 64);
  entry.type = raw[66];
  entry.left = U32(raw + 68);
  entry.right = U32(raw + 72);
  entry.child = U32(raw + 76);
  entry.clsid_data1 = U32(raw + 80);
  entry.clsid_data2 = U16(raw + 84);
  entry.clsid_data3 = U16(raw + 86);
  entry.clsid_data4 = 0;
  for (int k = 0; k < 8; ++k)
    entry.clsid_data4 |= std::uint64_t{raw[88 + k]} << (8 * k);
  for (std::size_t k = 0; k < 4; ++k)
    entry.times[k] = U32(raw + 100 + 4 * k);
  entry.first_sector = U32(raw + 116);
  entry.size = U32(raw + 120);
}

// Links number the raw records, before the unallocated ones are dropped, so n has to be the raw
// count and not the number kept.
bool ValidLink(std::uint32_t id, std::uint64_t n) {
  return id == kNoId || id < n;
}

// Keeps the allocated entries and renumbers the links over them with one running count.
bool ReadDirectory(cfb_context& cfb, const cfb_header& header) {
  Chain chain;
  if (!ReadChain(cfb, header.first_directory_sector, chain)) {
    cfb.release(chain.data);
    return false;
  }
  // Only whole records count; a tail shorter than 128 bytes is ignored.
  const std::uint64_t n = chain.size / kDirEntrySize;
  auto* records = static_cast<cfb_dir_entry*>(cfb.allocate(n ? n * sizeof(cfb_dir_entry) : 1));
  auto* renumber = static_cast<std::uint32_t*>(cfb.allocate(n ? n * sizeof(std::uint32_t) : 1));
  bool ok = records && renumber;
  std::uint32_t kept = 0;
  for (std::uint64_t i = 0; ok && i < n; ++i) {
    const std::uint8_t* raw = chain.data + i * kDirEntrySize;
    if (raw[66] == 0) {  // unallocated: dropped, and links to it point nowhere
      renumber[i] = kNoId;
      continue;
    }
    // The running count is both the new number of the entry and its slot in records. If entry 1 of
    // 0, 1 and 2 is unallocated, entry 2 moves to slot 1 and links to 2 become 1.
    renumber[i] = kept;
    cfb_dir_entry& entry = records[kept++];
    FillEntry(raw, entry);
    ok = ValidLink(entry.left, n) && ValidLink(entry.right, n) && ValidLink(entry.child, n);
  }
  // Without a dropped entry the old numbers still hold. The rewrite needs a second pass because a
  // link may point forward to an entry that had no new number yet.
  if (ok && kept < n) {
    if (kept == 0) {
      ok = false;
    } else {
      for (std::uint32_t i = 0; i < kept; ++i) {
        for (std::uint32_t* link : {&records[i].left, &records[i].right, &records[i].child})
          if (*link != kNoId) *link = renumber[*link];
      }
    }
  }
  cfb.release(chain.data);
  if (renumber) cfb.release(renumber);
  if (!ok) {
    if (records) cfb.release(records);
    return false;
  }
  cfb.directory = records;  // kept entries first; the tail of the block is unused
  cfb.directory_count = kept;
  return true;
}

// The entries are tested on their own because an empty mini FAT has a table without a block.
void ReleaseTable(cfb_context& cfb, cfb_table* table) {
  if (!table) return;
  if (table->entries) cfb.release(table->entries);
  cfb.release(table);
}

}  // namespace

cfb_context* cfb_open(std::FILE* stream) {
  return cfb_open_with_allocators(stream, std::malloc, std::realloc, std::free);
}

cfb_context* cfb_open_with_allocators(std::FILE* stream, cfb_allocate_fn allocate,
                                      cfb_reallocate_fn reallocate, cfb_release_fn release) {
  if (!stream || !allocate || !reallocate || !release) return nullptr;
  auto* cfb = static_cast<cfb_context*>(allocate(sizeof(cfb_context)));
  if (!cfb) return nullptr;
  *cfb = cfb_context{};
  // The context is filled in before the first reader runs, since the readers allocate through it
  // and cfb_close releases through it.
  cfb->file = stream;
  cfb->allocate = allocate;
  cfb->reallocate = reallocate;
  cfb->release = release;

  auto* header = static_cast<cfb_header*>(allocate(sizeof(cfb_header)));
  // The chain of conditions stops at the first failure. Members that were not reached keep their
  // initial null from the reset above, and cfb_close skips them.
  const bool ok = header && ReadHeader(*cfb, *header) && ReadFat(*cfb, *header) &&
                  ReadMiniFat(*cfb, *header) && ReadDirectory(*cfb, *header);
  if (header) release(header);
  if (!ok) {
    cfb_close(cfb);
    return nullptr;
  }
  return cfb;
}

// The context is released last, because the release function and the other pointers are read from
// it. The stream is not closed here and stays with the caller.
void cfb_close(cfb_context* context) {
  if (!context) return;
  cfb_context& cfb = *context;
  if (cfb.directory) cfb.release(cfb.directory);
  ReleaseTable(cfb, cfb.mini_fat);
  ReleaseTable(cfb, cfb.fat);
  if (cfb.sector_buffer) cfb.release(cfb.sector_buffer);
  cfb.release(context);
}
