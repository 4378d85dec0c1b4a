// Message files: registering a component, descrambling its file into a temporary copy.
#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/MessageTexts.h"
#include "src/messages/MessageState.h"

namespace {

// The first block of a message file: this text, filled with the component and the language,
// then a NUL byte.
constexpr const char* kHeaderStart = "FICHIER de MESSAGES:";
// New attempts at a temporary file after a refusal that another name may avoid.
constexpr int kTemporaryStreamAttempts = 4;
constexpr std::string_view kTemporaryPrefix = "rwz";

bool HeaderMatches(const std::uint8_t* block, const char16_t* component, const char16_t* language) {
  const std::string expected =
      kHeaderStart + messages::ToUtf8(component) + ":" + messages::ToUtf8(language) + "\n";
  if (expected.size() > kMessageBlockSize - 1) return false;  // no room for it and its NUL
  return std::memcmp(block, expected.data(), expected.size()) == 0 && block[expected.size()] == 0;
}

}  // namespace

int DescrambleMessageFile(std::FILE* file, std::FILE* stream, const char16_t* component,
                          const char16_t* language) {
  BuildDescramblingTable(MessageKeyTable().data(), kScrambleTableSize);
  std::array<std::uint8_t, kMessageBlockSize> scrambled{};
  std::array<std::uint8_t, kMessageBlockSize> plain{};
  if (std::fread(scrambled.data(), 1, scrambled.size(), file) != scrambled.size()) return -1;
  DescrambleBlock(scrambled.data(), scrambled.size(), plain.data());
  if (!HeaderMatches(plain.data(), component, language)) return -1;
  for (;;) {
    const std::size_t read = std::fread(scrambled.data(), 1, scrambled.size(), file);
    if (read == 0) break;
    DescrambleBlock(scrambled.data(), read, plain.data());
    if (std::fwrite(plain.data(), 1, read, stream) != read) return -1;  // a copy cut short is no copy
    if (read < scrambled.size()) break;
  }
  return 0;
}

int OpenMessageComponent(const char16_t* component, const char16_t* path, const char16_t* language) {
  messages::State& state = messages::GetState();
  if (!component || state.components.size() >= kMaxMessageComponents) return -1;
  platform::FilePtr stream;
  if (path) {
    const std::string name = messages::ToUtf8(path);
    platform::FilePtr file(platform::OpenFile(name, "rb"));
    if (!file) {
      std::fprintf(stderr, "Unable to read message file %s.\n\n", name.c_str());
      return -1;
    }
    stream = CreateTemporaryStream();
    if (!stream) return -1;
    const int status = DescrambleMessageFile(file.get(), stream.get(), component, language ? language : u"");
    file.reset();
    if (std::fflush(stream.get()) != 0 || status != 0) return -1;  // the copy goes with the stream
  }
  state.components.push_back({component, std::move(stream)});
  return static_cast<int>(state.components.size() - 1);
}

platform::FilePtr CreateTemporaryStream() {
  for (int attempt = 0; attempt < kTemporaryStreamAttempts; ++attempt) {
    platform::OpenedFile opened = platform::CreateTemporaryStream(kTemporaryPrefix);
    if (opened.file) return std::move(opened.file);
    const std::string name = platform::TempFolder() + std::string(kTemporaryPrefix);
    const char* why = nullptr;
    bool again = false;
    switch (opened.error) {
      case platform::FileError::kNotFound:
        why = "_sopen() File or path not found %s\n";
        break;
      case platform::FileError::kAccessDenied:
        why =
            "_sopen() Given path is a directory, or file %s is read-only, but an open-for-writing operation "
            "was "
            "attempted\n";
        again = true;
        break;
      case platform::FileError::kExists:
        why = "_sopen() _O_CREAT and _O_EXCL flags were specified, but filename %s already exists\n";
        again = true;
        break;
      case platform::FileError::kInvalidArgument:
        why = "_sopen() Invalid oflag or shflag argument for %s\n";
        break;
      case platform::FileError::kTooManyOpen:
        why = "_sopen() No more file handles available for %s\n";
        break;
      default:
        why = "_sopen() Unknown error on %s\n";
        break;
    }
    std::fprintf(stderr, why, name.c_str());
    if (!again) return nullptr;
  }
  return nullptr;
}
