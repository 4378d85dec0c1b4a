// The chained byte substitution of message files.
#include <array>
#include <cstdint>

#include "base/MessageTexts.h"
#include "src/messages/MessageState.h"

namespace {

// K[i] = (167 i + 89) mod 256: 167 is odd, so every byte value appears once.
constexpr std::array<std::uint8_t, kScrambleTableSize> MakeKeyTable() {
  std::array<std::uint8_t, kScrambleTableSize> key{};
  for (std::size_t i = 0; i < key.size(); ++i)
    key[i] = static_cast<std::uint8_t>((167 * i + 89) % kScrambleTableSize);
  return key;
}
constexpr std::array<std::uint8_t, kScrambleTableSize> kKeyTable = MakeKeyTable();

}  // namespace

std::span<const std::uint8_t, kScrambleTableSize> MessageKeyTable() {
  return kKeyTable;
}

void BuildDescramblingTable(const std::uint8_t* key, std::size_t n) {
  messages::State& state = messages::GetState();
  if (!key || n == 0) return;
  if (n != state.squareSize) {
    state.squareTable.assign(n * n, 0);
    state.squareSize = n;
  }
  state.key.assign(key, key + n);
  FillDescramblingTable();
}

void FillDescramblingTable() {
  messages::State& state = messages::GetState();
  const std::size_t n = state.squareSize;
  if (n == 0 || state.key.size() != n) return;
  for (std::size_t r = 0; r < n; ++r) {
    for (std::size_t c = 0; c < n; ++c)
      state.squareTable[(state.key[(c + r) % n] % n) * n + r] = static_cast<std::uint8_t>(c);
  }
}

void DescrambleWithTable(const std::uint8_t* in, std::size_t length, const std::uint8_t* table, std::size_t n,
                         std::uint8_t* out) {
  if (length == 0 || n == 0) return;
  // From the end down, so that `out` may be `in`. Both indices are taken mod n to stay in the
  // table whatever n is; for the 256 of message files that changes nothing.
  for (std::size_t i = length - 1; i >= 1; --i)
    out[i] = table[(in[i] % n) * n + in[i - 1] % n];
  out[0] = in[0];
}

void DescrambleBlock(const std::uint8_t* in, std::size_t length, std::uint8_t* out) {
  const messages::State& state = messages::GetState();
  DescrambleWithTable(in, length, state.squareTable.data(), state.squareSize, out);
}

void ReleaseDescramblingTable() {
  messages::State& state = messages::GetState();
  state.squareTable.clear();
  state.squareTable.shrink_to_fit();
  state.squareSize = 0;
  state.key.clear();
}
