// The look-up of translated texts: the host's message library first, then the message files.
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "base/MessageTexts.h"
#include "base/TString.h"
#include "platform/Unicode.h"
#include "src/BaseState.h"
#include "src/messages/MessageState.h"

namespace messages {

State& GetState() {
  return ProcessState().messages;
}

void ResetState() {
  State& state = GetState();
  if (state.library) state.library->KeepLoaded();
  state = State{};
}

char16_t* NextBuffer(State& state) {
  state.lastBuffer = (state.lastBuffer + 1) % kMessageBufferCount;
  return state.buffers[static_cast<std::size_t>(state.lastBuffer)].data();
}

std::string ToUtf8(const char16_t* text) {
  if (!text) return {};
  return platform::WideToUtf8(std::u16string_view(text), platform::Unpaired::kReplace)
      .value_or(std::string());
}

}  // namespace messages

namespace {

using messages::State;

// A message line longer than this is read in pieces, each taken as a line.
constexpr int kLineSize = 1024;

struct KeyParts {
  std::u16string component;
  std::u16string number;
};

// The first two tokens of the key between colons (colons in a row count as one); nothing
// when there is no number.
std::optional<KeyParts> SplitKey(const char16_t* key) {
  if (!key) return std::nullopt;
  std::u16string_view rest(key);
  std::u16string tokens[2];
  int found = 0;
  while (found < 2 && !rest.empty()) {
    const std::size_t begin = rest.find_first_not_of(u':');
    if (begin == std::u16string_view::npos) break;
    rest.remove_prefix(begin);
    const std::size_t end = std::min(rest.find(u':'), rest.size());
    tokens[found++] = std::u16string(rest.substr(0, end));
    rest.remove_prefix(end);
  }
  if (found < 2) return std::nullopt;
  return KeyParts{std::move(tokens[0]), std::move(tokens[1])};
}

const char16_t* FromLibrary(State& state, const char16_t* key, const char16_t* defaultText) {
  char16_t* buffer = messages::NextBuffer(state);
  int result = 0;
  try {
    result = state.function(key, defaultText, buffer, kMessageBufferSize);
  } catch (...) {
    platform::ShowMessageBox(u"Error", u"Abnormal call to message function !");
    throw;
  }
  buffer[kMessageBufferSize - 1] = u'\0';  // whatever the library wrote
  return result >= 1 ? buffer : defaultText;
}

// The registered component of that name, registering it on first use; none when it cannot
// be registered now (a later look-up tries again).
const messages::Component* FindOrRegister(State& state, const std::u16string& name) {
  for (const messages::Component& component : state.components) {
    if (component.name == name) return &component;
  }
  const std::optional<std::string> folder = platform::GetEnvironment("VOLMMSGS");
  const std::optional<std::string> language = platform::GetEnvironment("VOLMLNG");
  int index = -1;
  if (!folder || !language) {
    // Stays without a file, even when the variables are set later.
    index = OpenMessageComponent(name.c_str(), nullptr, nullptr);
  } else {
    const TString path((*folder + "/" + messages::ToUtf8(name.c_str()) + "." + *language).c_str());
    const TString languageText(language->c_str());
    index = OpenMessageComponent(name.c_str(), path.GetUtf16String(), languageText.GetUtf16String());
  }
  return index < 0 ? nullptr : &state.components[static_cast<std::size_t>(index)];
}

// The message line of `number` after its prefix, line end removed; nothing when absent.
std::optional<std::string> FindMessageLine(std::FILE* stream, const std::u16string& number) {
  const std::string prefix = messages::ToUtf8(number.c_str()) + ":";
  std::rewind(stream);
  char line[kLineSize];
  while (std::fgets(line, kLineSize, stream)) {
    if (line[0] == '#') continue;
    const std::string_view text(line);
    if (!text.starts_with(prefix)) continue;
    std::string_view message = text.substr(prefix.size());
    // Only a line feed that is there goes, with a carriage return before it: a last line
    // without one keeps its last character.
    if (message.ends_with('\n')) {
      message.remove_suffix(1);
      if (message.ends_with('\r')) message.remove_suffix(1);
    }
    return std::string(message);
  }
  return std::nullopt;
}

char16_t Escaped(char16_t c) {
  switch (c) {
    case u'b':
      return u'\b';
    case u'f':
      return u'\f';
    case u'n':
      return u'\n';
    case u'r':
      return u'\r';
    case u't':
      return u'\t';
    case u'v':
      return u'\v';
    default:
      return c;  // a backslash, or any other character, stands for itself
  }
}

// Copies the text, resolving escapes, into at most 511 units and the terminator; a backslash
// that ends the text is dropped.
void StoreMessage(std::u16string_view text, char16_t* buffer) {
  constexpr std::size_t kRoom = kMessageBufferSize - 1;
  std::size_t length = 0;
  for (std::size_t i = 0; i < text.size() && length < kRoom; ++i) {
    char16_t c = text[i];
    if (c == u'\\') {
      if (++i == text.size()) break;
      c = Escaped(text[i]);
    }
    buffer[length++] = c;
  }
  // Never end on half a surrogate pair.
  if (length == kRoom && buffer[length - 1] >= 0xD800 && buffer[length - 1] <= 0xDBFF) --length;
  buffer[length] = u'\0';
}

const char16_t* FromMessageFile(State& state, std::FILE* stream, const std::u16string& number,
                                const char16_t* defaultText) {
  const std::optional<std::string> line = FindMessageLine(stream, number);
  if (!line) return defaultText;
  char16_t* buffer = messages::NextBuffer(state);
  buffer[0] = u'\0';
  if (line->empty()) return buffer;
  // The file's 8-bit text: UTF-8, or else detected as ISO-8859-1 or Shift-JIS.
  const TString text(line->c_str());
  const char16_t* units = text.GetUtf16String();
  if (units) StoreMessage(std::u16string_view(units), buffer);
  return buffer;
}

// Released when the library is unloaded.
struct ReleaseAtUnload {
  ~ReleaseAtUnload() { ReleaseMessageTexts(); }
} releaseAtUnload;

}  // namespace

