// The symbology of an element (colour, line style, weight, transparency, invisibility) as the
// graphics of the kernel entity made from it: colours into the kernel's colour table, display
// styles into its style table, the style index and hidden bits into the entity's record.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "dgn/DgnElements.h"
#include "dgn/DgnGlobalProperty.h"
#include "kernel/QxEntity.h"
#include "kernel/QxTArray.h"
#include "murvel/utils/DgnPerFileLogger.h"

namespace murvel::display::graphics {

using Rgb = std::array<std::uint8_t, 3>;

class DgnGraphicsManager : public utils::DgnPerFileLoggerHolder {
 public:
  static constexpr std::uint32_t kInvisible = 0x80;

  explicit DgnGraphicsManager(utils::DgnPerFileLogger* logger);

  DgnError SetEntityGraphics(QxEntity& entity, const DGNElemCore& element);
  static bool IsDefaultSymbology(const DGNElemCore& element);
  void GetSymbology(const DGNElemCore& element, int& colour, QxTArray<float>& pattern, float& width);
  int GetColorIndex(std::uint32_t index);
  int GetExtendedColorIndex(std::uint32_t number);
  static QxTArray<float> GetDashPattern(std::uint32_t lineStyle);
  static bool GetTransparency(const DGNElemCore& element, unsigned char& value);

  void SetColorTable(std::shared_ptr<const DGNElemColorTable> table);
  void SetExtendedColors(std::shared_ptr<const DGNExtendedColors> colours);
  static const std::array<Rgb, 256>& DefaultColours();

 private:
  static constexpr int kUnknown = -2;

  std::array<Rgb, 256> colours_;
  std::shared_ptr<const DGNElemColorTable> colourTable_;
  std::shared_ptr<const DGNExtendedColors> extendedColours_;
  // Kernel indices of the 256 colours, looked up once per file.
  std::array<int, 256> colourIndices_;

  // What decides an element's display style: its symbology (when it has a display header) and
  // its transparency byte (kNoTransparency for none).
  struct StyleKey {
    bool header;
    std::uint32_t colour, style, weight;
    std::uint16_t transparency;
    bool operator==(const StyleKey&) const = default;
  };
  struct StyleKeyHash {
    std::size_t operator()(const StyleKey& key) const noexcept;
  };
  static constexpr std::uint16_t kNoTransparency = 0x100;
  // Style indices by symbology, so that elements of equal symbology build and look up their
  // style once. Like the colour indices they belong to the kernel context of the one read that
  // the manager serves.
  std::unordered_map<StyleKey, std::uint16_t, StyleKeyHash> styles_;
};

}  // namespace murvel::display::graphics
