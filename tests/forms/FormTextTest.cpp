// The form text reader: every kind of value, nesting, and malformed texts that must name the
// line of their fault.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "forms/FormText.h"

namespace {

using cv::FormValue;
using Kind = cv::FormValue::Kind;

// Wraps one property line (possibly several lines) into a form and returns its value.
FormValue ParseValue(const std::string& propertyText) {
  auto root = cv::ParseFormText("object F: TForm\n  " + propertyText + "\nend\n");
  EXPECT_EQ(root->properties.size(), 1u);
  return root->properties.at(0).value;
}

TEST(FormText, ValueKinds) {
  struct Case {
    const char* text;
    Kind kind;
    std::string str;
    int64_t integer;
  };
  const Case cases[] = {
      {"Left = 120", Kind::Integer, "", 120},
      {"Font.Height = -11", Kind::Integer, "", -11},
      {"Color = $00FF8040", Kind::Integer, "", 0xFF8040},
      {"Color = clBtnFace", Kind::Identifier, "clBtnFace", 0},
      {"ActiveControl = BitBtn6", Kind::Identifier, "BitBtn6", 0},
      {"Caption = 'It''s'", Kind::String, "It's", 0},
      {"Caption = 'a'#39'b'#13#10'c'", Kind::String, "a'b\r\nc", 0},
      {"Caption = #$41'B'", Kind::String, "AB", 0},
      {"Caption = 'caf'#233", Kind::String, "caf\xC3\xA9", 0},
      {"Caption = 'first ' +\n    'second ' +\n    'third'", Kind::String, "first second third", 0},
      {"Caption =\n    'on the next line'", Kind::String, "on the next line", 0},
      {"Caption = ''", Kind::String, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FormValue v = ParseValue(c.text);
    EXPECT_EQ(v.kind, c.kind);
    if (c.kind == Kind::Integer) EXPECT_EQ(v.integer, c.integer);
    else EXPECT_EQ(v.text, c.str);
  }
}

TEST(FormText, CompoundValues) {
  FormValue set = ParseValue("BorderIcons = [biSystemMenu, biMinimize]");
  ASSERT_EQ(set.kind, Kind::Set);
  EXPECT_EQ(set.elements, (std::vector<std::string>{"biSystemMenu", "biMinimize"}));
  EXPECT_TRUE(ParseValue("Font.Style = []").elements.empty());

  FormValue bin = ParseValue("Glyph.Data = {\n  0A0b\n  FF00}");
  ASSERT_EQ(bin.kind, Kind::Binary);
  EXPECT_EQ(bin.bytes, (std::vector<uint8_t>{0x0A, 0x0B, 0xFF, 0x00}));
  // Digit pairs split by a space and by a line break.
  EXPECT_EQ(ParseValue("Glyph.Data = {0 A0\n B0F\n}").bytes, (std::vector<uint8_t>{0x0A, 0x0B, 0x0F}));

  FormValue list = ParseValue("Lines.Strings = (\n  'one'\n  'two' +\n  ' more'\n  '')");
  ASSERT_EQ(list.kind, Kind::List);
  ASSERT_EQ(list.list.size(), 3u);
  EXPECT_EQ(list.list[1].text, "two more");
  EXPECT_EQ(list.list[2].text, "");

  FormValue dbl = ParseValue("Ratio = 1.25");
  ASSERT_EQ(dbl.kind, Kind::Double);
  EXPECT_DOUBLE_EQ(dbl.number, 1.25);
  EXPECT_DOUBLE_EQ(ParseValue("Ratio = -2.5E2").number, -250.0);

  FormValue coll = ParseValue("Panels = <\n  item\n    Width = 50\n  end\n  item\n    Text = 'x'\n  end>");
  ASSERT_EQ(coll.kind, Kind::Collection);
  ASSERT_EQ(coll.items.size(), 2u);
  EXPECT_EQ(coll.items[0].properties[0].name, "Width");
  EXPECT_EQ(coll.items[1].properties[0].value.text, "x");
  EXPECT_TRUE(ParseValue("Panels = <>").items.empty());
}

TEST(FormText, NestedObjectsKeepOrderAndLines) {
  auto root = cv::ParseFormText(
      "object MainWindow: TfmCVConfigWindow\r\n"
      "  Left = 1\r\n"
      "  object Panel1: TPanel\r\n"
      "    Caption = 'p'\r\n"
      "    object Label1: TLabel\r\n"
      "      Tag = 3\r\n"
      "    end\r\n"
      "  end\r\n"
      "  object Button1: TButton\r\n"
      "  end\r\n"
      "end\r\n\r\n");
  EXPECT_EQ(root->name, "MainWindow");
  EXPECT_EQ(root->className, "TfmCVConfigWindow");
  ASSERT_EQ(root->children.size(), 2u);
  const cv::FormObject& panel = *root->children[0];
  EXPECT_EQ(panel.line, 3);
  ASSERT_EQ(panel.children.size(), 1u);
  EXPECT_EQ(panel.children[0]->name, "Label1");
  EXPECT_EQ(panel.children[0]->properties[0].line, 6);
  EXPECT_EQ(root->children[1]->className, "TButton");
  EXPECT_EQ(root->Find("left")->value.integer, 1);
}

TEST(FormText, MalformedTextsNameTheirLine) {
  struct Case {
    const char* text;
    int line;
  };
  const Case cases[] = {
      {"", 1},
      {"thing F: TForm\nend", 1},
      {"object F: TForm\n  Left 5\nend", 2},
      {"object F: TForm\n  Caption = 'open\nend", 2},
      {"object F: TForm\n  Left = 1\n", 1},
      {"object F: TForm\n  Data = {0A0\n  }\nend", 3},
      {"object F: TForm\n  Data = {0AZZ}\nend", 2},
      {"object F: TForm\n  Data = {0A0B\nend", 2},
      {"object F: TForm\n  Style = [a, , b]\nend", 2},
      {"object F: TForm\n  Caption = 'a' +\n  5\nend", 3},
      {"object F: TForm\n  Lines = ('a'\n", 2},
      {"object F: TForm\n  Left =\nend", 3},
      {"object F: TForm\n  Caption = #\nend", 2},
      {"object F: TForm\n  Left = 99999999999999999999\nend", 2},
      {"object F: TForm\nend\nobject G: TForm\nend", 3},
      {"object F: TForm\n  Items = <\n  Width = 3\n  >\nend", 3},
      {"object F: TForm\n  object : TPanel\n  end\nend", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      cv::ParseFormText(c.text);
      ADD_FAILURE() << "parsed";
    } catch (const cv::FormTextError& e) {
      EXPECT_EQ(e.Line(), c.line) << e.what();
      EXPECT_EQ(std::string(e.what()).rfind("Line " + std::to_string(c.line) + ": ", 0), 0u);
    }
  }
}

TEST(FormText, DeepNestingIsAnErrorNotACrash) {
  std::string text;
  for (int i = 0; i < 200; ++i) text += "object A: TPanel\n";
  for (int i = 0; i < 200; ++i) text += "end\n";
  EXPECT_THROW(cv::ParseFormText(text), cv::FormTextError);
  EXPECT_THROW(cv::ParseFormText("object F: TForm\n  L = " + std::string(5000, '(') + "\nend"),
               cv::FormTextError);
}

// Quoted text and character codes below 256 are bytes of the form's ANSI code page; codes of
// 256 and more are Unicode whatever the page. A form text that is UTF-8 as a whole (Lazarus)
// keeps its quoted text as UTF-8, while its codes below 256 are still bytes of the page.
TEST(FormText, StringsAreReadInTheCodePageOfTheirFont) {
  struct Case {
    const char* text;
    int codePage;
    std::string utf8;
  };
  const Case cases[] = {
      // Windows-1252 by default, not Latin-1: 0x80 is the euro sign.
      {"Caption = 'Acr'#233'scimo'", cv::kFormDefaultCodePage, "Acr\xC3\xA9scimo"},
      {"Caption = #128", cv::kFormDefaultCodePage, "\xE2\x82\xAC"},
      {"Caption = 'caf\xE9'", cv::kFormDefaultCodePage, "caf\xC3\xA9"},
      // The same codes in Windows-1251 are Cyrillic ("Изм").
      {"Caption = #200#231#236", 1251, "\xD0\x98\xD0\xB7\xD0\xBC"},
      {"Caption = '\xC8\xE7\xEC'", 1251, "\xD0\x98\xD0\xB7\xD0\xBC"},
      // A double-byte character split over a code and a quoted byte is one character (あ).
      {"Caption = #130'\xA0'", 932, "\xE3\x81\x82"},
      {"Caption = #214#208", 936, "\xE4\xB8\xAD"},
      // Unicode codes stay Unicode in every code page ("Л", "№").
      {"Caption = #1051#8470", 1251, "\xD0\x9B\xE2\x84\x96"},
      {"Caption = #1051'x'", 932, "\xD0\x9Bx"},
      // A UTF-8 text: quoted bytes as written, codes below 256 in the page.
      {"Caption = 'Wyjazd\xC3\xB3w'#185", 1250, "Wyjazd\xC3\xB3w\xC4\x85"},
  };
  for (const Case& c : cases) {
    const FormValue v = ParseValue(c.text);
    EXPECT_EQ(v.TextIn(c.codePage), c.utf8) << c.text << " in " << c.codePage;
  }
  // The value as parsed is read in the default code page; a list's strings follow the page.
  EXPECT_EQ(ParseValue("Caption = #200").text, "\xC3\x88");
  const FormValue list = ParseValue("Items.Strings = (\n    #200\n    'ok')").InCodePage(1251);
  ASSERT_EQ(list.list.size(), 2u);
  EXPECT_EQ(list.list[0].text, "\xD0\x98");
  EXPECT_EQ(list.list[1].text, "ok");
}

TEST(FormText, CharsetsNameTheirCodePages) {
  struct Case {
    const char* text;
    int codePage;
  };
  const Case cases[] = {
      {"Font.Charset = ANSI_CHARSET", 1252},       {"Font.Charset = DEFAULT_CHARSET", 0},
      {"Font.Charset = GB2312_CHARSET", 936},      {"Font.Charset = SHIFTJIS_CHARSET", 932},
      {"Font.Charset = HANGEUL_CHARSET", 949},     {"Font.Charset = CHINESEBIG5_CHARSET", 950},
      {"Font.Charset = RUSSIAN_CHARSET", 1251},    {"Font.CharSet = EASTEUROPE_CHARSET", 1250},
      {"Font.Charset = GREEK_CHARSET", 1253},      {"Font.Charset = TURKISH_CHARSET", 1254},
      {"Font.Charset = HEBREW_CHARSET", 1255},     {"Font.Charset = ARABIC_CHARSET", 1256},
      {"Font.Charset = BALTIC_CHARSET", 1257},     {"Font.Charset = THAI_CHARSET", 874},
      {"Font.Charset = 204", 1251},                {"Font.Charset = SYMBOL_CHARSET", 0},
      {"Font.Charset = russian_charset", 1251},
  };
  for (const Case& c : cases) EXPECT_EQ(cv::CodePageOfCharset(ParseValue(c.text)), c.codePage) << c.text;
}

// The toolkit sets the user's locale at start; a comma-decimal locale must not change how
// the form text's numbers read. The locale is compiled into a temporary folder.
TEST(FormText, DecimalsReadTheSameInACommaDecimalLocale) {
  const std::string dir = ::testing::TempDir() + "cv-locale";
  const std::string make = "localedef -i de_DE -c -f UTF-8 " + dir + "/de_DE.UTF-8 >/dev/null 2>&1";
  if (std::system(("mkdir -p " + dir).c_str()) != 0 || std::system(make.c_str()) != 0)
    GTEST_SKIP() << "no de_DE locale source to build";
  const std::string oldPath = std::getenv("LOCPATH") ? std::getenv("LOCPATH") : "";
  setenv("LOCPATH", dir.c_str(), 1);
  const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
  const auto restore = [&] {
    std::setlocale(LC_NUMERIC, previous.c_str());
    if (oldPath.empty()) unsetenv("LOCPATH"); else setenv("LOCPATH", oldPath.c_str(), 1);
  };
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
    restore();
    GTEST_SKIP() << "de_DE locale not usable";
  }
  ASSERT_EQ(*std::localeconv()->decimal_point, ',');
  const double ratio = ParseValue("Ratio = 1.25").number;
  const double exp = ParseValue("Ratio = +2.5E-1").number;
  restore();
  EXPECT_DOUBLE_EQ(ratio, 1.25);
  EXPECT_DOUBLE_EQ(exp, 0.25);
}

}  // namespace
