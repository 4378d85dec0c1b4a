#include "base/TError.h"

#include <array>
#include <utility>

namespace {

constexpr std::array<const char*, 26> kBaseTexts = {
    "Success",
    "Can't open file",
    "End of archive",
    "Can't seek to position",
    "Not implemented",
    "Split Path Failure",
    "Pointer not NULL while it should be",
    "NULL Pointer",
    "Allocation Error",
    "Bad Size for Container",
    "Index out of boundaries",
    "Invalid checked value",
    "Can't read data",
    "Not enough bytes written",
    "Not implemented",
    "Password protected file",
    "File too old",
    "File too recent",
    "Unzip Error No File Found",
    "Unzip Error Not Zipped",
    "Unzip Error Open File",
    "Unzip Error Get Info",
    "Unzip Error Go to Next File",
    "Unzip Error Invalid Filename",
    "Invalid LAOLA header",
    "Laola directory doesn't exists",
};

// Codes of a neighbouring category that the message function still answers (full 32 bits).
constexpr std::array<std::pair<std::uint32_t, const char*>, 6> kForeignTexts = {{
    {0x0F00001A, "This method does not support this version of the SolidWorks format."},
    {0x0F00001D, "Too much directories have been found."},
    {0x0F00001E, "No directory has been found."},
    {0x0F00001F, "Directory not found."},
    {0x0F000020, "No brep was found."},
    {0x0F000027, "No config data was found."},
}};

}  // namespace

const char* TError::GetMessage() const {
  if (Number() < kBaseTexts.size()) return kBaseTexts[Number()];
  for (const auto& [code, text] : kForeignTexts) {
    if (code == code_) return text;
  }
  return "Unmanaged error code";
}
