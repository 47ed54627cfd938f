// The form text reader: every kind of value, nesting, and malformed texts that must name the
// line of their fault.
#include <gtest/gtest.h>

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

}  // namespace
