#include <pugixml.hpp>
#include <string>

#include "dgn/DgnFileStorage.h"
#include "dgn/DgnGlobalProperty.h"

namespace {

constexpr std::array<std::uint8_t, 3> kWhite = {255, 255, 255};

}  // namespace

// Collects the colours of every "Entry" node in document order.
class DGNExtendedColors::XMLParser final : public pugi::xml_tree_walker {
 public:
  bool for_each(pugi::xml_node& node) override {
    if (std::string_view(node.name()) != "Entry") return true;
    const pugi::xml_attribute color = node.attribute("Color");
    if (!color) return true;
    const auto rgb = DGNExtendedColors::ParseColorValue(color.value());
    colors.insert(colors.end(), rgb.begin(), rgb.end());
    return true;
  }
  std::vector<std::uint8_t> colors;
};

std::array<std::uint8_t, 3> DGNExtendedColors::ParseColorValue(const char* value) {
  const std::string text(value ? value : "");
  if (text.size() < 4 || text.find('(') != 0 || text.find(')') != text.size() - 1) return kWhite;
  const std::vector<TString> pieces = TString::Split(",", TString(text.substr(1, text.size() - 2).c_str()));
  if (pieces.size() != 3) return kWhite;
  std::array<std::uint8_t, 3> rgb{};
  for (std::size_t i = 0; i < 3; ++i) {
    const int component = pieces[i].ToInt();
    rgb[i] = component > 255 ? 255 : static_cast<std::uint8_t>(component & 0xFF);
  }
  return rgb;
}

DgnError DGNExtendedColors::ParseContents(DgnFileStorage& storage) {
  DGN_TRY(DGNGlobalPropertyXML::ParseContents(storage));
  if (document) {
    XMLParser walker;
    document->traverse(walker);
    colors = std::move(walker.colors);
  } else {
    colors.clear();
  }
  document.reset();
  return kSuccess;
}

DgnError DGNExtendedColors::GetColor(std::uint32_t index, std::uint8_t& red, std::uint8_t& green,
                                     std::uint8_t& blue) const {
  const std::uint64_t at = 3ull * index;
  if (at + 2 >= colors.size()) return kIndexOutOfBounds;
  red = colors[at];
  green = colors[at + 1];
  blue = colors[at + 2];
  return kSuccess;
}
