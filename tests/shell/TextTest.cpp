// The core's text helpers: trimming by set, ASCII letter case, UTF-8 and code pages.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Error.h"
#include "platform/Text.h"

namespace cv {
namespace {

using namespace std::string_literals;  // "..."s keeps embedded NUL bytes

TEST(Text, TrimRemovesExactlyTheCharactersOfItsSet) {
  struct Case {
    std::string in;
    TrimSet set;
    std::string out;
  };
  const Case cases[] = {
      {"  a b \t\r\n", TrimSet::Blanks, "a b"},
      {"", TrimSet::Blanks, ""},
      {" \t\r\n ", TrimSet::Blanks, ""},
      // Vertical tab and form feed are not blanks, but are white space.
      {"\v a \f", TrimSet::Blanks, "\v a \f"},
      {"\v a \f", TrimSet::WhiteSpace, "a"},
      {"\x01 a\x1f", TrimSet::WhiteSpace, "\x01 a\x1f"},
      // Every byte up to and including space, NUL too; DEL (0x7F) is not one of them.
      {"\0\x01 a\x1f \x7f"s, TrimSet::SpaceAndControls, "a\x1f \x7f"},
      {"\0\x01\x1f "s, TrimSet::SpaceAndControls, ""},
      {"\0x\0"s, TrimSet::WhiteSpace, "\0x\0"s},
      // Bytes above 0x7F (here the Latin-1 no-break space) stay in every set.
      {"\xa0x\xa0", TrimSet::Blanks, "\xa0x\xa0"},
      {"\xa0x\xa0", TrimSet::WhiteSpace, "\xa0x\xa0"},
      {"\xa0x\xa0", TrimSet::SpaceAndControls, "\xa0x\xa0"},
      {"  inner  spaces  ", TrimSet::SpaceAndControls, "inner  spaces"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.in) + " set " + std::to_string(static_cast<int>(c.set)));
    EXPECT_EQ(Trim(c.in, c.set), c.out);
    EXPECT_EQ(TrimView(c.in, c.set), c.out);
  }
  EXPECT_EQ(Trim(" x\n"), "x");  // blanks by default
}

TEST(Text, TrimViewPointsIntoItsInput) {
  const std::string text = "  body \r\n";
  const std::string_view view = TrimView(text);
  EXPECT_EQ(view.data(), text.data() + 2);
  EXPECT_EQ(view, "body");
}

TEST(Text, UpperAndLowerChangeOnlyAsciiLetters) {
  struct Case {
    std::string in, upper, lower;
  };
  const Case cases[] = {
      {"", "", ""},
      {"Font.Name", "FONT.NAME", "font.name"},
      {"azAZ09", "AZAZ09", "azaz09"},
      // The neighbours of the letter ranges differ from them by 0x20 too and must stay.
      {"@[`{", "@[`{", "@[`{"},
      // Latin-1 and UTF-8 bytes of accented letters are not letters here.
      {"\xe9\xc9", "\xe9\xc9", "\xe9\xc9"},
      {"caf\xc3\xa9", "CAF\xc3\xa9", "caf\xc3\xa9"},
      {"/s\0c"s, "/S\0C"s, "/s\0c"s},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Upper(c.in), c.upper) << testing::PrintToString(c.in);
    EXPECT_EQ(Lower(c.in), c.lower) << testing::PrintToString(c.in);
  }
}

TEST(Text, SameTextAndStartsWithTextIgnoreOnlyAsciiCase) {
  struct Case {
    std::string a, b;
    bool same;
  };
  const Case same[] = {
      {"", "", true},
      {"TCVThumbnail2", "tcvthumbnail2", true},
      {"Z", "z", true},
      {"abc", "abd", false},
      {"abc", "ab", false},
      {"ab", "abc", false},
      {"[", "{", false},
      {"@", "`", false},
      {"_", "\x7f", false},
      {"\xc9", "\xe9", false},  // Latin-1 capital and small e acute
      {"a\0b"s, "A\0B"s, true},
      {"a\0b"s, "a\0c"s, false},
  };
  for (const Case& c : same) {
    EXPECT_EQ(SameText(c.a, c.b), c.same) << testing::PrintToString(c.a) << " vs " << testing::PrintToString(c.b);
    EXPECT_EQ(SameText(c.b, c.a), c.same) << "not symmetric for " << testing::PrintToString(c.a);
  }

  const Case starts[] = {
      {"BorderIcons = [biSystemMenu]", "BORDERICONS", true},
      {"visible = False", "VISIBLE", true},
      {"Visibl", "VISIBLE", false},
      {"Font.Name", "Font.", true},
      {"Font", "Font.", false},
      {"Fonts.Name", "Font.", false},
      {"anything", "", true},
      {"", "", true},
      {"", "x", false},
  };
  for (const Case& c : starts) EXPECT_EQ(StartsWithText(c.a, c.b), c.same) << c.a << " / " << c.b;
}

