// The one formatter of the library, for host callbacks, translated texts and TStr::Format.
//
// It follows the Windows rule for text arguments, whatever the system:
//   8-bit format:  %s, %hs 8-bit text (const char*);   %S, %ls, %ws wide text (const char16_t*)
//   wide format:   %s, %ls, %ws wide text (the format's own unit type); %S, %hs 8-bit text
// and likewise %c / %C for one character. 8-bit text is UTF-8 (other bytes are detected as for
// TString), wide text UTF-16 (UTF-32 for a wchar_t format where wchar_t has 32 bits). Numbers
// take the C conversions and length modifiers, plus I, I32 and I64; %n is refused.
//
// The output is cut to the buffer, at a character boundary, and always terminated (unless the
// buffer has no room at all). The result is the length of the whole formatted text in units,
// terminator excluded, as vsnprintf gives it (so a result >= out.size() means it was cut),
// or kFormatInvalid for a format that cannot be applied.
#pragma once

#include <cstdarg>
#include <span>

inline constexpr int kFormatInvalid = -1;

// The V forms work on a copy of `args` and leave the caller's list as it was, so that it may be
// passed again (for example to measure first and format into a larger buffer after).

int FormatTextV(std::span<char> out, const char* format, va_list args);
int FormatTextV(std::span<char16_t> out, const char16_t* format, va_list args);
int FormatTextV(std::span<wchar_t> out, const wchar_t* format, va_list args);

int FormatText(std::span<char> out, const char* format, ...);
int FormatText(std::span<char16_t> out, const char16_t* format, ...);
int FormatText(std::span<wchar_t> out, const wchar_t* format, ...);
