// Writes message files for the tests: scrambled independently of the library's descrambler,
// block by block, as out[0] = in[0], out[i] = K[(in[i] + out[i - 1]) mod 256].
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/MessageTexts.h"
#include "platform/Platform.h"

namespace messagetest {

inline std::vector<std::uint8_t> Scramble(const std::vector<std::uint8_t>& plain) {
  const auto key = MessageKeyTable();
  std::vector<std::uint8_t> out(plain.size());
  for (std::size_t block = 0; block < plain.size(); block += kMessageBlockSize) {
    const std::size_t end = std::min(plain.size(), block + kMessageBlockSize);
    out[block] = plain[block];
    for (std::size_t i = block + 1; i < end; ++i)
      out[i] = key[(plain[i] + out[i - 1]) % 256];
  }
  return out;
}

// The first block: the header text, its NUL, and filler.
inline std::vector<std::uint8_t> HeaderBlock(const std::string& component, const std::string& language) {
  const std::string header = "FICHIER de MESSAGES:" + component + ":" + language + "\n";
  std::vector<std::uint8_t> block(kMessageBlockSize, 'z');
  std::copy(header.begin(), header.end(), block.begin());
  block[header.size()] = 0;
  return block;
}

inline void WriteMessageFile(const std::filesystem::path& path, const std::string& component,
                             const std::string& language, const std::string& messages) {
  std::vector<std::uint8_t> plain = HeaderBlock(component, language);
  plain.insert(plain.end(), messages.begin(), messages.end());
  const std::vector<std::uint8_t> scrambled = Scramble(plain);
  platform::FilePtr file(platform::OpenFile(path.string(), "wb"));
  ASSERT_TRUE(file);
  ASSERT_EQ(std::fwrite(scrambled.data(), 1, scrambled.size(), file.get()), scrambled.size());
}

}  // namespace messagetest
