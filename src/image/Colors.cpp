/*
 * Translates colours between three forms: the BgrColor number, the opaque bitmap pixel and text.
 * Two constant tables drive it, one pairing names with values and one giving plain RGB for each
 * system colour index. Pixel conversion first resolves system colours through the second table,
 * while the text functions keep them as identifiers, so a name survives being read and written
 * again. The functions share no mutable state and can be called in any order.
 */
#include "image/Colors.h"

#include <cstdio>
#include <iterator>

#include "image/Bitmap32.h"
#include "platform/Text.h"

namespace cv {
namespace {

// The value is kept unresolved: a system colour stays an index under the high byte $80 until
// ColorToRGB looks it up.
struct NamedColor {
  const char* name;
  BgrColor value;
};

// The toolkit's colour identifiers, the standard colours first.
constexpr NamedColor kNames[] = {
    {"clBlack", clBlack}, {"clMaroon", clMaroon}, {"clGreen", clGreen}, {"clOlive", clOlive},
    {"clNavy", clNavy}, {"clPurple", clPurple}, {"clTeal", clTeal}, {"clGray", clGray},
    {"clSilver", clSilver}, {"clRed", clRed}, {"clLime", clLime}, {"clYellow", clYellow},
    {"clBlue", clBlue}, {"clFuchsia", clFuchsia}, {"clAqua", clAqua}, {"clLtGray", 0xC0C0C0},
    {"clDkGray", 0x808080}, {"clWhite", clWhite}, {"clMoneyGreen", 0xC0DCC0},
    {"clSkyBlue", 0xF0CAA6}, {"clCream", 0xF0FBFF}, {"clMedGray", 0xA4A0A0},
    {"clNone", clNone}, {"clDefault", clDefault},
    {"clScrollBar", SystemColor(0)}, {"clBackground", SystemColor(1)},
    {"clActiveCaption", SystemColor(2)}, {"clInactiveCaption", SystemColor(3)},
    {"clMenu", SystemColor(4)}, {"clWindow", SystemColor(5)}, {"clWindowFrame", SystemColor(6)},
    {"clMenuText", SystemColor(7)}, {"clWindowText", SystemColor(8)},
    {"clCaptionText", SystemColor(9)}, {"clActiveBorder", SystemColor(10)},
    {"clInactiveBorder", SystemColor(11)}, {"clAppWorkSpace", SystemColor(12)},
    {"clHighlight", SystemColor(13)}, {"clHighlightText", SystemColor(14)},
    {"clBtnFace", SystemColor(15)}, {"clBtnShadow", SystemColor(16)},
    {"clGrayText", SystemColor(17)}, {"clBtnText", SystemColor(18)},
    {"clInactiveCaptionText", SystemColor(19)}, {"clBtnHighlight", SystemColor(20)},
    {"cl3DDkShadow", SystemColor(21)}, {"cl3DLight", SystemColor(22)},
    {"clInfoText", SystemColor(23)}, {"clInfoBk", SystemColor(24)},
    {"clHotLight", SystemColor(26)}, {"clGradientActiveCaption", SystemColor(27)},
    {"clGradientInactiveCaption", SystemColor(28)}, {"clMenuHighlight", SystemColor(29)},
    {"clMenuBar", SystemColor(30)},
};

// The classic desktop scheme, $00BBGGRR, by system colour index.
constexpr BgrColor kSystemRGB[] = {
    0xC0C0C0,  // 0 scroll bar
    0x808000,  // 1 desktop background (teal)
    0x800000,  // 2 active caption (navy)
    0x808080,  // 3 inactive caption
    0xC0C0C0,  // 4 menu
    0xFFFFFF,  // 5 window
    0x000000,  // 6 window frame
    0x000000,  // 7 menu text
    0x000000,  // 8 window text
    0xFFFFFF,  // 9 caption text
    0xC0C0C0,  // 10 active border
    0xC0C0C0,  // 11 inactive border
    0x808080,  // 12 application workspace
    0x800000,  // 13 highlight (navy)
    0xFFFFFF,  // 14 highlight text
    0xC0C0C0,  // 15 button face
    0x808080,  // 16 button shadow
    0x808080,  // 17 grey text
    0x000000,  // 18 button text
    0xC0C0C0,  // 19 inactive caption text
    0xFFFFFF,  // 20 button highlight
    0x000000,  // 21 3D dark shadow
    0xDFDFDF,  // 22 3D light
    0x000000,  // 23 tooltip text
    0xE1FFFF,  // 24 tooltip background
    0x000000,  // 25 (unused)
    0xFF0000,  // 26 hot-tracked item
    0xD08410,  // 27 active caption gradient
    0xB5B5B5,  // 28 inactive caption gradient
    0x800000,  // 29 menu highlight
    0xC0C0C0,  // 30 menu bar
};

}  // namespace

BgrColor ColorToRGB(BgrColor color) {
  const uint32_t v = static_cast<uint32_t>(color);
  const uint32_t high = v >> 24;
  // Only these two high bytes select the table. clNone ($1FFFFFFF) and clDefault ($20000000) miss
  // the test and are masked below, giving $FFFFFF and 0.
  if (high == 0x80 || high == 0xFF) {
    const uint32_t index = v & 0xFF;
    // The index can be as high as 255 but the table ends at 30, so a larger one yields black
    // instead of reading past the end.
    return index < std::size(kSystemRGB) ? kSystemRGB[index] : 0;
  }
  return static_cast<BgrColor>(v & 0xFFFFFF);
}

uint32_t ColorToPixel(BgrColor color) {
  const uint32_t v = static_cast<uint32_t>(ColorToRGB(color));
  // Red and blue trade places and green stays put: clRed, $0000FF, becomes 0xFFFF0000.
  return kOpaque | ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
}

BgrColor PixelToColor(uint32_t pixel) {
  // The same swap backwards. The high byte of the result is zero, so a pixel never turns into a
  // system colour: 0xFF112233 gives $332211.
  return static_cast<BgrColor>(((pixel & 0xFF) << 16) | (pixel & 0xFF00) | ((pixel >> 16) & 0xFF));
}

bool IdentToColor(std::string_view name, BgrColor& color) {
  for (const NamedColor& n : kNames) {
    if (SameText(name, n.name)) {
      color = n.value;
      return true;
    }
  }
  return false;
}

// Tries a name first, then a number whose prefix picks the base. On failure color keeps the value
// it had.
bool StringToColor(std::string_view text, BgrColor& color) {
  text = TrimView(text, TrimSet::WhiteSpace);
  if (text.empty()) return false;
  if (IdentToColor(text, color)) return true;
  int base = 10;
  bool negative = false;
  if (text.front() == '$') {
    // A sign is accepted only in the decimal branch, so "$-5" fails at its first digit.
    base = 16;
    text.remove_prefix(1);
  } else if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  } else if (text.front() == '-' || text.front() == '+') {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // Rejects a bare "$" or sign. Eight hex digits fill exactly 32 bits, so hex needs no range check
  // later; ten decimal digits hold the largest 32-bit number, and leading zeros count towards the
  // limit.
  if (text.empty() || text.size() > (base == 16 ? 8u : 10u)) return false;
  uint64_t v = 0;
  for (char ch : text) {
    int d;
    if (ch >= '0' && ch <= '9') d = ch - '0';
    else if (base == 16 && ch >= 'a' && ch <= 'f') d = ch - 'a' + 10;
    else if (base == 16 && ch >= 'A' && ch <= 'F') d = ch - 'A' + 10;
    else return false;
    v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
  }
  // Ten decimal digits can still exceed 32 bits, which the 64-bit accumulator holds without
  // wrapping. A negative number may go down to -2147483648.
  if (base == 10 && v > (negative ? 0x80000000ull : 0xFFFFFFFFull)) return false;
  // Negation wraps and the low 32 bits are kept: "-2147483633" becomes $8000000F, which is
  // clBtnFace.
  color = static_cast<BgrColor>(static_cast<uint32_t>(negative ? 0 - v : v));
  return true;
}

std::string ColorToString(BgrColor color) {
  // The first match wins, so table order decides between names of equal value: $C0C0C0 is written
  // as clSilver, not clLtGray.
  for (const NamedColor& n : kNames)
    if (n.value == color) return n.name;
  char buf[16];
  std::snprintf(buf, sizeof buf, "$%08X", static_cast<unsigned>(color));
  return buf;
}

}  // namespace cv
