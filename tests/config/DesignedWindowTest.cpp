// Designed windows as users and authors meet them: keys, captions, button faces, the settings
// dialog's reset label, and the texts real designers write (inherited headers, code pages,
// PNG pictures, Lazarus lines, colour names), with errors and warnings on the lines of the
// form definition file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSlider>
#include <QTest>

#include <algorithm>

#include "common/TestUtil.h"
#include "config/ConfigWindow.h"
#include "config/FormBuilder.h"
#include "config/SettingsDialog.h"
#include "controls/FormWidgets.h"
#include "controls/ImageButton.h"
#include "forms/FormDefinitionFile.h"
#include "image/BmpCodec.h"
#include "shell/ScreensaverProject.h"

namespace {

// Binary data on one line, as a property value.
std::string Hex(const std::vector<uint8_t>& bytes) {
  static const char* d = "0123456789ABCDEF";
  std::string s;
  for (uint8_t b : bytes) {
    s += d[b >> 4];
    s += d[b & 15];
  }
  return s;
}

std::vector<uint8_t> Le32(size_t n) {
  return {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
}

std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

std::vector<uint8_t> ClassName(const std::string& cls) {
  std::vector<uint8_t> out{uint8_t(cls.size())};
  out.insert(out.end(), cls.begin(), cls.end());
  return out;
}

// A 5 x 3 picture, half transparent, with an opaque blue bottom-left pixel, as a PNG file.
std::vector<uint8_t> TestPng() {
  QImage img(5, 3, QImage::Format_ARGB32);
  img.fill(qRgba(255, 0, 0, 128));
  img.setPixel(0, 2, qRgba(0, 0, 255, 255));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(img.save(&buffer, "PNG"));
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// A 5 x 3 red bitmap with a blue bottom-left pixel.
std::vector<uint8_t> TestBmp() {
  cv::Bitmap32 bmp(5, 3, cv::Rgb(255, 0, 0));
  bmp.SetPixel(0, 2, cv::Rgb(0, 0, 255));
  return cv::EncodeBmp(bmp);
}

// A session over a form definition file held in memory; the file's line numbers are what
// messages must name.
struct Session {
  explicit Session(const std::vector<std::string>& fileLines) {
    std::string text;
    for (const auto& l : fileLines) text += l + "\r\n";
    forms.LoadFromText(text);
    session.Services.ShowError = [this](QWidget*, const std::string& m) { errors.push_back(m); };
  }
  cv::FormDefinitionFile forms;
  cv::ScreensaverProject project;
  cv::ConfigSession session{forms, project, {}, {}, {}};
  std::vector<std::string> errors;
};

// One form record of a file: text lines, no actions.
std::vector<std::string> OneForm(const std::vector<std::string>& formLines) {
  std::vector<std::string> lines{"1", std::to_string(formLines.size())};
  lines.insert(lines.end(), formLines.begin(), formLines.end());
  lines.insert(lines.end(), {"0", "1", "Dummy"});
  return lines;
}

TEST(DesignedWindow, EscapeDoesNotCloseItTheCloseButtonDoes) {
  Session s(OneForm({"object MainWindow: TfmForm", "  Caption = 'Keep me'", "  object Field: TEdit", "    Tag = 3", "  end", "end"}));
  auto w = cv::BuildDesignedWindow(s.session, "MainWindow");
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  QTest::keyClick(w.get(), Qt::Key_Escape);
  QTest::keyClick(w->FindComponent("Field"), Qt::Key_Escape);
  EXPECT_TRUE(w->isVisible());
  // The caption is the form's own, with nothing added.
  EXPECT_EQ(w->windowTitle(), "Keep me");
  EXPECT_EQ(w->windowHandle()->title(), "Keep me");
  w->close();
  EXPECT_FALSE(w->isVisible());
}

// PNG pictures in every layout the toolkits write decode with their alpha; a bitmap keeps
// the class that makes its bottom-left colour transparent on buttons.
TEST(FormPictures, PngInEveryLayoutKeepsItsAlpha) {
  const std::vector<uint8_t> png = TestPng();
  struct Case {
    const char* what;
    std::vector<uint8_t> pictureData;
  };
  const Case cases[] = {
      {"TPngImage, no length", Concat({ClassName("TPngImage"), png})},
      {"TPNGObject, no length", Concat({ClassName("TPNGObject"), png})},
      {"TPortableNetworkGraphic, length", Concat({ClassName("TPortableNetworkGraphic"), Le32(png.size()), png})},
      {"another class, PNG data", Concat({ClassName("TdxPNGImage"), png})},
  };
  for (const Case& c : cases) {
    const QImage img = cv::DecodeFormPicture(c.pictureData);
    ASSERT_EQ(img.size(), QSize(5, 3)) << c.what;
    EXPECT_EQ(qAlpha(img.pixel(3, 1)), 128) << c.what;
    EXPECT_EQ(img.pixel(0, 2), qRgba(0, 0, 255, 255)) << c.what;
    EXPECT_FALSE(cv::IsBitmapGraphic(img)) << c.what;
  }
  // Glyph data (no class name) may be a PNG too, with or without its length.
  for (const auto& glyph : {png, Concat({Le32(png.size()), png})}) {
    const QImage img = cv::DecodeFormBitmap(glyph);
    ASSERT_EQ(img.size(), QSize(5, 3));
    EXPECT_EQ(qAlpha(img.pixel(3, 1)), 128);
  }
  EXPECT_TRUE(cv::IsBitmapGraphic(cv::DecodeFormPicture(Concat({ClassName("TBitmap"), Le32(TestBmp().size()), TestBmp()}))));
  // An empty class name is an empty picture; damaged PNG data is an error.
  EXPECT_TRUE(cv::DecodeFormPicture({0}).isNull());
  std::vector<uint8_t> damaged = Concat({ClassName("TPngImage"), png});
  damaged.resize(damaged.size() - 30);
  EXPECT_THROW(cv::DecodeFormPicture(damaged), std::runtime_error);
}

// The transparent colour of button faces (the bottom-left pixel's) applies to bitmap faces
// only: a PNG face is drawn with its own pixels.
TEST(FormPictures, OnlyBitmapButtonFacesLoseTheirBottomLeftColour) {
  const std::vector<uint8_t> bmp = TestBmp();
  std::vector<uint8_t> opaquePng;
  {
    QImage img(5, 3, QImage::Format_RGB32);
    img.fill(qRgb(255, 0, 0));
    img.setPixel(0, 2, qRgb(0, 0, 255));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    opaquePng.assign(bytes.begin(), bytes.end());
  }
  struct Case {
    const char* what;
    std::vector<uint8_t> data;
    bool bottomLeftShown;
  };
  const Case cases[] = {
      {"bitmap", Concat({ClassName("TBitmap"), Le32(bmp.size()), bmp}), false},
      {"png", Concat({ClassName("TPngImage"), opaquePng}), true},
  };
  for (const Case& c : cases) {
    Session s(OneForm({"object MainWindow: TfmForm", "  Color = clLime", "  object B: TMyButton",
                       "    ButtonUp.Data = {" + Hex(c.data) + "}", "    Tag = 3", "  end", "end"}));
    auto w = cv::BuildDesignedWindow(s.session, "MainWindow");
    w->show();
    auto* button = qobject_cast<cv::ImageButton*>(w->FindComponent("B"));
    ASSERT_NE(button, nullptr);
    const QImage shot = w->grab().toImage();
    const QPoint corner = button->mapTo(w.get(), QPoint(0, 2));
    EXPECT_EQ(shot.pixel(corner) == qRgb(0, 0, 255), c.bottomLeftShown) << c.what;
    EXPECT_EQ(shot.pixel(button->mapTo(w.get(), QPoint(3, 1))), qRgb(255, 0, 0)) << c.what;
  }
}

// Strings are bytes of the code page of their control's font; children that take their
// parent's font take its code page, and a control with its own font and no character set
// reads the default page.
TEST(FormTexts, StringsFollowTheFontCharacterSetDownTheTree) {
  Session s(OneForm({
      "object MainWindow: TfmForm",
      "  Caption = #200#231#236",
      "  Font.Charset = RUSSIAN_CHARSET",
      "  object Inherits: TLabel",
      "    Caption = #200#231#236",
      "    Tag = 3",
      "  end",
      "  object Own: TLabel",
      "    Caption = #200'x'",
      "    ParentFont = False",
      "    Tag = 3",
      "  end",
      "  object Panel: TPanel",
      "    Font.Charset = SHIFTJIS_CHARSET",
      "    Tag = 3",
      "    object Japanese: TLabel",
      "      Caption = #130#160#1051",
      "      Tag = 3",
      "    end",
      "  end",
      "  object Greek: TLabel",
      "    Caption = #193",
      "    Font.Charset = GREEK_CHARSET",
      "    ParentFont = False",
      "    Tag = 3",
      "  end",
      "end",
  }));
  auto w = cv::BuildDesignedWindow(s.session, "MainWindow");
  auto text = [&](const char* name) { return qobject_cast<QLabel*>(w->FindComponent(name))->text(); };
  EXPECT_EQ(w->windowTitle(), QString::fromUtf8("\xD0\x98\xD0\xB7\xD0\xBC"));
  EXPECT_EQ(text("Inherits"), QString::fromUtf8("\xD0\x98\xD0\xB7\xD0\xBC"));
  EXPECT_EQ(text("Own"), QString::fromUtf8("\xC3\x88x"));
  EXPECT_EQ(text("Japanese"), QString::fromUtf8("\xE3\x81\x82\xD0\x9B"));
  EXPECT_EQ(text("Greek"), QString::fromUtf8("\xCE\x91"));
}

// Lazarus values and lines, frame and data module roots, and colour names: what is known is
// taken silently, an unknown colour is a warning naming it.
TEST(FormTexts, LazarusLinesFramesAndColourNames) {
  Session s(OneForm({
      "object MainWindow: TfmForm",
      "  Caption = 'Lazarus'",
      "  LCLVersion = '1.8.4.0'",
      "  DesignTimePPI = 96",
      "  ChildSizing.LeftRightSpacing = 6",
      "  ChildSizing.Layout = cclLeftToRightThenTopToBottom",
      "  object Memo: TMemo",
      "    ScrollBars = ssAutoBoth",
      "    BorderSpacing.Around = 4",
      "    Color = clWebBLACK",
      "    Font.Color = clHotLight",
      "    Tag = 3",
      "  end",
      "  object Vertical: TMemo",
      "    ScrollBars = ssAutoVertical",
      "    Color = clSunset",
      "    Tag = 3",
      "  end",
      "end",
  }));
  cv::FormDiagnostics found;
  auto w = cv::BuildDesignedWindow(s.session, "MainWindow", &found);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(found.items.size(), 1u);
  EXPECT_FALSE(found.items[0].error);
  EXPECT_EQ(found.items[0].line, 18);  // line 16 of the form text, after the two count lines
  EXPECT_EQ(found.items[0].message, "Vertical: unknown colour clSunset in Color");
  auto* memo = qobject_cast<QPlainTextEdit*>(w->FindComponent("Memo"));
  EXPECT_EQ(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
  EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
  EXPECT_EQ(memo->palette().color(QPalette::Base), QColor(Qt::black));
  auto* vertical = qobject_cast<QPlainTextEdit*>(w->FindComponent("Vertical"));
  EXPECT_EQ(vertical->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(vertical->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
  EXPECT_FALSE(w->windowFlags() & Qt::FramelessWindowHint);

  // A frame root (a public Delphi frame: delphidabbler/codesnip Src/FrTitled.dfm) and a data
  // module root have no caption frame; their Width and Height are the window's size.
  struct Root {
    std::string text;
    QSize size;
  };
  const Root roots[] = {
      {cvtest::ReadFile(cvtest::SourceDir() / "tests/config/forms/codesnip-tframe-root.dfm"), QSize(318, 238)},
      {"object Data: TDataModule\n  OldCreateOrder = False\n  Height = 150\n  Width = 215\nend\n", QSize(215, 150)},
  };
  for (const Root& r : roots) {
    cv::FormDefinitionFile forms;
    forms.AddForm(r.text, "");
    cv::ConfigSession session{forms, s.project, {}, {}, {}};
    auto frame = cv::BuildDesignedWindow(session, forms.FormsByName[0].first);
    EXPECT_TRUE(frame->windowFlags() & Qt::FramelessWindowHint) << r.text.substr(0, 40);
    EXPECT_EQ(frame->size(), r.size);
  }
}

// A public inherited dialog (delphidabbler/codesnip Src/FmHTMLViewDlg.dfm): its name was cut
// at a fixed seven characters, so the window was never found.
TEST(FormTexts, InheritedHeadersAreFoundByTheirWholeName) {
  cv::FormDefinitionFile forms;
  forms.AddForm(cvtest::ReadFile(cvtest::SourceDir() / "tests/config/forms/codesnip-minimal-inherited.dfm"), "");
  cv::ScreensaverProject project;
  cv::ConfigSession session{forms, project, {}, {}, {}};
  auto w = cv::BuildDesignedWindow(session, "HTMLViewDlg");
  EXPECT_EQ(w->objectName(), "HTMLViewDlg");
  EXPECT_EQ(w->windowTitle(), "HTMLViewDlg");
}

// Errors and warnings name the line of the form definition file, although preparing the
// text removes lines before them and the form starts further down the file.
TEST(FormTexts, MessagesNameLinesOfTheFormDefinitionFile) {
  const std::vector<std::string> file = {
      "2",
      "3", "object Other: TfmForm", "end", "",  // an empty line counted in the text
      "0", "1", "Dummy",
      "10",
      "object MainWindow: TfmForm",  // line 10
      "  BorderStyle = bsSingle",
      "  Visible = True",
      "  OnShow = FormShow",
      "  Glow = 1",                  // line 14
      "  object L: TLabel",
      "    OnMouseDown = BindResizer",
      "    Left = 'x'",               // line 17
      "  end",
      "end",
      "0", "0",
  };
  Session s(file);
  try {
    cv::BuildDesignedWindow(s.session, "MainWindow");
    ADD_FAILURE() << "built";
  } catch (const cv::FormTextError& e) {
    EXPECT_EQ(e.Line(), 17) << e.what();
    EXPECT_EQ(std::string(e.what()), "Line 17: Invalid property value for Left");
  }
  cv::FormDiagnostics found;
  found.keepGoing = true;
  EXPECT_NE(cv::BuildDesignedWindow(s.session, "MainWindow", &found), nullptr);
  ASSERT_EQ(found.items.size(), 2u);
  EXPECT_EQ(found.items[0].line, 14);
  EXPECT_FALSE(found.items[0].error);
  EXPECT_EQ(found.items[1].line, 17);
  EXPECT_TRUE(found.items[1].error);
}

// "Reset" acts on a click: the press and the release both on the label.
TEST(SettingsDialogReset, ActsOnAClickOnly) {
  cv::SettingsDialog dialog(nullptr);
  dialog.show();
  QLabel* reset = dialog.ResetLink();
  struct Case {
    const char* what;
    bool press;
    QPoint releaseAt;
    bool resets;
  };
  const Case cases[] = {
      {"click", true, QPoint(2, 2), true},
      {"release without a press", false, QPoint(2, 2), false},
      {"pressed, released off the label", true, QPoint(-20, 5), false},
  };
  for (const Case& c : cases) {
    dialog.tbSpeed->setValue(17);
    if (c.press) QTest::mousePress(reset, Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseRelease(reset, Qt::LeftButton, {}, c.releaseAt);
    EXPECT_EQ(dialog.tbSpeed->value(), c.resets ? 10 : 17) << c.what;
  }
}

// "Reset" is drawn in the theme's link colour: readable in a dark theme, where a fixed blue
// is not, whether the theme was on before the dialog opened or changes while it is open.
TEST(SettingsDialogReset, TakesTheLinkColourOfTheTheme) {
  const QPalette before = QApplication::palette();
  QPalette dark(QColor(0x30, 0x30, 0x30), QColor(0x20, 0x20, 0x20));
  dark.setColor(QPalette::WindowText, QColor(0xE0, 0xE0, 0xE0));
  dark.setColor(QPalette::Link, QColor(0x8A, 0xB4, 0xF8));
  // The underline is painted in the text colour exactly: the pixels of the link's colour
  // that the label shows.
  auto linkPixels = [](QLabel* label, QRgb colour) {
    const QImage shot = label->grab().toImage();
    int n = 0;
    for (int y = 0; y < shot.height(); ++y) {
      for (int x = 0; x < shot.width(); ++x) n += (shot.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    }
    return n;
  };
  struct Case {
    const char* what;
    bool darkBeforeOpening;
  } cases[] = {{"dark theme at opening", true}, {"theme turned dark while open", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QApplication::setPalette(c.darkBeforeOpening ? dark : before);
    cv::SettingsDialog dialog(nullptr);
    dialog.show();
    QLabel* reset = dialog.ResetLink();
    EXPECT_EQ(reset->palette().color(QPalette::WindowText), dialog.palette().color(QPalette::Link));
    // A theme change reaches an open window as a new palette (the application sends it only
    // once its event loop runs; here the dialog gets it directly).
    if (!c.darkBeforeOpening) dialog.setPalette(dark);
    EXPECT_EQ(reset->palette().color(QPalette::WindowText), QColor(0x8A, 0xB4, 0xF8));
    EXPECT_EQ(reset->palette().color(QPalette::Disabled, QPalette::WindowText),
              dark.color(QPalette::Disabled, QPalette::Link));
    EXPECT_GT(linkPixels(reset, 0x8AB4F8), reset->width() / 2);
    EXPECT_EQ(linkPixels(reset, 0x0000FF), 0);
  }
  QApplication::setPalette(before);
}

}  // namespace