const char16_t* GetTranslatedText(const char16_t* key, const char16_t* defaultText) {
  State& state = messages::GetState();
  // While the library's function is known, the message files are not consulted.
  if (state.function) return FromLibrary(state, key, defaultText);
  const std::optional<KeyParts> parts = SplitKey(key);
  if (!parts || parts->number.empty()) return defaultText;
  const messages::Component* component = FindOrRegister(state, parts->component);
  if (!component || !component->stream) return defaultText;
  return FromMessageFile(state, component->stream.get(), parts->number, defaultText);
}

bool LoadMessageLibrary(const char16_t* path) {
  State& state = messages::GetState();
  state.function = nullptr;
  state.library.reset();
  const std::u16string shown = path ? path : u"";
  state.library = platform::Library::Open(messages::ToUtf8(path));
  if (!state.library) {
    const TString reason(platform::LastSystemErrorText().c_str());
    platform::ShowMessageBox(u"Error in loading resource DLL " + shown,
                             reason.GetUtf16String() ? reason.GetUtf16String() : u"");
    return false;
  }
  state.function = reinterpret_cast<VolmOrGetTxtFunction>(state.library->Symbol(kMessageFunctionName));
  if (!state.function) {
    // The library stays loaded; the message files serve the look-ups.
    const TString reason(platform::LastSystemErrorText().c_str());
    platform::ShowMessageBox(u"No message function in DLL " + shown,
                             reason.GetUtf16String() ? reason.GetUtf16String() : u"");
  }
  return true;
}

void ReleaseMessageTexts() {
  ReleaseMessageComponents();
  ReleaseDescramblingTable();
  messages::ResetState();  // the rotating buffers too; the message library stays loaded
}

void ReleaseMessageComponents() {
  messages::GetState().components.clear();
}
