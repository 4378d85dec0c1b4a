// Structural check of a compound document, run before the reader opens a design file: loads
// the header, the FAT through the DIFAT, the mini FAT and the directory into memory and
// verifies them. The answer is a context (the file passed) or null; there is no error code and
// no message. All memory goes through three allocation functions that the caller gives.
//
// Values are read little-endian byte by byte. Sector s lies at file offset
// (s + 1) x sector size (64-bit offsets); sector -1 is the header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

using cfb_allocate_fn = void* (*)(std::size_t size);
using cfb_reallocate_fn = void* (*)(void* block, std::size_t size);
using cfb_release_fn = void (*)(void* block);

struct cfb_table {
  std::uint32_t count;
  std::uint32_t* entries;
};

struct cfb_dir_entry {
  std::uint16_t name[32];  // UTF-16 units as stored
  std::uint16_t name_length;
  std::uint8_t type;
  std::uint32_t left;  // sibling and child ids, renumbered over the kept entries
  std::uint32_t right;
  std::uint32_t child;
  std::uint32_t clsid_data1;
  std::uint16_t clsid_data2;
  std::uint16_t clsid_data3;
  std::uint64_t clsid_data4;
  std::uint32_t times[4];  // creation and modification, low word first
  std::uint32_t first_sector;
  std::uint32_t size;  // the low half of the stored size
};

struct cfb_context {
  std::FILE* file;  // the caller's stream: not owned, never closed
  cfb_dir_entry* directory;
  cfb_table* fat;
  cfb_table* mini_fat;
  std::uint32_t sector_size;  // 512 or 4096
  std::uint32_t mini_sector_size;
  std::uint64_t highest_sector;  // (file size - 1) / 512 - 1, with 512 for both versions
  std::uint64_t file_size;
  std::uint32_t directory_count;  // kept (allocated) entries
  cfb_allocate_fn allocate;
  cfb_reallocate_fn reallocate;
  cfb_release_fn release;
  std::uint8_t* sector_buffer;  // the header's sector
};

// The check with the runtime's malloc, realloc and free.
cfb_context* cfb_open(std::FILE* stream);
// Null on any failure, with everything it allocated released; the stream stays open and is
// left wherever the last read ended.
cfb_context* cfb_open_with_allocators(std::FILE* stream, cfb_allocate_fn allocate,
                                      cfb_reallocate_fn reallocate, cfb_release_fn release);
// Releases the context and its tables; does not close the stream.
void cfb_close(cfb_context* context);
