// A writer of compound documents for tests (see CompoundBuilder.h). It shares no code with the
// library's reader: the layout is written here from the published format.
#include "support/CompoundBuilder.h"

#include <algorithm>
#include <cctype>
#include <numeric>
#include <random>
#include <stdexcept>

namespace testsupport {

namespace {

constexpr std::uint32_t kFree = 0xFFFFFFFF;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFatMark = 0xFFFFFFFD;
constexpr std::uint32_t kDifatMark = 0xFFFFFFFC;
constexpr std::uint32_t kNoStream = kEndOfChain;
constexpr std::size_t kMiniCutoff = 4096;
constexpr std::size_t kMiniSector = 64;
constexpr std::size_t kEntrySize = 128;
constexpr std::uint32_t kHeaderDifat = 109;

void Put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t v) {
  out[at] = static_cast<std::uint8_t>(v);
  out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i)
    out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void Put64(std::vector<std::uint8_t>& out, std::size_t at, std::uint64_t v) {
  for (int i = 0; i < 8; ++i)
    out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::size_t Units(std::size_t bytes, std::size_t unit) {
  return (bytes + unit - 1) / unit;
}

struct Entry {
  std::string name;
  std::uint8_t type = 0;
  std::uint32_t left = kFree, right = kFree, child = kFree;
  std::uint32_t start = kNoStream;
  std::uint64_t size = 0;
};

// Names compare by length first, then by upper-cased text, as the format orders siblings.
bool NameLess(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return a.size() < b.size();
  for (std::size_t i = 0; i < a.size(); ++i) {
    const int ca = std::toupper(static_cast<unsigned char>(a[i]));
    const int cb = std::toupper(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca < cb;
  }
  return false;
}

std::vector<std::uint8_t> EntryBytes(const Entry& entry) {
  std::vector<std::uint8_t> out(kEntrySize, 0);
  if (entry.name.size() > 31) throw std::invalid_argument("compound entry name longer than 31 characters");
  for (std::size_t i = 0; i < entry.name.size(); ++i)
    Put16(out, 2 * i, static_cast<unsigned char>(entry.name[i]));
  Put16(out, 64, static_cast<std::uint16_t>(entry.type == 0 ? 0 : 2 * (entry.name.size() + 1)));
  out[66] = entry.type;
  out[67] = 1;  // black
  Put32(out, 68, entry.left);
  Put32(out, 72, entry.right);
  Put32(out, 76, entry.child);
  Put32(out, 116, entry.start);
  Put64(out, 120, entry.size);
  return out;
}

}  // namespace

std::vector<std::uint8_t> PatternBytes(std::size_t count, std::uint32_t seed) {
  std::vector<std::uint8_t> out(count);
  std::uint32_t state = seed * 2654435761u + 1;
  for (std::size_t i = 0; i < count; ++i) {
    state = state * 1664525u + 1013904223u;
    out[i] = static_cast<std::uint8_t>((state >> 24) ^ i);
  }
  return out;
}

std::size_t CompoundImage::DirectoryEntryOffset(std::uint32_t dirId) const {
  const std::size_t per_sector = sectorSize / kEntrySize;
  return SectorOffset(directoryChain.at(dirId / per_sector)) + dirId % per_sector * kEntrySize;
}

std::uint32_t CompoundImage::U32(std::size_t offset) const {
  return std::uint32_t{bytes.at(offset)} | std::uint32_t{bytes.at(offset + 1)} << 8 |
         std::uint32_t{bytes.at(offset + 2)} << 16 | std::uint32_t{bytes.at(offset + 3)} << 24;
}
void CompoundImage::SetU32(std::size_t offset, std::uint32_t value) {
  Put32(bytes, offset, value);
}
void CompoundImage::SetU16(std::size_t offset, std::uint16_t value) {
  Put16(bytes, offset, value);
}

void CompoundImage::SetFatEntry(std::uint32_t index, std::uint32_t value) {
  const std::uint32_t per_sector = sectorSize / 4;
  SetU32(SectorOffset(fatSectors.at(index / per_sector)) + index % per_sector * 4, value);
}
std::uint32_t CompoundImage::FatEntry(std::uint32_t index) const {
  const std::uint32_t per_sector = sectorSize / 4;
  return U32(SectorOffset(fatSectors.at(index / per_sector)) + index % per_sector * 4);
}

std::size_t CompoundBuilder::StorageAt(const std::string& path) {
  std::size_t node = 0;
  std::size_t start = 0;
  while (start < path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string name = path.substr(start, end - start);
    auto found = nodes_[node].children.find(name);
    if (found == nodes_[node].children.end()) {
      nodes_.push_back(Node{name});
      found = nodes_[node].children.emplace(name, nodes_.size() - 1).first;
    }
    node = found->second;
    if (!nodes_[node].storage) throw std::invalid_argument("a stream cannot hold entries: " + path);
    start = end + 1;
  }
  return node;
}

void CompoundBuilder::AddStorage(const std::string& path) {
  (void)StorageAt(path);
}

void CompoundBuilder::AddStream(const std::string& path, std::vector<std::uint8_t> data) {
  const std::size_t slash = path.rfind('/');
  const std::size_t parent = slash == std::string::npos ? 0 : StorageAt(path.substr(0, slash));
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  Node stream{name, false, std::move(data), {}};
  if (auto existing = nodes_[parent].children.find(name); existing != nodes_[parent].children.end()) {
    nodes_[existing->second] = std::move(stream);
    return;
  }
  nodes_.push_back(std::move(stream));
  nodes_[parent].children.emplace(name, nodes_.size() - 1);
}

CompoundImage CompoundBuilder::Build(const Options& options) const {
  if (options.version != 3 && options.version != 4) throw std::invalid_argument("version 3 or 4");
  CompoundImage image;
  const std::size_t ss = options.version == 3 ? 512 : 4096;
  image.sectorSize = static_cast<std::uint32_t>(ss);
  std::mt19937 random(options.seed);

  // Directory entries: DirIds in the order entries are made, the root first.
  std::vector<Entry> entries(1);
  entries[0].name = "Root Entry";
  entries[0].type = 5;
  std::vector<std::size_t> node_of_entry{0};
  std::vector<std::string> path_of_entry{""};
  // Enters the sorted names [from, to) of a storage as a tree and returns the top's DirId.
  auto enter = [&](auto& self, std::size_t storage, const std::vector<std::string>& names, std::size_t from,
                   std::size_t to) -> std::uint32_t {
    if (from >= to) return kFree;
    const std::size_t top = from + (to - from) / 2;
    const auto id = static_cast<std::uint32_t>(entries.size());
    const std::size_t node = nodes_[storage].children.at(names[top]);
    entries.push_back(Entry{names[top], static_cast<std::uint8_t>(nodes_[node].storage ? 1 : 2)});
    node_of_entry.push_back(node);
    path_of_entry.emplace_back();
    const std::uint32_t left = self(self, storage, names, from, top);
    const std::uint32_t right = self(self, storage, names, top + 1, to);
    entries[id].left = left;
    entries[id].right = right;
    return id;
  };
  std::vector<std::pair<std::size_t, std::uint32_t>> storages{{0, 0}};  // node, DirId
  for (std::size_t k = 0; k < storages.size(); ++k) {
    const auto [storage, dir_id] = storages[k];
    std::vector<std::string> names;
    for (const auto& [name, node] : nodes_[storage].children)
      names.push_back(name);
    std::sort(names.begin(), names.end(), NameLess);
    const std::size_t first_new = entries.size();
    if (options.shape == Shape::kBalanced) {
      entries[dir_id].child = enter(enter, storage, names, 0, names.size());
    } else {
      // One list of right siblings, made without recursion so that it may be very long.
      std::uint32_t previous = kFree;
      for (const std::string& name : names) {
        const auto id = static_cast<std::uint32_t>(entries.size());
        const std::size_t node = nodes_[storage].children.at(name);
        entries.push_back(Entry{name, static_cast<std::uint8_t>(nodes_[node].storage ? 1 : 2)});
        node_of_entry.push_back(node);
        path_of_entry.emplace_back();
        if (previous == kFree)
          entries[dir_id].child = id;
        else
          entries[previous].right = id;
        previous = id;
      }
    }
    for (std::size_t e = first_new; e < entries.size(); ++e) {
      const std::string& parent_path = path_of_entry[dir_id];
      path_of_entry[e] = parent_path.empty() ? entries[e].name : parent_path + "/" + entries[e].name;
      if (entries[e].type == 1) storages.emplace_back(node_of_entry[e], static_cast<std::uint32_t>(e));
    }
  }
  for (std::size_t e = 0; e < entries.size(); ++e)
    image.dirIds[path_of_entry[e]] = static_cast<std::uint32_t>(e);

  // The mini stream: short streams in 64-byte sectors, optionally in shuffled places.
  std::vector<std::size_t> mini_streams;
  std::size_t mini_sectors = 0;
  for (std::size_t e = 1; e < entries.size(); ++e) {
    const Node& node = nodes_[node_of_entry[e]];
    if (entries[e].type == 2 && !node.data.empty() && node.data.size() < kMiniCutoff) {
      mini_streams.push_back(e);
      mini_sectors += Units(node.data.size(), kMiniSector);
    }
  }
  std::vector<std::uint32_t> mini_place(mini_sectors);
  std::iota(mini_place.begin(), mini_place.end(), 0u);
  if (options.shuffle) std::shuffle(mini_place.begin(), mini_place.end(), random);
  std::vector<std::uint8_t> mini(mini_sectors * kMiniSector, 0);
  std::vector<std::uint32_t> mini_fat(Units(mini_sectors * 4, ss) * ss / 4, kFree);
  std::size_t logical = 0;
  for (std::size_t e : mini_streams) {
    const std::vector<std::uint8_t>& data = nodes_[node_of_entry[e]].data;
    const std::size_t count = Units(data.size(), kMiniSector);
    std::vector<std::uint32_t>& chain = image.chains[path_of_entry[e]];
    for (std::size_t k = 0; k < count; ++k) {
      const std::uint32_t place = mini_place[logical + k];
      chain.push_back(place);
      const std::size_t bytes = std::min(kMiniSector, data.size() - k * kMiniSector);
      std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(k * kMiniSector), bytes,
                  mini.begin() + place * kMiniSector);
      mini_fat[place] = k + 1 < count ? mini_place[logical + k + 1] : kEndOfChain;
    }
    entries[e].start = chain.front();
    entries[e].size = data.size();
    logical += count;
  }
  entries[0].size = mini.size();

  // Blobs in sectors: the big streams, the mini stream, the mini FAT and the directory.
  struct Blob {
    const std::vector<std::uint8_t>* bytes;
    std::vector<std::uint32_t>* chain;
    std::uint32_t* start;
  };
  std::vector<std::uint8_t> mini_fat_bytes(mini_fat.size() * 4);
  for (std::size_t i = 0; i < mini_fat.size(); ++i)
    Put32(mini_fat_bytes, 4 * i, mini_fat[i]);
  std::vector<Blob> blobs;
  for (std::size_t e = 1; e < entries.size(); ++e) {
    const Node& node = nodes_[node_of_entry[e]];
    if (entries[e].type == 2 && node.data.size() >= kMiniCutoff) {
      entries[e].size = node.data.size();
      blobs.push_back({&node.data, &image.chains[path_of_entry[e]], &entries[e].start});
    }
  }
  if (!mini.empty()) blobs.push_back({&mini, &image.miniStreamChain, &entries[0].start});
  std::uint32_t first_mini_fat = kEndOfChain;
  if (!mini_fat_bytes.empty()) blobs.push_back({&mini_fat_bytes, &image.miniFatChain, &first_mini_fat});
  // The directory's own bytes are written last, once every start sector is known.
  const std::size_t directory_bytes = Units(entries.size() * kEntrySize, ss) * ss;
  std::vector<std::uint8_t> directory(directory_bytes, 0);
  std::uint32_t first_directory = kEndOfChain;
  blobs.push_back({&directory, &image.directoryChain, &first_directory});

  std::size_t data_sectors = 0;
  for (const Blob& blob : blobs)
    data_sectors += Units(blob.bytes->size(), ss);
  const std::size_t per_fat = ss / 4;
  std::size_t fat_count = 0, difat_count = 0;
  while (fat_count * per_fat < data_sectors + fat_count + difat_count) {
    ++fat_count;
    difat_count = fat_count > kHeaderDifat ? Units(fat_count - kHeaderDifat, per_fat - 1) : 0;
  }
  const std::size_t total = data_sectors + fat_count + difat_count;
  std::vector<std::uint32_t> place(total);
  std::iota(place.begin(), place.end(), 0u);
  if (options.shuffle) std::shuffle(place.begin(), place.end(), random);

  std::vector<std::uint32_t> fat(fat_count * per_fat, kFree);
  std::size_t next = 0;
  for (const Blob& blob : blobs) {
    const std::size_t count = Units(blob.bytes->size(), ss);
    for (std::size_t k = 0; k < count; ++k) {
      blob.chain->push_back(place[next + k]);
      fat[place[next + k]] = k + 1 < count ? place[next + k + 1] : kEndOfChain;
    }
    *blob.start = count ? place[next] : kEndOfChain;
    next += count;
  }
  for (std::size_t k = 0; k < fat_count; ++k) {
    image.fatSectors.push_back(place[next + k]);
    fat[place[next + k]] = kFatMark;
  }
  next += fat_count;
  for (std::size_t k = 0; k < difat_count; ++k) {
    image.difatSectors.push_back(place[next + k]);
    fat[place[next + k]] = kDifatMark;
  }
  for (std::size_t e = 0; e < entries.size(); ++e) {
    const std::vector<std::uint8_t> record = EntryBytes(entries[e]);
    std::copy(record.begin(), record.end(), directory.begin() + static_cast<std::ptrdiff_t>(e * kEntrySize));
  }
  for (std::size_t e = entries.size(); e < directory_bytes / kEntrySize; ++e)
    for (std::size_t at : {68u, 72u, 76u})
      Put32(directory, e * kEntrySize + at, kFree);

  // The file: the header sector, then every sector at (id + 1) x sector size.
  image.bytes.assign((total + 1) * ss, 0);
  for (const Blob& blob : blobs) {
    for (std::size_t k = 0; k < blob.chain->size(); ++k) {
      const std::size_t bytes = std::min(ss, blob.bytes->size() - k * ss);
      std::copy_n(blob.bytes->begin() + static_cast<std::ptrdiff_t>(k * ss), bytes,
                  image.bytes.begin() + static_cast<std::ptrdiff_t>(image.SectorOffset((*blob.chain)[k])));
    }
  }
  for (std::size_t k = 0; k < fat_count; ++k)
    for (std::size_t i = 0; i < per_fat; ++i)
      image.SetU32(image.SectorOffset(image.fatSectors[k]) + 4 * i, fat[k * per_fat + i]);
  for (std::size_t k = 0; k < difat_count; ++k) {
    const std::size_t at = image.SectorOffset(image.difatSectors[k]);
    for (std::size_t i = 0; i + 1 < per_fat; ++i) {
      const std::size_t index = kHeaderDifat + k * (per_fat - 1) + i;
      image.SetU32(at + 4 * i, index < fat_count ? image.fatSectors[index] : kFree);
    }
    image.SetU32(at + 4 * (per_fat - 1), k + 1 < difat_count ? image.difatSectors[k + 1] : kEndOfChain);
  }

  std::vector<std::uint8_t>& h = image.bytes;
  const std::uint8_t signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::copy(std::begin(signature), std::end(signature), h.begin());
  Put16(h, 24, 0x3E);
  Put16(h, 26, static_cast<std::uint16_t>(options.version));
  Put16(h, 28, 0xFFFE);
  Put16(h, 30, options.version == 3 ? 9 : 12);
  Put16(h, 32, 6);
  Put32(h, 40, options.version == 3 ? 0 : static_cast<std::uint32_t>(image.directoryChain.size()));
  Put32(h, 44, static_cast<std::uint32_t>(fat_count));
  Put32(h, 48, first_directory);
  Put32(h, 56, kMiniCutoff);
  Put32(h, 60, first_mini_fat);
  Put32(h, 64, static_cast<std::uint32_t>(image.miniFatChain.size()));
  Put32(h, 68, difat_count ? image.difatSectors[0] : kEndOfChain);
  Put32(h, 72, static_cast<std::uint32_t>(difat_count));
  for (std::uint32_t i = 0; i < kHeaderDifat; ++i)
    Put32(h, 76 + 4 * i, i < fat_count ? image.fatSectors[i] : kFree);
  return image;
}

}  // namespace testsupport
