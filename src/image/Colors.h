// Colours as the form files and the toolkit store them: BgrColor is $00BBGGRR (red in the low
// byte), and a value with the high byte $80 (or $FF) names a system colour by its index
// (clBtnFace = $8000000F). The system colours resolve to the classic desktop scheme, so the
// look does not depend on the Linux desktop theme.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cv {

using BgrColor = int32_t;

inline constexpr BgrColor clBlack = 0x000000, clMaroon = 0x000080, clGreen = 0x008000,
                        clOlive = 0x008080, clNavy = 0x800000, clPurple = 0x800080,
                        clTeal = 0x808000, clGray = 0x808080, clSilver = 0xC0C0C0,
                        clRed = 0x0000FF, clLime = 0x00FF00, clYellow = 0x00FFFF,
                        clBlue = 0xFF0000, clFuchsia = 0xFF00FF, clAqua = 0xFFFF00,
                        clWhite = 0xFFFFFF, clNone = 0x1FFFFFFF, clDefault = 0x20000000;
// System colours: the index of the desktop colour with the high byte $80.
inline constexpr BgrColor SystemColor(int index) {
  return static_cast<BgrColor>(0x80000000u | static_cast<uint32_t>(index));
}
inline constexpr BgrColor clWindow = SystemColor(5), clWindowText = SystemColor(8),
                        clHighlight = SystemColor(13), clHighlightText = SystemColor(14),
                        clBtnFace = SystemColor(15), clBtnShadow = SystemColor(16),
                        clBtnText = SystemColor(18), clBtnHighlight = SystemColor(20);

// The plain $00BBGGRR value of a colour: system colours are looked up, any other value keeps
// its low three bytes. Never throws.
BgrColor ColorToRGB(BgrColor color);

// The opaque 0xFFRRGGBB pixel (Bitmap32 order) of a colour, system colours resolved.
uint32_t ColorToPixel(BgrColor color);
// The BgrColor ($00BBGGRR) of a pixel; its alpha byte is ignored.
BgrColor PixelToColor(uint32_t pixel);

// A colour name ("clBtnFace", any letter case) to its value; false for an unknown name.
bool IdentToColor(std::string_view name, BgrColor& color);
// A colour as written in a form file or settings: a name, "$hex", "0xhex" or a decimal
// (negative values are system colours as 32-bit numbers). False when it is none of these.
bool StringToColor(std::string_view text, BgrColor& color);
// The name of a colour when it has one, else "$" and eight hex digits.
std::string ColorToString(BgrColor color);

}  // namespace cv
