// The kernel context and its hashed tables.
#include "kernel/QxContext.h"

#include <bit>
#include <cmath>
#include <cstring>

// Turns colours, styles, densities and coordinate systems into small integer indices, so that
// equal values share one entry. Each table hashes a value's content to find candidates and appends
// only when no equal entry turns up; an index is the entry's position. A style holds its colour as
// such an index, which the context resolves by going through both tables. A layer registers itself
// with the current context on construction, so that pointer has to be set beforehand for the layer
// to be listed.
QxContext* QxCurrentContext = nullptr;

namespace {

// The multiplication carries bits upwards only; adding the shifted hash brings high bits back
// down. The result depends on order, so swapping two components normally changes the key.
std::uint64_t Mix(std::uint64_t h, std::uint64_t v) {
  // 64-bit FNV-style step; tables compare values after a hash match.
  return (h ^ v) * 0x100000001b3ull + (h >> 29);
}

std::uint64_t ColourKey(const QxRgbColor& c) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  // Adding 0.0f turns -0.0f into +0.0f: the two compare equal but differ in their bits, and would
  // otherwise get different keys.
  for (float f : {c.red, c.green, c.blue})
    h = Mix(h, std::bit_cast<std::uint32_t>(f + 0.0f));
  return h;
}

std::uint64_t StyleKey(const QxGraphicsStyle& s) {
  std::uint64_t h = Mix(0xcbf29ce484222325ull, s.GetColorIndex());
  h = Mix(h, std::bit_cast<std::uint64_t>(s.GetLineWidth() + 0.0));
  h = Mix(h, s.GetTransparency());
  h = Mix(h, s.GetFlags());
  for (float f : s.GetLinePattern())
    h = Mix(h, std::bit_cast<std::uint32_t>(f + 0.0f));
  return h;
}

}  // namespace

// The index keeps one entry per key, that of the first colour with it. A different colour with the
// same key is stored without an index entry, so each later lookup of it takes the linear search
// again.
int QxColorTable::FindOrAdd(const QxRgbColor& colour) {
  const std::uint64_t key = ColourKey(colour);
  auto [index, added] = index_.Insert(key);
  if (added) {
    *index = static_cast<int>(colours_.size());
    colours_.push_back(colour);
  } else if (!(colours_[static_cast<size_t>(*index)] == colour)) {
    // A hash collision between different colours: search the rest (practically never).
    for (size_t i = 0; i < colours_.size(); ++i) {
      if (colours_[i] == colour) return static_cast<int>(i);
    }
    colours_.push_back(colour);
    return static_cast<int>(colours_.size() - 1);
  }
  return *index;
}

const QxRgbColor* QxColorTable::Get(int index) const {
  return index >= 0 && index < GetCount() ? &colours_[static_cast<size_t>(index)] : nullptr;
}

QxGraphicsStyle::QxGraphicsStyle(std::uint32_t colourIndex, int /*reserved*/,
                                 const QxTArray<float>& linePattern, double lineWidth,
                                 std::uint8_t transparency, std::uint8_t flags)
    : colour_index_(colourIndex),
      line_pattern_(linePattern),
      line_width_(lineWidth),
      transparency_(transparency),
      flags_(flags) {}

// An empty pattern stands for a continuous line; the one static array outlives every caller's
// reference.
const QxTArray<float>& QxGraphicsStyle::GetDefaultLinePattern() {
  static const QxTArray<float> continuous;
  return continuous;
}

bool QxGraphicsStyle::operator==(const QxGraphicsStyle& o) const {
  if (colour_index_ != o.colour_index_ || line_width_ != o.line_width_ || transparency_ != o.transparency_ ||
      flags_ != o.flags_ || line_pattern_.GetCount() != o.line_pattern_.GetCount()) {
    return false;
  }
  for (std::uint32_t i = 0; i < line_pattern_.GetCount(); ++i) {
    if (line_pattern_[i] != o.line_pattern_[i]) return false;
  }
  return true;
}

int QxStyleTable::FindOrAdd(const QxGraphicsStyle& style, int /*reserved*/) {
  const std::uint64_t key = StyleKey(style);
  auto [first, last] = index_.equal_range(key);
  for (auto it = first; it != last; ++it) {
    if (styles_[static_cast<size_t>(it->second)] == style) return it->second;
  }
  // Tested after the search, so a full table still finds the styles it has. The last index given
  // out is 65534.
  if (styles_.size() >= kNone) return kNone;  // full: 0xFFFF is "none", never a wrapped index
  styles_.push_back(style);
  const int index = static_cast<int>(styles_.size() - 1);
  index_.emplace(key, index);
  return index;
}

const QxGraphicsStyle* QxStyleTable::Get(int index) const {
  return index >= 0 && index < GetCount() ? &styles_[static_cast<size_t>(index)] : nullptr;
}

