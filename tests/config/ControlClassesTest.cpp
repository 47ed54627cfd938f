/*
 * Feeds form definitions, written inline or loaded from the demo, through the parser and the form
 * builder, then reads the finished controls back through their own getters. A control is found by
 * its component name and cast to the expected class, so a wrong class shows up as a null pointer
 * before any property is read. The helpers turn a small bitmap into the braced hex text that a
 * form uses for picture data. The remaining tests look at the line carried by a parse or build
 * error and at the table of form classes that the builder relies on.
 */
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "controls/TextMemo.h"
#include "controls/ClickableShapes.h"
#include "controls/JetButton.h"
#include "controls/PicturePreview.h"
#include "controls/ThumbnailGrid.h"
#include "controls/ImageButton.h"
#include "common/TestUtil.h"
#include "config/ConfigWindow.h"
#include "config/FormWindow.h"
#include "config/FormBuilder.h"
#include "forms/FormText.h"
#include "forms/FormDefinitionFile.h"
#include "shell/ScreensaverProject.h"
#include "image/BmpCodec.h"
#include "platform/Text.h"

namespace {

// Gives two upper-case digits per byte with no separator, so the bytes 7 and 84 become "0754". The
// buffer holds the two digits and the closing zero.
std::string Hex(const std::vector<uint8_t>& bytes) {
  std::string s;
  char buf[3];
  for (uint8_t b : bytes) {
    std::snprintf(buf, sizeof buf, "%02X", b);
    s += buf;
  }
  return s;
}

// Puts the low byte first whatever the machine's own byte order: 258 (0x0102) gives 02 01 00 00.
std::vector<uint8_t> Le32(uint32_t v) {
  return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

// A bitmap property's data (length, then the BMP file); with asPicture, preceded by the
// graphic's class name as a picture property carries it.
std::string BitmapValue(uint32_t rgb, bool asPicture) {
  // The sides differ, so a reader that swapped width and height would fail the 6 by 4 size checks.
  std::vector<uint8_t> bmp = cv::EncodeBmp(cv::Bitmap32(6, 4, rgb));
  std::vector<uint8_t> data;
  if (asPicture) {
    // This count must equal the number of letters in the class name that follows.
    data.push_back(7);
    for (char c : std::string("TBitmap")) data.push_back(uint8_t(c));
  }
  // The length covers the BMP file alone, not the class name before it or its own four bytes.
  auto len = Le32(uint32_t(bmp.size()));
  data.insert(data.end(), len.begin(), len.end());
  data.insert(data.end(), bmp.begin(), bmp.end());
  return "{" + Hex(data) + "}";
}

}  // namespace

TEST(BrowseFormClasses, FormTextBuildsAndSetsEveryControl) {
  // The grid's class is spelled in lower case here, yet FormClassOf must report the registered
  // spelling. The memo gets Lines first and Text second, so the later property has to replace
  // "old". ButtonUp carries the class name before its bitmap and BitmapUp does not, which covers
  // both data layouts.
  const std::string text =
      "object MainWindow: TfmCVConfigWindow\n"
      "  Width = 640\n  Height = 480\n"
      "  object Grid: tcvthumbnail2\n"
      "    Left = 8\n    Top = 8\n    Width = 419\n    Height = 300\n"
      "    ShowCheckBox = True\n    ShowTitle = True\n    MultiRows = False\n"
      "    Color = clSilver\n    Ctl3D = False\n    PictureWidth = 64\n    PictureHeight = 48\n"
      "    ColCount = 5\n    DefaultRowHeight = 80\n    Tag = 3\n"
      "  end\n"
      "  object Preview: TCVPreview\n    Left = 430\n    Width = 200\n    Height = 150\n    Hint = 'Look'\n"
      "  end\n"
      "  object Button: TMyButton\n    Caption = '&Next'\n    ShowCaption = True\n    Transparent = False\n"
      "    ButtonUp.Data = " + BitmapValue(0xFF0000, true) + "\n"
      "  end\n"
      "  object Memo: TMyMemo\n    Lines.Strings = (\n      'old')\n    Text = 'one'#13#10'two'\n  end\n"
      "  object Shape: TMyShape\n    Shape = stCircle\n  end\n"
      "  object Bevel: TMyBevel\n    Style = bsRaised\n  end\n"
      "  object Jet: TJetButton\n    Caption = 'Go'\n    TransparentColor = clFuchsia\n"
      "    BitmapUp.Data = " + BitmapValue(0x00FF00, false) + "\n"
      "  end\n"
      "end\n";
  auto root = cv::BuildFormFromTree(*cv::ParseFormText(text));
  ASSERT_NE(root, nullptr);

  auto* grid = dynamic_cast<cv::ThumbnailGrid*>(root->FindComponent("Grid"));
  ASSERT_NE(grid, nullptr);
  EXPECT_TRUE(grid->ShowCheckBox());
  EXPECT_TRUE(grid->ShowTitle());
  EXPECT_FALSE(grid->MultiRows());
  EXPECT_FALSE(grid->Ctl3D());
  EXPECT_EQ(grid->Color(), QColor(0xC0, 0xC0, 0xC0));
  EXPECT_EQ(grid->PictureWidth(), 64);
  EXPECT_EQ(grid->PictureHeight(), 48);
  EXPECT_EQ(grid->geometry(), QRect(8, 8, 419, 300));
  EXPECT_EQ(cv::FormClassOf(grid), "TCVThumbnail2");

  auto* preview = dynamic_cast<cv::PicturePreview*>(root->FindComponent("Preview"));
  ASSERT_NE(preview, nullptr);
  EXPECT_TRUE(cv::FormClassInheritsFrom(cv::FormClassOf(preview), "TImage"));
  EXPECT_EQ(preview->size(), QSize(200, 150));

  auto* button = dynamic_cast<cv::ImageButton*>(root->FindComponent("Button"));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->Caption(), "&Next");
  EXPECT_TRUE(button->ShowCaption());
  EXPECT_FALSE(button->Transparent());
  ASSERT_EQ(button->ButtonUp().size(), QSize(6, 4));
  // The mask drops the alpha byte that QImage puts above the colour. Pure red also tells the
  // channel order: with red and blue swapped this would read 0x0000FF.
  EXPECT_EQ(button->ButtonUp().pixel(3, 2) & 0xFFFFFF, 0xFF0000u);