TEST(Text, DecodeUtf8AcceptsOnlyWellFormedSequences) {
  struct Case {
    std::string bytes;
    size_t at;
    size_t length;  // 0: no well-formed sequence there
    char32_t codePoint;
  };
  const Case cases[] = {
      {"A", 0, 1, 0x41},
      {"\0"s, 0, 1, 0},
      {"\x7f", 0, 1, 0x7F},
      {"\xc2\x80", 0, 2, 0x80},
      {"\xc3\xa9", 0, 2, 0xE9},
      {"\xdf\xbf", 0, 2, 0x7FF},
      {"\xe0\xa0\x80", 0, 3, 0x800},
      {"\xe2\x82\xac", 0, 3, 0x20AC},
      {"\xed\x9f\xbf", 0, 3, 0xD7FF},
      {"\xee\x80\x80", 0, 3, 0xE000},
      {"\xef\xbf\xbf", 0, 3, 0xFFFF},
      {"\xf0\x90\x80\x80", 0, 4, 0x10000},
      {"\xf0\x9f\x98\x80", 0, 4, 0x1F600},
      {"\xf4\x8f\xbf\xbf", 0, 4, 0x10FFFF},
      {"a\xc3\xa9", 1, 2, 0xE9},
      // Overlong forms.
      {"\xc0\x80", 0, 0, 0},
      {"\xc1\xbf", 0, 0, 0},
      {"\xe0\x9f\xbf", 0, 0, 0},
      {"\xf0\x8f\xbf\xbf", 0, 0, 0},
      // Surrogate halves and values past U+10FFFF.
      {"\xed\xa0\x80", 0, 0, 0},
      {"\xed\xbf\xbf", 0, 0, 0},
      {"\xf4\x90\x80\x80", 0, 0, 0},
      {"\xf5\x80\x80\x80", 0, 0, 0},
      // Bytes that never start a sequence.
      {"\x80", 0, 0, 0},
      {"\xbf", 0, 0, 0},
      {"\xf8\x88\x80\x80\x80", 0, 0, 0},
      {"\xff", 0, 0, 0},
      // Cut short, or a continuation byte missing.
      {"\xc3", 0, 0, 0},
      {"\xe2\x82", 0, 0, 0},
      {"\xf0\x9f\x98", 0, 0, 0},
      {"\xc3\x28", 0, 0, 0},
      {"\xe2\x28\xac", 0, 0, 0},
      // At or past the end.
      {"", 0, 0, 0},
      {"a", 1, 0, 0},
      {"a", 7, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes) + " at " + std::to_string(c.at));
    char32_t cp = 0xABCDEF;
    EXPECT_EQ(DecodeUtf8(c.bytes, c.at, cp), c.length);
    if (c.length) EXPECT_EQ(cp, c.codePoint);
    // Each case holds one sequence or none from `at` on, so the rest is valid exactly when
    // one was found.
    EXPECT_EQ(IsValidUtf8(c.bytes.substr(c.at < c.bytes.size() ? c.at : c.bytes.size())),
              c.length == c.bytes.size() - std::min(c.at, c.bytes.size()));
  }
}

TEST(Text, IsValidUtf8LooksAtTheWholeText) {
  EXPECT_TRUE(IsValidUtf8(""));
  EXPECT_TRUE(IsValidUtf8("plain ASCII"));
  EXPECT_TRUE(IsValidUtf8("caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"));
  EXPECT_FALSE(IsValidUtf8("caf\xe9"));           // Latin-1
  EXPECT_FALSE(IsValidUtf8("\xc3\xa9\xc3"));       // cut at the end
  EXPECT_FALSE(IsValidUtf8("ok\xed\xa0\x80ok"));   // a surrogate inside
}

