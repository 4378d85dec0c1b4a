// The process-wide state of the message texts: the host's message library, the rotating
// result buffers, the registered components and the descrambling tables.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/MessageTexts.h"
#include "platform/Platform.h"

namespace messages {

struct Component {
  std::u16string name;
  platform::FilePtr stream;  // the descrambled copy of its message file, or none
};

struct State {
  std::unique_ptr<platform::Library> library;
  VolmOrGetTxtFunction function = nullptr;

  std::array<std::array<char16_t, kMessageBufferSize>, kMessageBufferCount> buffers{};
  int lastBuffer = 0;  // the first text found goes into buffer 1

  std::vector<Component> components;

  std::vector<std::uint8_t> key;          // the key table the square table was built from
  std::vector<std::uint8_t> squareTable;  // n x n bytes
  std::size_t squareSize = 0;             // n
};

// The message part of the base library's state (BaseState.h).
State& GetState();
// What unload does to it: every table and buffer freed, the message library left loaded.
void ResetState();

// The next result buffer, after 19 comes 0.
char16_t* NextBuffer(State& state);

// UTF-16 to UTF-8 for file names and 8-bit headers; lone surrogates become the replacement.
std::string ToUtf8(const char16_t* text);

}  // namespace messages