  auto* memo = dynamic_cast<cv::TextMemo*>(root->FindComponent("Memo"));
  ASSERT_NE(memo, nullptr);
  // The #13#10 pair in the text is one line break, so two lines are expected, not three.
  EXPECT_EQ(memo->Lines(), (QStringList{"one", "two"}));

  auto* shape = dynamic_cast<cv::ClickableShape*>(root->FindComponent("Shape"));
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(shape->Shape, cv::FormShape::stCircle);
  auto* bevel = dynamic_cast<cv::ClickableBevel*>(root->FindComponent("Bevel"));
  ASSERT_NE(bevel, nullptr);
  EXPECT_TRUE(bevel->Raised);

  auto* jet = dynamic_cast<cv::JetButton*>(root->FindComponent("Jet"));
  ASSERT_NE(jet, nullptr);
  EXPECT_EQ(jet->Caption(), "Go");
  EXPECT_EQ(jet->TransparentColor(), QColor(0xFF, 0x00, 0xFF));
  EXPECT_EQ(jet->BitmapUp().size(), QSize(6, 4));
}

TEST(BrowseFormClasses, BadValuesNameTheirLine) {
  // Covers numbers out of range, a string where a Boolean belongs, and data that ends early: one
  // picture announces a seven-byte name but has four bytes left, and one bitmap has two bytes
  // where the length alone needs four.
  struct Case {
    std::string body;
    int line;
  } cases[] = {
      {"  object G: TCVThumbnail2\n    PictureWidth = 0\n  end\n", 3},
      {"  object G: TCVThumbnail2\n    PictureHeight = 100000\n  end\n", 3},
      {"  object G: TCVThumbnail2\n    ShowTitle = 'yes'\n  end\n", 3},
      {"  object B: TMyButton\n    ButtonUp.Data = {0754426974}\n  end\n", 3},
      {"  object J: TJetButton\n    Caption = 'x'\n    BitmapUp.Data = {FFFF}\n  end\n", 4},
  };
  for (const Case& c : cases) {
    std::string text = "object W: TfmCVConfigWindow\n" + c.body + "end\n";
    try {
      cv::BuildFormFromTree(*cv::ParseFormText(text));
      // This failure doesn't end the test, so the cases after it still run.
      ADD_FAILURE() << "no error for\n" << c.body;
    } catch (const cv::FormTextError& e) {
      EXPECT_EQ(e.Line(), c.line) << e.what();
    }
  }
}