// The word-at-a-time scan must find a high byte at every offset within and across words,
// including the tail shorter than a word.
TEST(Text, FirstNonAsciiFindsTheFirstHighByteAtEveryOffset) {
  for (size_t size : {0u, 1u, 7u, 8u, 9u, 16u, 23u}) {
    const std::string ascii(size, 'a');
    EXPECT_EQ(FirstNonAscii(ascii), size);
    for (size_t at = 0; at < size; ++at) {
      std::string text = ascii;
      text[at] = '\x80';
      if (at + 1 < size) text[size - 1] = '\xff';  // a later high byte must not win
      EXPECT_EQ(FirstNonAscii(text), at) << "size " << size << " at " << at;
    }
  }
  EXPECT_FALSE(IsValidUtf8(std::string(20, 'a') + "\xc3"));  // cut sequence after a long ASCII run
}

TEST(Text, AppendUtf8RoundTripsEveryLengthAndReplacesWhatIsNoCodePoint) {
  struct Case {
    char32_t codePoint;
    size_t length;
  };
  const Case cases[] = {{0, 1},      {0x7F, 1},    {0x80, 2},     {0x7FF, 2},     {0x800, 3},
                        {0xD7FF, 3}, {0xE000, 3},  {0xFFFD, 3},   {0xFFFF, 3},    {0x10000, 4},
                        {0x1F600, 4}, {0x10FFFF, 4}};
  for (const Case& c : cases) {
    std::string out = "x";
    AppendUtf8(out, c.codePoint);
    ASSERT_EQ(out.size(), 1 + c.length) << std::hex << static_cast<uint32_t>(c.codePoint);
    char32_t back = 0;
    EXPECT_EQ(DecodeUtf8(out, 1, back), c.length) << std::hex << static_cast<uint32_t>(c.codePoint);
    EXPECT_EQ(back, c.codePoint);
  }
  for (char32_t bad : {char32_t{0xD800}, char32_t{0xDFFF}, char32_t{0x110000}, char32_t{0xFFFFFFFF}}) {
    std::string out;
    AppendUtf8(out, bad);
    EXPECT_EQ(out, "\xef\xbf\xbd") << std::hex << static_cast<uint32_t>(bad);
  }
}

TEST(Text, CodePageToUtf8) {
  struct Case {
    int codePage;
    std::string bytes, utf8;
  };
  const Case cases[] = {
      {kCodePageWindows1252, "", ""},
      {kCodePageWindows1252, "plain\0"s, "plain\0"s},
      {kCodePageWindows1252, "caf\xe9", "caf\xc3\xa9"},
      {kCodePageWindows1252, "\x80", "\xe2\x82\xac"},                // euro sign
      {kCodePageWindows1252, "\x85\x91\x92", "\xe2\x80\xa6\xe2\x80\x98\xe2\x80\x99"},  // … ‘ ’
      {kCodePageWindows1252, "\x8a\x9a\x9f", "\xc5\xa0\xc5\xa1\xc5\xb8"},              // Š š Ÿ
      {kCodePageWindows1252, "\x99", "\xe2\x84\xa2"},                // trade mark sign
      {kCodePageWindows1252, "\x81", "\xef\xbf\xbd"},                // undefined
      {kCodePageWindows1252, "\xa0\xff", "\xc2\xa0\xc3\xbf"},
      // The same bytes in Latin-1 are the C1 controls.
      {kCodePageLatin1, "\x80", "\xc2\x80"},
      {kCodePageLatin1, "\x81\x9f", "\xc2\x81\xc2\x9f"},
      {kCodePageLatin1, "caf\xe9", "caf\xc3\xa9"},
      {kCodePageLatin1, "\xff", "\xc3\xbf"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CodePageToUtf8(c.bytes, c.codePage), c.utf8)
        << c.codePage << " " << testing::PrintToString(c.bytes);
}

// Every byte of both tables: ASCII below 0x80, Latin-1 from 0xA0, and Windows-1252 leaves
// exactly the five bytes undefined that its published mapping leaves undefined.
TEST(Text, CodePageTablesHoldEveryByte) {
  const std::vector<int> undefined1252 = {0x81, 0x8D, 0x8F, 0x90, 0x9D};
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    const std::string byte(1, static_cast<char>(b));
    const std::string latin1 = CodePageToUtf8(byte, kCodePageLatin1);
    const std::string windows = CodePageToUtf8(byte, kCodePageWindows1252);
    EXPECT_TRUE(IsValidUtf8(latin1));
    EXPECT_TRUE(IsValidUtf8(windows));
    char32_t cp = 0;
    ASSERT_EQ(DecodeUtf8(latin1, 0, cp), latin1.size());
    EXPECT_EQ(cp, static_cast<char32_t>(b));
    ASSERT_EQ(DecodeUtf8(windows, 0, cp), windows.size());
    const bool isUndefined =
        std::find(undefined1252.begin(), undefined1252.end(), b) != undefined1252.end();
    EXPECT_EQ(cp == kReplacementCharacter, isUndefined);
    if (b < 0x80 || b >= 0xA0) EXPECT_EQ(windows, latin1);
    else EXPECT_GE(cp, 0x100u) << "0x80..0x9F are not the C1 controls in Windows-1252";
  }
}

