// Byte-string text helpers of the core: trimming, ASCII letter case, UTF-8 and the Windows code
// pages that designed forms and package texts arrive in. Letter case is ASCII only and never
// depends on the process locale (Qt sets it from the environment), so form names, INI names and
// switches compare the same on every machine.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace cv {

// Which characters Trim removes at both ends of a text.
enum class TrimSet {
  Blanks,            // space, tab, carriage return and line feed
  WhiteSpace,        // the blanks, vertical tab and form feed (isspace in the "C" locale)
  SpaceAndControls,  // every byte up to and including space, NUL included (Delphi's Trim)
};

// `text` without the leading and trailing characters of `set`.
std::string Trim(std::string_view text, TrimSet set = TrimSet::Blanks);
// The same as a view into `text`.
std::string_view TrimView(std::string_view text, TrimSet set = TrimSet::Blanks);

// `text` with the ASCII letters turned to upper (lower) case; other bytes are kept.
std::string Upper(std::string_view text);
std::string Lower(std::string_view text);

// True when `a` and `b` are equal apart from the case of ASCII letters.
bool SameText(std::string_view a, std::string_view b);
// True when `text` begins with `prefix`, apart from the case of ASCII letters.
bool StartsWithText(std::string_view text, std::string_view prefix);

// The replacement character, written for bytes and code points that have no meaning.
inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// The length (1 to 4) of the well-formed UTF-8 sequence that starts at text[at], with its code
// point in `codePoint`; 0 when there is none there: a stray continuation byte, a cut sequence,
// an overlong form, a surrogate, a value past U+10FFFF, or `at` at or past the end.
size_t DecodeUtf8(std::string_view text, size_t at, char32_t& codePoint);
// True when the whole of `text` is well-formed UTF-8 (the empty text is).
bool IsValidUtf8(std::string_view text);
// The index of the first byte of `text` at or above 0x80, or `text.size()` when it is all ASCII.
// Reads a word at a time: form texts are mostly long ASCII runs of hexadecimal picture data.
size_t FirstNonAscii(std::string_view text);
// Appends the UTF-8 form of `codePoint`; a surrogate or a value past U+10FFFF is written as
// U+FFFD, so the result is always well-formed.
void AppendUtf8(std::string& out, char32_t codePoint);

// Code page numbers as Windows names them.
inline constexpr int kCodePageWindows1252 = 1252;  // Western European (Windows)
inline constexpr int kCodePageLatin1 = 28591;      // ISO 8859-1
// Also known: 1250, 1251, 1253, 1254, 1255, 1256, 1257 and 874 (single byte), 932 (Shift-JIS),
// 936 (GBK), 949 (Korean) and 950 (Big5).

// True when CodePageToUtf8 knows `codePage`.
bool KnownCodePage(int codePage);
// `bytes` in the code page `codePage`, as UTF-8. Bytes the code page leaves undefined become
// U+FFFD. Throws cv::Error ("Unsupported code page N") for a code page it does not know.
std::string CodePageToUtf8(std::string_view bytes, int codePage);

}  // namespace cv