TEST(BrowseFormClasses, DemoMainWindowHoldsTheBrowsingControls) {
  cv::FormDefinitionFile demo;
  demo.LoadFromFile((cvtest::SourceDir() / "tools/demo/Demo.cvu").string());
  cv::ScreensaverProject project;
  // The window is only built, neither shown nor clicked, so the session can do without a program
  // path and services.
  cv::ConfigSession session{demo, project, {}, {}, {}};
  auto w = cv::BuildDesignedWindow(session, "MainWindow");
  auto* grid = dynamic_cast<cv::ThumbnailGrid*>(w->FindComponent("tgPictures"));
  ASSERT_NE(grid, nullptr);
  EXPECT_TRUE(grid->ShowCheckBox());
  EXPECT_TRUE(grid->ShowTitle());
  EXPECT_NE(dynamic_cast<cv::PicturePreview*>(w->FindComponent("pvSelected")), nullptr);
  auto* tip = dynamic_cast<cv::ImageButton*>(w->FindComponent("mbTip"));
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(tip->ButtonUp().size(), QSize(84, 24));
  EXPECT_FALSE(tip->ButtonDown().isNull());
  EXPECT_FALSE(tip->ButtonOver().isNull());
  EXPECT_TRUE(tip->ShowCaption());
}

// The bases decide which controls run actions when clicked (a preview is an image) and
// which properties a class takes over; a class that names no base takes none.
TEST(BrowseFormClasses, EachClassHasItsBaseAndNoOther) {
  struct Case {
    const char* cls;
    const char* base;
    bool inherits;
  };
  // Names match in any letter case, and a class counts as inheriting from itself. The relation
  // runs one way only: TCVPreview comes from TImage, but not the reverse. An unknown class gives
  // false, not an error.
  const Case cases[] = {
      {"TCVPreview", "TImage", true},   {"tcvpreview", "TIMAGE", true},  {"TMyShape", "TShape", true},
      {"TMyBevel", "TBevel", true},     {"TMyMemo", "TMemo", true},      {"TBitBtn", "TButton", true},
      {"TCheckBox", "TButton", true},   {"TJetButton", "TJetButton", true},
      {"TJetButton", "TButton", false}, {"TMyButton", "TButton", false}, {"TCVThumbnail2", "TImage", false},
      {"TImage", "TCVPreview", false},  {"TEdit", "TMemo", false},       {"TNoSuchClass", "TImage", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cv::FormClassInheritsFrom(c.cls, c.base), c.inherits) << c.cls << " from " << c.base;
  }
  for (const char* cls : {"TfmCVConfigWindow", "TForm", "TLabel", "TPanel", "TImage", "TBitBtn", "TButton", "TEdit",
                          "TCheckBox", "TShape", "TPageControl", "TTabSheet", "TMyShape", "TMyBevel", "TMyMemo",
                          "TMyButton", "TJetButton", "TCVThumbnail2", "TCVPreview"}) {
    // The lookup key is in lower case, while the entry must give back the mixed-case name.
    const cv::FormClassInfo* info = cv::FindFormClass(cv::Lower(cls));
    ASSERT_NE(info, nullptr) << cls;
    EXPECT_EQ(info->name, cls);
  }
}