// Letters a designer of each script writes, as bytes of that script's code page. The
// double-byte pages take a lead byte and a trail byte; a lead byte with nothing after it, or
// a pair the page does not map, becomes U+FFFD and the text after it is still read.
TEST(Text, CodePagesOfTheOtherScripts) {
  struct Case {
    int codePage;
    std::string bytes, utf8;
  };
  const Case cases[] = {
      {1250, "\x8a\xb9\xe8", "\xc5\xa0\xc4\x85\xc4\x8d"},                 // Š ą č
      {1250, "Wyjazd\xf3w", "Wyjazd\xc3\xb3w"},                          // Wyjazdów
      {1251, "\xc8\xe7\xec", "\xd0\x98\xd0\xb7\xd0\xbc"},                 // Изм
      {1251, "\xb9", "\xe2\x84\x96"},                                     // №
      {1253, "\xc1\xe2", "\xce\x91\xce\xb2"},                             // Αβ
      {1254, "\xd0\xfe", "\xc4\x9e\xc5\x9f"},                             // Ğş
      {1255, "\xe0\xe1", "\xd7\x90\xd7\x91"},                             // אב
      {1256, "\xc7\xe1", "\xd8\xa7\xd9\x84"},                             // ال
      {1257, "\xc0\xe8", "\xc4\x84\xc4\x8d"},                             // Ąč
      {874, "\xa1\xa2", "\xe0\xb8\x81\xe0\xb8\x82"},                      // กข
      {1251, "\x98", "\xef\xbf\xbd"},                                     // undefined in 1251
      {932, "\x82\xa0\x82\xa2", "\xe3\x81\x82\xe3\x81\x84"},              // あい
      {932, "A\xb1", "A\xef\xbd\xb1"},                                    // half-width ｱ
      {936, "\xd6\xd0\xce\xc4", "\xe4\xb8\xad\xe6\x96\x87"},              // 中文
      {949, "\xc7\xd1\xb1\xdb", "\xed\x95\x9c\xea\xb8\x80"},              // 한글
      {950, "\xa4\xa4\xa4\xe5", "\xe4\xb8\xad\xe6\x96\x87"},              // 中文
      {932, "\x82", "\xef\xbf\xbd"},                                      // lead byte at the end
      {936, "\xd6\x20x", "\xef\xbf\xbd x"},                               // lead byte, no trail
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(KnownCodePage(c.codePage)) << c.codePage;
    EXPECT_EQ(CodePageToUtf8(c.bytes, c.codePage), c.utf8)
        << c.codePage << " " << testing::PrintToString(c.bytes);
  }
}

// Every byte of every single-byte page gives exactly one well-formed character, ASCII below
// 0x80.
TEST(Text, SingleByteCodePagesDecodeEveryByte) {
  for (int page : {1250, 1251, 1253, 1254, 1255, 1256, 1257, 874}) {
    for (int b = 0; b < 256; ++b) {
      const std::string out = CodePageToUtf8(std::string(1, static_cast<char>(b)), page);
      char32_t cp = 0;
      ASSERT_EQ(DecodeUtf8(out, 0, cp), out.size()) << page << " " << b;
      if (b < 0x80) EXPECT_EQ(cp, static_cast<char32_t>(b));
    }
  }
}

TEST(Text, UnknownCodePagesAreRefused) {
  EXPECT_TRUE(KnownCodePage(kCodePageWindows1252));
  EXPECT_TRUE(KnownCodePage(kCodePageLatin1));
  for (int page : {0, 1258, 65001, -1}) {
    EXPECT_FALSE(KnownCodePage(page)) << page;
    try {
      CodePageToUtf8("x", page);
      ADD_FAILURE() << "code page " << page << " was accepted";
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), "Unsupported code page " + std::to_string(page));
    }
  }
}

}  // namespace
}  // namespace cv
