// Text encodings: the strict UTF-8 and UTF-16 conversions, the code-page converter with its
// table of encoding names, and the detection of 8-bit text of undeclared encoding.
//
// The system keeps text as UTF-8. UTF-16 (char16_t) is its wide form everywhere; `wchar_t` is
// accepted where the platform's wide-character functions need it (UTF-16 on Windows, UTF-32
// elsewhere). An 8-bit text without a declared encoding is converted from the source name
// "autodetect_utf8": valid UTF-8 stays as it is, anything else is read as ISO-8859-1 or Shift-JIS.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/Unicode.h"

// ---- Code-page names ---------------------------------------------------------------------

inline constexpr int kCodePageUnknown = -1;  // not in the table: the name is a locale name
inline constexpr int kCodePageUtf16 = 1200;  // UTF-16 little-endian, 16-bit units
inline constexpr int kCodePageUtf8 = 65001;
inline constexpr int kCodePageIso8859_1 = 28591;
inline constexpr int kCodePageShiftJis = 932;
inline constexpr int kCodePageHebrew = 1255;  // right to left: the converter reverses the bytes
inline constexpr int kCodePageArabic = 1256;

// The source name that selects UTF-8, ISO-8859-1 or Shift-JIS by the detection rules.
inline constexpr const char* kAutodetectUtf8 = "autodetect_utf8";
// The wide form of the converter (UTF-16 in the units of the machine).
inline constexpr const char* kUcs2Internal = "UCS-2-INTERNAL";

// The Windows code page of an encoding name (case-insensitive table), the number of a name
// "cp%i", "windows-%i" or "CP%i", or kCodePageUnknown.
int CodePageFromName(const char* name);

// ---- UTF-8 -------------------------------------------------------------------------------

// One sequence at a time, from the platform's codec.
using platform::DecodeUtf8;
using platform::EncodeUtf8;
using platform::kDecodeBadContinuation;
using platform::kDecodeCutShort;
using platform::kDecodeStrayContinuation;
using platform::kEncodeNoRoom;
using platform::kEncodeOk;

// ---- UTF-16 and UTF-8 ----------------------------------------------------------------------

// NUL-terminated wide text to UTF-8; nothing on an unpaired surrogate (or a null text).
std::optional<std::string> WideToUtf8(const wchar_t* text);
std::optional<std::string> Utf16ToUtf8(const char16_t* text);
// NUL-terminated UTF-8 to UTF-16; nothing on a decoding error, a code point above U+10FFFF or
// a null text.
std::optional<std::u16string> Utf8ToUtf16(const char* text);

// ---- Code-page converter -------------------------------------------------------------------

// Converts `size` bytes at `input` from the source to the target encoding. The output is in
// `output` (UTF-16 output as the bytes of its 16-bit units); a NUL inside the input (callers
// pass the terminator when they want a terminated result) is converted like any character.
// Returns 0 on success (an empty input gives an empty output) and non-zero when nothing could
// be made of a non-empty input; `output` is then empty.
[[nodiscard]] int CodePageConverter(const char* targetEncoding, const char* sourceEncoding, const void* input,
                                    std::size_t size, std::string& output);

// ---- Detection of undeclared 8-bit text ------------------------------------------------

bool IsValidUtf8(const unsigned char* bytes, std::size_t size);
// Every byte above 127 is one of 13 common accented letters, never three of them in a row.
bool LooksLikeLatin1(const unsigned char* bytes, std::size_t size);
// Well-formed double-byte characters, at least two in a row closed by a byte below 0x80.
bool LooksLikeShiftJis(const unsigned char* bytes, std::size_t size);
