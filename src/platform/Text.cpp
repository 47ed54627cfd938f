#include "platform/Text.h"

#include <array>
#include <cstdint>

#include "platform/Error.h"

namespace cv {
namespace {

bool InTrimSet(unsigned char c, TrimSet set) {
  switch (set) {
    case TrimSet::Blanks:
      return c == ' ' || c == '\t' || c == '\r' || c == '\n';
    case TrimSet::WhiteSpace:
      return c == ' ' || (c >= '\t' && c <= '\r');
    case TrimSet::SpaceAndControls:
      return c <= ' ';
  }
  return false;
}

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// ---- code pages ------------------------------------------------------------------------------
//
// Every code page is one row of kCodePages: its number and a function that decodes the
// character starting at a byte. The single-byte pages share one function and differ only in
// their table of the bytes 0x80..0xFF (the bytes below 0x80 are ASCII in all of them); adding
// one (1250, 1251, 1253..1257, 874) is a new HighHalf table, copied from the code page's
// published mapping, and a row. The double-byte pages (932, 936, 949, 950) need a decoder of
// their own that reads a lead byte and its trail byte and returns 2; a lead byte at the end of
// the text or a pair without a mapping gives U+FFFD and consumes 1 byte.

// Decodes the character that starts at bytes[at] (at < bytes.size()): sets its code point and
// returns how many bytes it took, at least 1.
using CharDecoder = size_t (*)(std::string_view bytes, size_t at, char32_t& codePoint);

// The code points of the bytes 0x80..0xFF of a single-byte code page; 0xFFFD where the code
// page leaves a byte undefined.
using HighHalf = std::array<char16_t, 128>;

constexpr char16_t kUndefined = 0xFFFD;

constexpr HighHalf kWindows1252 = {
    // 0x80
    0x20AC, kUndefined, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, kUndefined, 0x017D, kUndefined,
    // 0x90
    kUndefined, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, kUndefined, 0x017E, 0x0178,
    // 0xA0
    0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,  //
    0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,
    // 0xB0
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  //
    0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF,
    // 0xC0
    0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,  //
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,
    // 0xD0
    0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7,  //
    0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF,
    // 0xE0
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,  //
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF,
    // 0xF0
    0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,  //
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,
};

// ISO 8859-1: every byte is the code point of the same value (0x80..0x9F are the C1 controls).
constexpr HighHalf kLatin1 = [] {
  HighHalf t{};
  for (size_t i = 0; i < t.size(); ++i) t[i] = static_cast<char16_t>(0x80 + i);
  return t;
}();

template <const HighHalf& kHigh>
size_t SingleByte(std::string_view bytes, size_t at, char32_t& codePoint) {
  const auto b = static_cast<unsigned char>(bytes[at]);
  codePoint = b < 0x80 ? b : kHigh[b - 0x80];
  return 1;
}

struct CodePage {
  int number;
  CharDecoder decode;
};

constexpr CodePage kCodePages[] = {
    {kCodePageWindows1252, SingleByte<kWindows1252>},
    {kCodePageLatin1, SingleByte<kLatin1>},
};

const CodePage* FindCodePage(int number) {
  for (const CodePage& page : kCodePages)
    if (page.number == number) return &page;
  return nullptr;
}

}  // namespace

std::string_view TrimView(std::string_view text, TrimSet set) {
  size_t b = 0, e = text.size();
  while (b < e && InTrimSet(static_cast<unsigned char>(text[b]), set)) ++b;
  while (e > b && InTrimSet(static_cast<unsigned char>(text[e - 1]), set)) --e;
  return text.substr(b, e - b);
}

std::string Trim(std::string_view text, TrimSet set) { return std::string(TrimView(text, set)); }

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiUpper(c);
  return out;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

bool StartsWithText(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && SameText(text.substr(0, prefix.size()), prefix);
}

size_t DecodeUtf8(std::string_view text, size_t at, char32_t& codePoint) {
  if (at >= text.size()) return 0;
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(at);
  size_t n;
  char32_t cp;
  if (lead < 0x80) {
    codePoint = lead;
    return 1;
  }
  if ((lead & 0xE0) == 0xC0) n = 2, cp = lead & 0x1F;
  else if ((lead & 0xF0) == 0xE0) n = 3, cp = lead & 0x0F;
  else if ((lead & 0xF8) == 0xF0) n = 4, cp = lead & 0x07;
  else return 0;
  if (n > text.size() - at) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((byte(at + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(at + k) & 0x3F);
  }
  // The shortest form only; no surrogate halves; nothing past the last plane.
  if ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) ||
      (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
    return 0;
  codePoint = cp;
  return n;
}

bool IsValidUtf8(std::string_view text) {
  char32_t cp;
  for (size_t i = 0; i < text.size();) {
    const size_t n = DecodeUtf8(text, i, cp);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = kReplacementCharacter;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool KnownCodePage(int codePage) { return FindCodePage(codePage) != nullptr; }

std::string CodePageToUtf8(std::string_view bytes, int codePage) {
  const CodePage* page = FindCodePage(codePage);
  if (!page) throw Error("Unsupported code page " + std::to_string(codePage));
  std::string out;
  out.reserve(bytes.size());
  char32_t cp;
  for (size_t i = 0; i < bytes.size();) {
    i += page->decode(bytes, i, cp);
    AppendUtf8(out, cp);
  }
  return out;
}

}  // namespace cv
