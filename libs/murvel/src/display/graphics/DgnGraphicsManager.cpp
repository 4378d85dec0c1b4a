/*
 * Turns an element's colour, line style, weight and transparency into an entry of the kernel's
 * style table and stores its index, with the hidden flag, in an entity's graphics.
 * SetEntityGraphics drives the rest: it leaves default symbology alone, looks the remaining
 * combinations up in a cache and, on a miss, builds a style through GetSymbology and the colour
 * helpers. One cache maps palette indices to kernel colour indices, another maps whole symbologies
 * to style indices. Both depend on the colour tables, so replacing a table has to drop the entries
 * that came from it.
 */
#include "murvel/display/graphics/DgnGraphicsManager.h"

#include <cmath>
#include <initializer_list>
#include <optional>

#include "kernel/QxContext.h"

namespace murvel::display::graphics {
namespace {

// Row k holds the colours 16k to 16k + 15 as 0xRRGGBB.
constexpr std::array<std::uint32_t, 256> kDefaultColours{
    0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFF00, 0xFF00FF, 0xFF7F00, 0x00FFFF, 0x404040, 0xC0C0C0,
    0xFE0060, 0xA0E000, 0x00FEA0, 0x8000A0, 0xB0B0B0, 0x00F0F0, 0xF0F0F0, 0x0000F0, 0x00F000, 0xF00000,
    0xF0F000, 0xF000F0, 0xF07A00, 0x00F0F0, 0xF0F0F0, 0x0000F0, 0x00F000, 0xF00000, 0xF0F000, 0xF000F0,
    0xF07A00, 0x00E1E1, 0xE1E1E1, 0x0000E1, 0x00E100, 0xE10000, 0xE1E100, 0xE100E1, 0xE17500, 0x00E1E1,
    0xE1E1E1, 0x0000E1, 0x00E100, 0xE10000, 0xE1E100, 0xE100E1, 0xE17500, 0x00D2D2, 0xD2D2D2, 0x0000D2,
    0x00D200, 0xD20000, 0xD2D200, 0xD200D2, 0xD27000, 0x00D2D2, 0xD2D2D2, 0x0000D2, 0x00D200, 0xD20000,
    0xD2D200, 0xD200D2, 0xD27000, 0x00C3C3, 0xC3C3C3, 0x0000C3, 0x00C300, 0xC30000, 0xC3C300, 0xC300C3,
    0xC36B00, 0x00C3C3, 0xC3C3C3, 0x0000C3, 0x00C300, 0xC30000, 0xC3C300, 0xC300C3, 0xC36B00, 0x00B4B4,
    0xB4B4B4, 0x0000B4, 0x00B400, 0xB40000, 0xB4B400, 0xB400B4, 0xB46600, 0x00B4B4, 0xB4B4B4, 0x0000B4,
    0x00B400, 0xB40000, 0xB4B400, 0xB400B4, 0xB46600, 0x00A5A5, 0xA5A5A5, 0x0000A5, 0x00A500, 0xA50000,
    0xA5A500, 0xA500A5, 0xA56100, 0x00A5A5, 0xA5A5A5, 0x0000A5, 0x00A500, 0xA50000, 0xA5A500, 0xA500A5,
    0xA56100, 0x009696, 0x969696, 0x000096, 0x009600, 0x960000, 0x969600, 0x960096, 0x965C00, 0x009696,
    0x969696, 0x000096, 0x009600, 0x960000, 0x969600, 0x960096, 0x965C00, 0x008787, 0x878787, 0x000087,
    0x008700, 0x870000, 0x878700, 0x870087, 0x875700, 0x008787, 0x878787, 0x000087, 0x008700, 0x870000,
    0x878700, 0x870087, 0x875700, 0x007878, 0x787878, 0x000078, 0x007800, 0x780000, 0x787800, 0x780078,
    0x785200, 0x007878, 0x787878, 0x000078, 0x007800, 0x780000, 0x787800, 0x780078, 0x785200, 0x006969,
    0x696969, 0x000069, 0x006900, 0x690000, 0x696900, 0x690069, 0x694D00, 0x006969, 0x696969, 0x000069,
    0x006900, 0x690000, 0x696900, 0x690069, 0x694D00, 0x005A5A, 0x5A5A5A, 0x00005A, 0x005A00, 0x5A0000,
    0x5A5A00, 0x5A005A, 0x5A4800, 0x005A5A, 0x5A5A5A, 0x00005A, 0x005A00, 0x5A0000, 0x5A5A00, 0x5A005A,
    0x5A4800, 0x004B4B, 0x4B4B4B, 0x00004B, 0x004B00, 0x4B0000, 0x4B4B00, 0x4B004B, 0x4B4300, 0x004B4B,
    0x4B4B4B, 0x00004B, 0x004B00, 0x4B0000, 0x4B4B00, 0x4B004B, 0x4B4300, 0x003C3C, 0x3C3C3C, 0x00003C,
    0x003C00, 0x3C0000, 0x3C3C00, 0x3C003C, 0x3C3E00, 0x003C3C, 0x3C3C3C, 0x00003C, 0x003C00, 0x3C0000,
    0x3C3C00, 0x3C003C, 0x3C3E00, 0x002D2D, 0x2D2D2D, 0x00002D, 0x002D00, 0x2D0000, 0x2D2D00, 0x2D002D,
    0x2D3900, 0x002D2D, 0x2D2D2D, 0x00002D, 0x002D00, 0x2D0000, 0x2D2D00, 0x2D002D, 0x2D3900, 0x001E1E,
    0x1E1E1E, 0x00001E, 0x001E00, 0x1E0000, 0x1E1E00, 0x1E001E, 0x1E3400, 0x001E1E, 0x1E1E1E, 0x00001E,
    0x001E00, 0x1E0000, 0x1E1E00, 0x1E001E, 0xC0C0C0, 0x1C0064};

constexpr std::uint32_t kByLevel = 0xFFFFFFFE;  // colours from here on: by level or by cell
// Marks an unset weight, which IsDefaultSymbology accepts just like weight 0.
constexpr std::uint32_t kNoWeight = 0xFFFFFFFF;

// The element's transparency clamped to 0..1; none for NaN.
std::optional<double> Transparency(const DGNElemCore& element) {
  // NaN has to go before the clamping: fmax ignores a NaN operand, so it would come out as an
  // ordinary 0.0.
  const std::optional<double> t = element.Transparency();
  if (!t || std::isnan(*t)) return std::nullopt;
  return std::fmin(std::fmax(*t, 0.0), 1.0);
}

QxRgbColor ToKernel(const Rgb& rgb) {
  // Dividing by a float maps bytes 0 to 255 onto 0.0 to 1.0; an integer division would leave just
  // 0 or 1.
  return QxRgbColor(rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f);
}

}  // namespace

// Unpacks the packed constants once, on the first call, and returns the same array from then on.
// The constructor copies it into colours_, the palette that GetColorIndex uses while no colour
// table is set.
const std::array<Rgb, 256>& DgnGraphicsManager::DefaultColours() {
  static const std::array<Rgb, 256> table = [] {
    std::array<Rgb, 256> out{};
    for (std::size_t i = 0; i < out.size(); ++i) {
      const std::uint32_t c = kDefaultColours[i];
      // The narrowing casts keep the low byte of each shift: 0xFF7F00 becomes 255, 127, 0.
      out[i] = {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                static_cast<std::uint8_t>(c)};
    }
    return out;
  }();
  return table;
}

DgnGraphicsManager::DgnGraphicsManager(utils::DgnPerFileLogger* logger)
    : DgnPerFileLoggerHolder(logger), colours_(DefaultColours()) {
  // Filled explicitly, because a zero left here would pass for a valid kernel colour index.
  colourIndices_.fill(kUnknown);
}

// Clears both caches, since palette indices now stand for other colours and the cached styles
// contain colour indices made from the old ones. A null table brings the default palette back.
void DgnGraphicsManager::SetColorTable(std::shared_ptr<const DGNElemColorTable> table) {
  colourTable_ = std::move(table);
  colourIndices_.fill(kUnknown);
  styles_.clear();
}

// Dropping the styles is enough here: extended colours are never kept in colourIndices_, but a
// cached style may hold one.
void DgnGraphicsManager::SetExtendedColors(std::shared_ptr<const DGNExtendedColors> colours) {
  extendedColours_ = std::move(colours);
  styles_.clear();
}

// Mixes one whole field per round instead of one byte. The fields are widened to 64 bits first, so
// each of them takes part in full. A field added to StyleKey and its comparison should be mixed in
// here too, or keys differing just in that field will collide.
std::size_t DgnGraphicsManager::StyleKeyHash::operator()(const StyleKey& key) const noexcept {
  std::uint64_t h = 0xcbf29ce484222325ull;  // FNV-1a over the fields
  for (const std::uint64_t part :
       {std::uint64_t{key.header}, std::uint64_t{key.colour}, std::uint64_t{key.style},
        std::uint64_t{key.weight}, std::uint64_t{key.transparency}}) {
    h = (h ^ part) * 0x100000001b3ull;
  }
  return static_cast<std::size_t>(h);
}

// True when the element asks for nothing that differs from the defaults, so its entity needs no
// style. An explicit palette colour counts as a difference even when it is index 0; by level or by
// cell does not. An invisible element is never default, because SetEntityGraphics still has to set
// its hidden flag.
bool DgnGraphicsManager::IsDefaultSymbology(const DGNElemCore& element) {
  if (element.Properties() & kInvisible) return false;
  if (element.hasDisplayHeader) {
    const DGNSymbology& s = element.displayHeader.symbology;
    if (s.colour < kByLevel || (s.weight != 0 && s.weight != kNoWeight) || s.style != 0) return false;
  }
  const std::optional<double> t = Transparency(element);
  return !t || std::fabs(*t - 1.0) < 1e-12;
}

// Needs a current kernel context, as the style index refers to that context's table. Default
// symbology returns success with the graphics untouched. An invisible element gets its hidden flag
// and still receives a style, so its look is there if it is shown later.
DgnError DgnGraphicsManager::SetEntityGraphics(QxEntity& entity, const DGNElemCore& element) {
  QxGraphics* graphics = entity.GetGraphics();
  if (!graphics) {
    Count(Problem::SourceCreationFailure);
    return kNullPointer;
  }
  if (!QxCurrentContext) return kNullPointer;
  if (IsDefaultSymbology(element)) return kSuccess;
  if (element.Properties() & kInvisible) {
    // Shown is cleared in the same step as hidden is set, so the two flags never stand together.
    graphics->flags =
        static_cast<std::uint16_t>((graphics->flags & ~QxGraphics::kShown) | QxGraphics::kHidden);
  }
  unsigned char transparency = 255;
  const bool hasTransparency = GetTransparency(element, transparency);
  const DGNSymbology& s = element.displayHeader.symbology;
  // The key keeps "no transparency given" apart from a given value of 255; the two produce
  // different styles, since the last style argument differs.
  const std::uint16_t t = hasTransparency ? transparency : kNoTransparency;
  const StyleKey key =
      element.hasDisplayHeader ? StyleKey{true, s.colour, s.style, s.weight, t} : StyleKey{false, 0, 0, 0, t};
  // One lookup serves both cases: a new key is inserted with a placeholder 0, which is overwritten
  // below once the style is registered. Elements of equal symbology then share one style index.
  const auto [at, added] = styles_.try_emplace(key, std::uint16_t{0});
  if (added) {
    int colour = -1;
    QxTArray<float> pattern;
    float width = 1.0f;
    GetSymbology(element, colour, pattern, width);
    const QxGraphicsStyle style(static_cast<std::uint32_t>(colour), 0, pattern, width, transparency,
                                hasTransparency ? 1 : 0);
    at->second = static_cast<std::uint16_t>(QxCurrentContext->GetStyleTable().FindOrAdd(style));
  }
  graphics->style = at->second;
  return kSuccess;
}

// Leaves the outputs as the caller set them when there is no display header, so such an element
// gets colour -1, an empty pattern and width 1.0.
void DgnGraphicsManager::GetSymbology(const DGNElemCore& element, int& colour, QxTArray<float>& pattern,
                                      float& width) {
  if (!element.hasDisplayHeader) return;
  const DGNSymbology& s = element.displayHeader.symbology;
  if (s.colour >= kByLevel) {
    colour = -1;
  } else if (s.colour > 255) {
    // Above 255 the bits over the low byte hold a one-based extended colour number: 0x0300 gives
    // 3, which is entry 2 of the extended table.
    colour = GetExtendedColorIndex(s.colour >> 8);
  } else {
    colour = GetColorIndex(s.colour);
  }
  // The width grows by 0.2 per weight step: weight 0 gives 0.2 and weight 4 gives 1.0.
  pattern = GetDashPattern(s.style);
  // Unsigned: weight 0xFFFFFFFF wraps to a width of 0.
  width = static_cast<float>(static_cast<std::uint32_t>(s.weight + 1u) * 0.2);
}

// Registers a palette colour with the kernel on first use and remembers its index. The range check
// protects both arrays, which have 256 entries; -1 means no colour of its own.
int DgnGraphicsManager::GetColorIndex(std::uint32_t index) {
  if (!QxCurrentContext || index > 255) return -1;
  if (colourIndices_[index] != kUnknown) return colourIndices_[index];
  const Rgb& rgb = colourTable_ ? colourTable_->colours[index] : colours_[index];
  colourIndices_[index] = QxCurrentContext->GetColorTable().FindOrAdd(ToKernel(rgb));
  return colourIndices_[index];
}

// The number is one-based, hence the test for 0 before subtracting: 0 - 1 would wrap to the
// largest unsigned value. A colour the table cannot supply gives -1, and the style is then built
// without one.
int DgnGraphicsManager::GetExtendedColorIndex(std::uint32_t number) {
  if (!QxCurrentContext || !extendedColours_ || number == 0) return -1;
  Rgb rgb{};
  if (!extendedColours_->GetColor(number - 1, rgb[0], rgb[1], rgb[2]).IsOk()) return -1;
  return QxCurrentContext->GetColorTable().FindOrAdd(ToKernel(rgb));
}

// Each pattern has an even number of entries, and its lengths add up to 1.6 or 3.2. Style 0 and
// styles above 7 fall back to the kernel's default pattern.
QxTArray<float> DgnGraphicsManager::GetDashPattern(std::uint32_t lineStyle) {
  switch (lineStyle) {
    case 1:
      return {0.4f, 1.2f};
    case 2:
      return {1.2f, 0.4f};
    case 3:
      return {2.4f, 0.8f};
    case 4:
      return {1.6f, 0.6f, 0.4f, 0.6f};
    case 5:
      return {0.8f, 0.8f};
    case 6:
      return {1.2f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f};
    case 7:
      return {1.8f, 0.4f, 0.6f, 0.4f};
    default:
      return QxGraphicsStyle::GetDefaultLinePattern();
  }
}

// Inverts the clamped value and scales it to a byte, truncating: 0.25 gives 0.75 * 255 = 191.25,
// stored as 191. On false the caller's value stays as it was.
bool DgnGraphicsManager::GetTransparency(const DGNElemCore& element, unsigned char& value) {
  const std::optional<double> t = Transparency(element);
  if (!t) return false;
  value = static_cast<unsigned char>((1.0 - *t) * 255.0);
  return true;
}

}  // namespace murvel::display::graphics
