// Translatable message texts. A text has a key, a component name and a message number joined
// by a colon (u"GENERAL:17", u"RDGN:101"), and a built-in English default. GetTranslatedText
// asks the host's message library when one is loaded, else the component's message file, else
// gives the default.
//
// A message file is "<VOLMMSGS>/<component>.<VOLMLNG>", stored in 256-byte blocks (the last may
// be shorter), each scrambled by itself with a chained substitution through the key table K:
// the first byte is kept, and each later byte c becomes K[(c + s) mod 256], s being the
// scrambled byte before it. Descrambled, the first block holds the 8-bit text
// "FICHIER de MESSAGES:<component>:<language>\n" and a NUL; the later blocks, joined, hold
// lines "<number>:<text>" (backslash escapes \\ \b \f \n \r \t \v; "#" starts a comment line).
// Each file is descrambled once into a temporary file that vanishes when closed.
//
// All of this is process-wide and unguarded: one read runs at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

#include "platform/Platform.h"

inline constexpr int kMessageBufferCount = 20;  // rotating result buffers
inline constexpr int kMessageBufferSize = 512;  // units per buffer, terminator included
inline constexpr int kMaxMessageComponents = 256;
inline constexpr std::size_t kMessageBlockSize = 256;  // bytes scrambled together
inline constexpr std::size_t kScrambleTableSize = 256;

// The function that the host's message library exports: writes the text of `key` into
// `buffer` (of `capacity` units) and returns 1 or more, or returns less to leave the default.
using VolmOrGetTxtFunction = int (*)(const char16_t* key, const char16_t* defaultText, char16_t* buffer,
                                     int capacity);
inline constexpr const char* kMessageFunctionName = "VolmOrGetTxt";

// The text to show for `key`: in one of the rotating buffers (valid until 20 further texts
// have been found), or `defaultText` itself. An exception that leaves the library's function
// is shown in a message box ("Abnormal call to message function !") and goes on to the caller.
const char16_t* GetTranslatedText(const char16_t* key, const char16_t* defaultText);

// Loads the host's message library (freeing one loaded before) and looks up its function.
// False when the library cannot be loaded; true, with the message files still in use, when it
// lacks the function. Either failure is shown in a message box.
bool LoadMessageLibrary(const char16_t* path);

// Registers `component` with the descrambled copy of the message file at `path`, or without a
// file when `path` is null. The component's index, or -1 (table full, file unreadable or not a
// message file of that component and language).
int OpenMessageComponent(const char16_t* component, const char16_t* path, const char16_t* language);
// Descrambles the message file read from `file` into `stream` after checking its header.
// 0, or -1 for a short or foreign header.
int DescrambleMessageFile(std::FILE* file, std::FILE* stream, const char16_t* component,
                          const char16_t* language);
// A new temporary file, readable and writable, that disappears when it is closed; none when
// none can be made (the cause is written to standard error).
platform::FilePtr CreateTemporaryStream();

// The descrambler. The key table is the fixed permutation of the 256 byte values with which
// message files are scrambled: K[i] = (167 i + 89) mod 256.
std::span<const std::uint8_t, kScrambleTableSize> MessageKeyTable();
// Builds the square table from `key` (n x n bytes, n entries of `key`), reallocating it when n
// changes; refilled at every call.
void BuildDescramblingTable(const std::uint8_t* key, std::size_t n);
// For each previous byte r and plain byte c: T[K[(c + r) mod n] * n + r] = c.
void FillDescramblingTable();
// Descrambles one block of up to n bytes with the kept table.
void DescrambleBlock(const std::uint8_t* in, std::size_t length, std::uint8_t* out);
// out[0] = in[0]; out[i] = T[in[i] * n + in[i - 1] mod n], each byte read through the column
// chosen by the scrambled byte before it.
void DescrambleWithTable(const std::uint8_t* in, std::size_t length, const std::uint8_t* table, std::size_t n,
                         std::uint8_t* out);

// Called when the library is unloaded: forgets the components (closing their files) and frees
// the square table. The message library stays loaded.
void ReleaseMessageComponents();
void ReleaseDescramblingTable();
// What the library's unload does: both of the above, and the result buffers and the loaded
// message function are forgotten. The message library itself stays loaded: unload runs under
// the system loader's lock, where freeing another library is unsafe.
void ReleaseMessageTexts();