int QxPhysicalPropertyTable::Add(const QxPhysicalProperty& property) {
  if (!std::isfinite(property.GetDensity())) return -1;
  // The key is the density's own bit pattern, so equal keys mean equal densities and no comparison
  // is needed. A property whose density is already present gets the existing index.
  const std::uint64_t key = std::bit_cast<std::uint64_t>(property.GetDensity() + 0.0);
  auto [index, added] = index_.Insert(key);
  if (added) {
    *index = static_cast<int>(properties_.size());
    properties_.push_back(property);
  }
  return *index;
}

const QxPhysicalProperty* QxPhysicalPropertyTable::Get(int index) const {
  return index >= 0 && index < GetCount() ? &properties_[static_cast<size_t>(index)] : nullptr;
}

QxLayer::QxLayer(const QxWideString& name, int number, const Record& record)
    : number_(number), record_(record) {
  SetName(name);
  if (QxCurrentContext != nullptr) QxCurrentContext->AddLayer(this);
}

QxContext::QxContext() = default;
QxContext::~QxContext() = default;

// Copies kIoBlockSize bytes, so the caller's block must be at least that long. Null only clears
// the flag; the old bytes stay but are no longer read.
void QxContext::SetIoAndProgress(const void* block) {
  has_io_ = block != nullptr;
  if (has_io_) std::memcpy(io_block_, block, kIoBlockSize);
}

namespace {

// The cell key of a translation; `offsets` moves each axis by -1, 0 or +1 cell.
std::uint64_t CellKey(const QxgVector3d& t, double cell, const int offsets[3]) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (int axis = 0; axis < 3; ++axis) {
    // floor rather than truncation keeps cells equally wide across zero: -0.5 and 0.5 cells fall
    // in cells -1 and 0, not both in 0.
    const double c = std::floor(t[axis] / cell) + offsets[axis];
    h = Mix(h, std::bit_cast<std::uint64_t>(std::isfinite(c) ? c + 0.0 : 0.0));
  }
  return h;
}

bool SameSystem(const QxCoordinateSystem& a, const QxCoordinateSystem& b, double tolerance) {
  const QxTransformation* x = a.GetTransformation();
  const QxTransformation* y = b.GetTransformation();
  // A missing transformation matches only another missing one.
  return x == nullptr || y == nullptr ? x == y : x->IsEqual(*y, tolerance);
}

}  // namespace

const QxRgbColor* QxContext::FindStyleColour(int style) const {
  const QxGraphicsStyle* found = styles_.Get(style);
  // A colour index too large for int, such as 0xFFFFFFFF, becomes negative here and yields null
  // from Get.
  return found != nullptr ? colours_.Get(static_cast<int>(found->GetColorIndex())) : nullptr;
}

bool QxContext::IsStopRequested() const {
  constexpr std::size_t kStopFlagOffset = 104;  // the 14th pointer of the block
  if (!has_io_) return false;
  const std::int32_t* flag = nullptr;
  // Only the pointer comes from the copied block; the flag itself is read afresh on each call, so
  // a stop raised after SetIoAndProgress is seen. The flag must therefore outlive its use here.
  std::memcpy(&flag, io_block_ + kStopFlagOffset, sizeof flag);
  return flag != nullptr && *flag != 0;
}

// Returns the index of a stored system equal within the tolerance, in which case the new one is
// not stored, or else appends it. Null gives -1.
int QxContext::AddCoordinateSystem(QxCoordinateSystem* system, double tolerance) {
  if (system == nullptr) return -1;
  QxMatrix m;
  system->GetMatrix(m);
  const QxgVector3d t = m.GetTranslation();
  // A tolerance wider than a cell falls back to looking at every entry.
  if (!(tolerance < kCoordinateCell)) {
    // A NaN tolerance also ends up here, since the negated comparison is true for it.
    for (size_t i = 0; i < coordinate_systems_.size(); ++i) {
      if (SameSystem(*coordinate_systems_[i], *system, tolerance)) return static_cast<int>(i);
    }
  } else {
    // An equal translation lies in this cell or a neighbouring one.
    for (int dx = -1; dx <= 1; ++dx) {
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dz = -1; dz <= 1; ++dz) {
          const int offsets[3] = {dx, dy, dz};
          // Translations at 0.95 and 1.05 cells lie in cells 0 and 1 although only 0.1 apart,
          // hence the 27 cells tried. Two cells sharing a key do no harm, as SameSystem decides.
          auto [first, last] = coordinate_index_.equal_range(CellKey(t, kCoordinateCell, offsets));
          for (auto it = first; it != last; ++it) {
            if (SameSystem(*coordinate_systems_[static_cast<size_t>(it->second)], *system, tolerance)) {
              return it->second;
            }
          }
        }
      }
    }
  }
  coordinate_systems_.emplace_back(system);
  const int index = static_cast<int>(coordinate_systems_.size() - 1);
  const int here[3] = {0, 0, 0};
  // Filed under its own cell only; the lookup covers the neighbours.
  coordinate_index_.emplace(CellKey(t, kCoordinateCell, here), index);
  return index;
}
