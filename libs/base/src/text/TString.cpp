/*
 * Holds the shared empty text and builds new TString values by import from raw bytes, splitting
 * and concatenation. The operators leave their operands unchanged; those joining two texts return
 * one operand when the other is empty.
 */
#include "base/TString.h"

#include <cstring>
#include <string>

// Constant-initialised, so that it is ready before any static initialiser runs.
constinit const TString EmptyTString{TStr::EmptyTextTag{}};

TString::~TString() = default;

TString TString::FromBytes(std::string_view bytes) {
  TString result;
  // Passing c_str() drops the length, so the text ends at the first NUL: the bytes a, b, NUL, c
  // give "ab".
  result = std::string(bytes).c_str();
  return result;
}

std::vector<TString> TString::Split(const char* separator, const TString& text) {
  std::vector<TString> pieces;
  // An empty separator would match at begin forever without advancing.
  if (!separator || !*separator) return pieces;
  const std::string_view whole = text.View();
  const std::string_view cut(separator);
  std::size_t begin = 0;
  for (std::size_t at = whole.find(cut); at != std::string_view::npos; at = whole.find(cut, begin)) {
    pieces.push_back(text.Mid(begin, at - begin));
    begin = at + cut.size();
  }
  // The tail is added even when empty: "a,,b" cut at "," gives "a", "" and "b".
  pieces.push_back(text.Mid(begin, whole.size() - begin));
  return pieces;
}

TString operator+(const TString& left, const TString& right) {
  if (left.IsEmpty()) return right;
  if (right.IsEmpty()) return left;
  TString joined(left);
  joined += right;
  return joined;
}

TString operator+(const TString& left, char right) {
  TString joined(left);
  joined += right;
  return joined;
}

TString operator+(const TString& left, const char* right) {
  if (!right || !*right) return left;
  if (left.IsEmpty()) return TString(right);
  TString joined(left);
  joined += right;
  return joined;
}

TString operator+(const char* left, const TString& right) {
  if (!left) return right;
  if (right.IsEmpty()) return TString(left);
  if (!*left) return right;
  TString joined;
  joined = left;
  joined += right;
  return joined;
}
