// The paths of the blocks of a V8 compound document, by what they hold, and the test of a
// path against them. Private to the compound-document storage's sources.
#pragma once

#include <array>
#include <string_view>

#include "base/TString.h"

namespace dgn_laola {

inline constexpr const char* kFileHeader = "Dgn~H";
inline constexpr const char* kModelHeader = "Dgn~Mh";
inline constexpr std::array<const char*, 2> kModelElements = {"Dgn^C/", "Dgn^G/"};
inline constexpr std::array<const char*, 2> kModelAssociations = {"Dgn^CA/", "Dgn^GA/"};
inline constexpr const char* kNonModelElements = "Dgn^Nm/";
inline constexpr const char* kNonModelAssociations = "Dgn^NmA/";
// Blocks that are never read keep no bytes.
inline constexpr std::array<const char*, 3> kNeverRead = {"Dgn^Ix/", "Dgn~Mf", "Dgn~Mix"};
// Every DGN stream: the blocks made when a subtree of the document is read.
inline constexpr std::array<const char*, 11> kControlStreams = {
    kFileHeader,           kModelHeader,          kModelElements[0], kModelElements[1],
    kModelAssociations[0], kModelAssociations[1], kNonModelElements, kNonModelAssociations,
    kNeverRead[0],         kNeverRead[1],         kNeverRead[2]};

inline bool Contains(const TString& path, const char* text) {
  return path.View().find(text) != std::string_view::npos;
}

template <std::size_t N>
bool ContainsAny(const TString& path, const std::array<const char*, N>& texts) {
  for (const char* text : texts) {
    if (Contains(path, text)) return true;
  }
  return false;
}

}  // namespace dgn_laola
