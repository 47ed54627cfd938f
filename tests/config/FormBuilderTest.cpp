// The widget builder under the offscreen platform: each standard class with its properties,
// checked on the built widgets by object name.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>

#include "config/FormWindow.h"
#include "config/FormBuilder.h"
#include "controls/FormWidgets.h"
#include "image/BmpCodec.h"
#include "image/GifCodec.h"
#include "image/JpegCodec.h"
#include "platform/Error.h"

namespace {

// The bytes are broken into rows of 32, and a line break goes before each row, the first one
// included. The value in braces therefore spans several lines of the form text, which the parser
// has to join again. No bytes give an empty string.
std::string Hex(const std::vector<uint8_t>& bytes) {
  static const char* d = "0123456789ABCDEF";
  std::string s;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i % 32 == 0) s += "\n      ";
    s += d[bytes[i] >> 4];
    s += d[bytes[i] & 15];
  }
  return s;
}

// Puts the size in front as four bytes, lowest byte first: 300 bytes of data start with 2C 01 00
// 00. The size is taken before the insert, so it doesn't count the prefix itself.
std::vector<uint8_t> WithLength(std::vector<uint8_t> data) {
  uint32_t n = uint32_t(data.size());
  data.insert(data.begin(), {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)});
  return data;
}

// A 6 x 4 bitmap: red with a blue bottom-left pixel (the transparent colour).
std::vector<uint8_t> TestBmp(int w = 6, int h = 4) {
  // PicturesAndGlyphs asks for 12 x 4 to get a strip of two 6 x 4 glyphs; only the first of them
  // then holds the blue pixel.
  cv::Bitmap32 bmp(w, h, cv::Rgb(255, 0, 0));
  bmp.SetPixel(0, h - 1, cv::Rgb(0, 0, 255));
  return cv::EncodeBmp(bmp);
}

// Lays out a picture property: one byte with the length of the class name, the name, then the
// sized data from WithLength. The single length byte limits the name to 255 characters.
std::vector<uint8_t> PictureData(const std::string& cls, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> out{uint8_t(cls.size())};
  out.insert(out.end(), cls.begin(), cls.end());
  auto sized = WithLength(data);
  out.insert(out.end(), sized.begin(), sized.end());
  return out;
}

std::unique_ptr<cv::FormWindow> Build(const std::string& body, const std::string& header = "") {
  std::string text = "object Main: TfmCVConfigWindow\n  ClientWidth = 400\n  ClientHeight = 300\n" +
                     header + body + "end\n";
  return cv::BuildFormFromTree(*cv::ParseFormText(text));
}

// A missing component and one of another class both give null, because qobject_cast passes null
// through. The failure is recorded with EXPECT_NE, as the ASSERT macros can't be used in a
// function that returns a value. T needs its own Q_OBJECT for the cast to tell it from its base.
template <class T = QWidget>
T* Find(cv::FormWindow& f, const char* name) {
  auto* w = qobject_cast<T*>(f.FindComponent(name));
  EXPECT_NE(w, nullptr) << name;
  return w;
}

TEST(FormBuilder, StandardControlsTakeTheirProperties) {
  const std::string text =
      "  Caption = 'Title'\n"
      "  Color = clWhite\n"
      "  object Panel1: TPanel\n"
      "    Left = 10\n    Top = 20\n    Width = 200\n    Height = 100\n"
      "    Caption = 'P&anel'\n    Color = $000080FF\n    BevelOuter = bvLowered\n    BevelInner = bvRaised\n"
      "    Tag = 3\n"
      "    object Label1: TLabel\n"
      "      Left = 5\n      Top = 6\n      Width = 150\n      Height = 13\n"
      "      Caption = '&Save && go'\n"
      "      Font.Name = 'MS Sans Serif'\n      Font.Height = -11\n      Font.Style = [fsBold, fsUnderline]\n"
      "      Font.Color = clRed\n      Font.Charset = DEFAULT_CHARSET\n"
      "      Cursor = crHandPoint\n      Hint = 'Short|Long'\n      ShowHint = True\n"
      "      Alignment = taCenter\n      Layout = tlCenter\n      AutoSize = False\n      WordWrap = True\n"
      "    end\n"
      "  end\n"
      "  object Button1: TButton\n    Left = 1\n    Top = 2\n    Width = 75\n    Height = 25\n"
      "    Caption = '&OK'\n    Enabled = False\n    TabOrder = 1\n  end\n"
      "  object Edit1: TEdit\n    Text = 'abc'\n    Visible = False\n    TabOrder = 0\n  end\n"
      "  object Check1: TCheckBox\n    Caption = 'Box'\n    Checked = True\n  end\n"
      "  object Memo1: TMemo\n    Lines.Strings = (\n      'one'\n      'two')\n  end\n"
      "  object Shape1: TShape\n    Shape = stCircle\n    Brush.Color = clLime\n    Brush.Style = bsClear\n"
      "    Pen.Color = clBlue\n    Pen.Width = 3\n    Pen.Style = psDot\n  end\n"
      "  object Bevel1: TBevel\n    Shape = bsTopLine\n    Style = bsRaised\n  end\n";
  auto f = Build(text);
  EXPECT_EQ(f->windowTitle(), "Title");
  EXPECT_EQ(f->palette().color(QPalette::Window), QColor(Qt::white));
  // The size is checked only after this call, which applies the form-level properties; caption and
  // colour are already there after the build.
  f->ApplyFormProperties();
  EXPECT_EQ(f->size(), QSize(400, 300));

  auto* panel = Find<cv::FormPanel>(*f, "Panel1");
  EXPECT_EQ(panel->geometry(), QRect(10, 20, 200, 100));
  EXPECT_EQ(panel->Caption, "P&anel");
  // Colour numbers hold red in the lowest byte: $000080FF is red FF, green 80 and blue 00.
  EXPECT_EQ(panel->palette().color(QPalette::Window), QColor(0xFF, 0x80, 0x00));
  EXPECT_EQ(panel->BevelOuter, cv::FormPanel::bvLowered);
  EXPECT_EQ(panel->BevelInner, cv::FormPanel::bvRaised);
  EXPECT_EQ(cv::FormTagOf(panel), 3);
  EXPECT_EQ(cv::FormClassOf(panel), "TPanel");

  auto* label = Find<cv::FormLabel>(*f, "Label1");
  EXPECT_EQ(label->parentWidget(), panel);
  EXPECT_EQ(label->geometry(), QRect(5, 6, 150, 13));
  // A label's text is stored with its accelerator marks resolved: the single ampersand goes and
  // the doubled one becomes one. The panel above and the button below keep their ampersands as
  // written.
  EXPECT_EQ(label->text(), "Save & go");
  EXPECT_EQ(label->font().family(), "MS Sans Serif");
  // A negative Font.Height is the character height in pixels, so -11 becomes a pixel size of 11.
  EXPECT_EQ(label->font().pixelSize(), 11);
  EXPECT_TRUE(label->font().bold());
  EXPECT_TRUE(label->font().underline());
  EXPECT_FALSE(label->font().italic());
  EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::red));
  EXPECT_EQ(label->cursor().shape(), Qt::PointingHandCursor);
  // Only the part of the hint before the bar becomes the tooltip.
  EXPECT_EQ(label->toolTip(), "Short");
  EXPECT_EQ(label->alignment(), Qt::AlignHCenter | Qt::AlignVCenter);
  EXPECT_TRUE(label->wordWrap());

  auto* button = Find<QPushButton>(*f, "Button1");
  EXPECT_EQ(button->text(), "&OK");
  EXPECT_FALSE(button->isEnabled());
  EXPECT_EQ(button->geometry(), QRect(1, 2, 75, 25));
  auto* edit = Find<QLineEdit>(*f, "Edit1");
  EXPECT_EQ(edit->text(), "abc");
  // The window is never shown in this test, so isVisible() would be false for every control.
  // isHidden() tells whether this control itself was hidden.
  EXPECT_TRUE(edit->isHidden());
  // Edit1 has TabOrder 0 and Button1 has 1, so the focus order must follow these numbers although
  // the button comes first in the text.
  EXPECT_EQ(edit->nextInFocusChain(), button);
  EXPECT_TRUE(Find<QCheckBox>(*f, "Check1")->isChecked());
  EXPECT_EQ(Find<QPlainTextEdit>(*f, "Memo1")->toPlainText(), "one\ntwo");
  auto* shape = Find<cv::FormShape>(*f, "Shape1");
  EXPECT_EQ(shape->Shape, cv::FormShape::stCircle);
  // The clear style wins over the brush colour that was set just before it.
  EXPECT_EQ(shape->Brush.style(), Qt::NoBrush);
  EXPECT_EQ(shape->Pen.color(), QColor(Qt::blue));
  EXPECT_EQ(shape->Pen.width(), 3);
  EXPECT_EQ(shape->Pen.style(), Qt::DotLine);
  auto* bevel = Find<cv::FormBevel>(*f, "Bevel1");
  EXPECT_EQ(bevel->Shape, cv::FormBevel::bsTopLine);
  EXPECT_TRUE(bevel->Raised);
  // Components are listed in text order, nested ones included.
  ASSERT_EQ(f->Components.size(), 8u);
  // Panel1 is at index 0 and its child follows directly, ahead of Button1, so a parent is listed
  // before its children and they before its next sibling.
  EXPECT_EQ(f->Components[1], label);
}

// The controls are written in an order that differs from the one they are laid out in. Top and
// bottom take the full width first, left and right share the height that remains, 300 - 30 - 30 =
// 240, and the client gets the rest, 400 - 50 - 60 = 290 wide. Among the top controls the smaller
// Top goes first, so Top1 lies above Top2 although it is written later.
TEST(FormBuilder, AlignFillsTheParentInTheToolkitsOrder) {
  auto f = Build(
      "  object Client: TPanel\n    Align = alClient\n  end\n"
      "  object Bottom: TPanel\n    Height = 30\n    Align = alBottom\n  end\n"
      "  object Left: TPanel\n    Width = 50\n    Align = alLeft\n  end\n"
      "  object Top2: TPanel\n    Top = 40\n    Height = 10\n    Align = alTop\n  end\n"
      "  object Top1: TPanel\n    Top = 0\n    Height = 20\n    Align = alTop\n  end\n"
      "  object Right: TPanel\n    Width = 60\n    Align = alRight\n  end\n");
  f->ApplyFormProperties();
  f->show();
  EXPECT_EQ(Find(*f, "Top1")->geometry(), QRect(0, 0, 400, 20));
  EXPECT_EQ(Find(*f, "Top2")->geometry(), QRect(0, 20, 400, 10));
  EXPECT_EQ(Find(*f, "Bottom")->geometry(), QRect(0, 270, 400, 30));
  EXPECT_EQ(Find(*f, "Left")->geometry(), QRect(0, 30, 50, 240));
  EXPECT_EQ(Find(*f, "Right")->geometry(), QRect(340, 30, 60, 240));
  EXPECT_EQ(Find(*f, "Client")->geometry(), QRect(50, 30, 290, 240));
  // A hidden aligned control gives its space back.
  Find(*f, "Top1")->hide();
  // No event loop runs between hiding Top1 and this check, so the parent must realign its children
  // during the hide() call itself.
  EXPECT_EQ(Find(*f, "Top2")->geometry(), QRect(0, 0, 400, 10));
  f->hide();
}

TEST(FormBuilder, PicturesAndGlyphs) {
  const auto bmp = TestBmp();
  auto f = Build(
      "  object Image1: TImage\n    AutoSize = True\n    Transparent = True\n    Picture.Data = {" +
      Hex(PictureData("TBitmap", bmp)) + "}\n  end\n"
      "  object Image2: TImage\n    Width = 60\n    Height = 40\n    Stretch = True\n    Picture.Data = {" +
      Hex(PictureData("TMetafile", {1, 2, 3})) + "}\n  end\n"
      "  object Image3: TImage\n    Left = 0\n    Width = 60\n    Height = 40\n    Center = True\n"
      "    Picture.Data = {" + Hex(PictureData("TBitmap", bmp)) + "}\n  end\n"
      "  object BitBtn1: TBitBtn\n    Caption = 'Go'\n    NumGlyphs = 2\n    Glyph.Data = {" +
      Hex(WithLength(TestBmp(12, 4))) + "}\n  end\n");
  auto* image = Find<cv::FormImage>(*f, "Image1");
  // The text gives no size, so AutoSize has to take it from the 6 x 4 picture.
  EXPECT_EQ(image->size(), QSize(6, 4));
  EXPECT_EQ(image->Picture().pixel(1, 1), QColor(Qt::red).rgb());
  QImage shot = image->grab().toImage();
  // The transparent colour is the blue of the corner, so this red pixel must still be painted.
  EXPECT_EQ(QColor(shot.pixel(3, 1)), QColor(Qt::red));
  // A metafile isn't drawn, but it is accepted as an empty picture and doesn't stop the form from
  // being built.
  EXPECT_TRUE(Find<cv::FormImage>(*f, "Image2")->Picture().isNull());
  // Centring splits the space left over: (60 - 6) / 2 = 27 across and (40 - 4) / 2 = 18 down.
  EXPECT_EQ(Find<cv::FormImage>(*f, "Image3")->PictureRect(), QRect(27, 18, 6, 4));
  auto* btn = Find<cv::FormBitBtn>(*f, "BitBtn1");
  // With NumGlyphs = 2 the 12 pixel wide strip is divided, and one 6 pixel glyph becomes the icon.
  EXPECT_EQ(btn->iconSize(), QSize(6, 4));
  EXPECT_FALSE(btn->icon().isNull());
}

// Picture data as form texts carry it: every kind of damage gives its own message, and the
// graphic classes the format table knows decode by the bytes' signature.
TEST(FormBuilder, PictureDataDecodesOrNamesItsDamage) {
  const auto bmp = TestBmp();
  // The length byte promises ten characters, but only two follow.
  std::vector<uint8_t> shortName{10, 'T', 'B'};
  // bitmapOnly selects the decoder for glyph data, which has no class name. A null error means the
  // data must decode, and a width of 0 then stands for a null image.
  struct Case { const char* what; std::vector<uint8_t> data; bool bitmapOnly; const char* error; int width; };
  const Case cases[] = {
      {"bitmap", WithLength(bmp), true, nullptr, 6},
      {"bitmap, empty", {0, 0, 0, 0}, true, nullptr, 0},
      {"bitmap, no length", {1, 2}, true, "Bitmap data too short", 0},
      {"bitmap, cut", {9, 0, 0, 0, 'B', 'M'}, true, "Bitmap data truncated", 0},
      {"bitmap, not a picture", WithLength({1, 2, 3, 4, 5}), true, "Unknown picture format", 0},
      {"TBitmap", PictureData("TBitmap", bmp), false, nullptr, 6},
      {"tbitmap holding a GIF", PictureData("tbitmap", cv::EncodeGif(cv::Bitmap32(3, 2, 0x123456))), false, nullptr, 3},
      {"TJPEGImage", PictureData("TJPEGImage", cv::EncodeJpeg(cv::Bitmap32(8, 5, 0x123456))), false, nullptr, 8},
      {"TGIFImage without length", [] {
         // The class name is nine characters long and the GIF bytes follow it directly, so the
         // decoder must recognise the signature where a length would otherwise be.
         std::vector<uint8_t> d{9, 'T', 'G', 'I', 'F', 'I', 'm', 'a', 'g', 'e'};
         const auto gif = cv::EncodeGif(cv::Bitmap32(4, 4, 0x00FF00));
         d.insert(d.end(), gif.begin(), gif.end());
         return d;
       }(), false, nullptr, 4},
      {"empty", {}, false, nullptr, 0},
      {"zero length", PictureData("TBitmap", {}), false, nullptr, 0},
      {"metafile", PictureData("TMetafile", {1, 2, 3}), false, nullptr, 0},
      {"class name cut", shortName, false, "Picture data truncated", 0},
      {"unknown class", PictureData("TFancyGraphic", bmp), false, "Unknown picture format TFancyGraphic", 0},
      {"not an icon", PictureData("TIcon", {1, 2, 3}), false, "Invalid icon", 0},
      {"damaged bitmap", PictureData("TBitmap", {'B', 'M', 1}), false, "BMP error: truncated file", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      const QImage img = c.bitmapOnly ? cv::DecodeFormBitmap(c.data) : cv::DecodeFormPicture(c.data);
      // Reaching this line means nothing was thrown, which is a failure for the rows that name an
      // error.
      EXPECT_EQ(c.error, nullptr) << "decoded";
      EXPECT_EQ(img.isNull() ? 0 : img.width(), c.width);
    } catch (const cv::Error& e) {
      // The placeholder gives a readable mismatch when data that should decode throws instead.
      EXPECT_STREQ(e.what(), c.error ? c.error : "(decodes)");
    }
  }
}

TEST(FormBuilder, PageControlHoldsTabSheets) {
  auto f = Build(
      "  object Pages: TPageControl\n    Width = 300\n    Height = 200\n    ActivePage = Sheet2\n"
      "    TabPosition = tpBottom\n"
      "    object Sheet1: TTabSheet\n      Caption = 'First'\n"
      "      object InPage: TLabel\n        Left = 7\n        Top = 8\n        Caption = 'x'\n      end\n    end\n"
      "    object Sheet2: TTabSheet\n      Caption = 'Second'\n    end\n  end\n");
  auto* pages = Find<QTabWidget>(*f, "Pages");
  ASSERT_EQ(pages->count(), 2);
  EXPECT_EQ(pages->tabText(0), "First");
  // ActivePage names Sheet2 before that sheet appears in the text, so the name can only be
  // resolved once the pages have been built.
  EXPECT_EQ(pages->currentWidget(), f->FindComponent("Sheet2"));
  EXPECT_EQ(pages->tabPosition(), QTabWidget::South);
  EXPECT_EQ(Find(*f, "InPage")->parentWidget(), f->FindComponent("Sheet1"));
  // The position is relative to the sheet that holds the label, not to the page control or the
  // window.
  EXPECT_EQ(Find(*f, "InPage")->pos(), QPoint(7, 8));
}

TEST(FormBuilder, PixelsPerInchScalesTheLayout) {
  double dpi = QGuiApplication::primaryScreen()->logicalDotsPerInch();
  // Half the screen's resolution makes the layout grow to about twice its size, whatever screen
  // the test runs on.
  int designed = int(dpi / 2);
  auto f = cv::BuildFormFromTree(*cv::ParseFormText(
      "object Main: TfmCVConfigWindow\n  ClientWidth = 100\n  ClientHeight = 50\n"
      "  PixelsPerInch = " + std::to_string(designed) + "\n  TextHeight = 13\n"
      "  object Label1: TLabel\n    Left = 10\n    Top = 4\n    Width = 20\n    Height = 8\n"
      "    AutoSize = False\n    Font.Height = -11\n  end\nend\n"));
  // The division above drops a fraction, so the factor is worked out again rather than taken as 2:
  // 96 dpi gives 48 and exactly 2, but 97 also gives 48 and about 2.02. At a factor of 2 the
  // label's 10, 4, 20, 8 becomes 20, 8, 40, 16 and its font 22 pixels.
  double s = dpi / designed;
  f->ApplyFormProperties();
  EXPECT_EQ(f->width(), std::lround(100 * s));
  EXPECT_EQ(f->FindComponent("Label1")->geometry(),
            QRect(std::lround(10 * s), std::lround(4 * s), std::lround(20 * s), std::lround(8 * s)));
  EXPECT_EQ(f->FindComponent("Label1")->font().pixelSize(), std::lround(11 * s));
}

TEST(FormBuilder, UnknownPropertyWarnsAndUnknownClassFails) {
  // Build passes no diagnostics object, so the warning is looked for on the error stream.
  testing::internal::CaptureStderr();
  auto f = Build("  object Label1: TLabel\n    FancyGlow = 7\n    Caption = 'kept'\n  end\n");
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Label1"), std::string::npos) << err;
  EXPECT_NE(err.find("FancyGlow"), std::string::npos) << err;
  // One line break means exactly one warning, so the known property next to the unknown one adds
  // none.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
  // The name is looked up in another case than it was written in, and the property after the
  // unknown one has still been applied.
  EXPECT_EQ(qobject_cast<QLabel*>(f->FindComponent("label1"))->text(), "kept");

  struct Case {
    std::string body;
    int line;
  };
  // Body lines are counted from 4. A bad class is reported on its object line and a bad value on
  // its property line. The second row uses a known class in a parent that can't hold it, and the
  // last one shows that a picture decoding error also gets the line of its property.
  const Case cases[] = {
      {"  object X: TWobble\n  end\n", 4},
      {"  object P: TPanel\n    object X: TTabSheet\n    end\n  end\n", 5},
      {"  object L: TLabel\n    Left = 'text'\n  end\n", 5},
      {"  object L: TLabel\n    Alignment = taSideways\n  end\n", 5},
      {"  object I: TImage\n    Picture.Data = {07544269746D6170FFFFFF00}\n  end\n", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    try {
      Build(c.body);
      ADD_FAILURE() << "built";
    } catch (const cv::FormTextError& e) {
      EXPECT_EQ(e.Line(), c.line) << e.what();
    }
  }
}

TEST(FormBuilder, RegisteredClassesInheritTheirBasesProperties) {
  // This local type has no Q_OBJECT, so qobject_cast can't identify it; that is why the test
  // reaches it with static_cast.
  struct Fancy : cv::FormImage {
    using cv::FormImage::FormImage;
    int glow = 0;
  };
  const cv::FormClassInfo classes[] = {
      {"TFancyImage", "TImage", [](QWidget* p) -> QWidget* { return new Fancy(p); },
       [](QWidget* w, const cv::FormProperty& p, cv::FormBuildContext&) {
         // Returning false passes the property on to the base class. Stretch reaches the handling
         // of TImage this way, and only Glow is taken here.
         if (!cv::SameText(p.name, "Glow")) return false;
         static_cast<Fancy*>(w)->glow = int(p.value.integer);
         return true;
       }},
  };
  // The registration must be in place before Build, which looks the class up by name while it
  // creates the controls.
  const cv::ScopedFormClasses added(classes);
  auto f = Build("  object F1: tfancyimage\n    Glow = 5\n    Stretch = True\n    Width = 33\n  end\n");
  auto* fancy = static_cast<Fancy*>(f->FindComponent("F1"));
  EXPECT_EQ(fancy->glow, 5);
  EXPECT_TRUE(fancy->Stretch);
  EXPECT_EQ(fancy->width(), 33);
  EXPECT_TRUE(cv::FormClassInheritsFrom("TFANCYIMAGE", "timage"));
  // The relation runs one way only: the derived class inherits from its base, never the reverse.
  EXPECT_FALSE(cv::FormClassInheritsFrom("TImage", "TFancyImage"));
}

TEST(FormLevelProperties, ResizableWindowsFitTheScreenFixedOnesKeepTheirSize) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  // Both forms ask for more than the screen offers, 300 pixels in width and 200 in height, so only
  // the Sizeable property decides whether the size is cut down.
  const std::string big = "  ClientWidth = " + std::to_string(screen.width() + 300) + "\n  ClientHeight = " +
                          std::to_string(screen.height() + 200) + "\n";
  auto sizeable = Build("", big + "  Sizeable = True\n");
  sizeable->ApplyFormProperties();
  EXPECT_LE(sizeable->width(), screen.width());
  // The lower bound makes sure the window is reduced only as far as needed, to within 40 pixels of
  // the available width.
  EXPECT_GE(sizeable->width(), screen.width() - 40);
  EXPECT_LE(sizeable->height(), screen.height());
  EXPECT_GE(sizeable->height(), screen.height() - 40);
  EXPECT_TRUE(screen.contains(sizeable->geometry().center()));
  auto fixed = Build("", big);
  fixed->ApplyFormProperties();
  EXPECT_EQ(fixed->size(), QSize(screen.width() + 300, screen.height() + 200));
}

}  // namespace

namespace {

TEST(FormLevelProperties, BorderAndCaptionButtons) {
  struct Case {
    const char* header;
    bool frameless, fixed, systemMenu, maximize, minimize;
  };
  // The first row holds the defaults: a frame, a fixed size and no buttons. ShowButtons is the
  // master switch, since MaximizeButton and MinimizeButton have no effect without it. NoFrame
  // overrides both Sizeable and ShowButtons.
  const Case cases[] = {
      {"", false, true, false, false, false},
      // Without a border there is no caption to hold buttons.
      {"  NoFrame = True\n  Sizeable = True\n  ShowButtons = True\n", true, true, false, false, false},
      {"  Sizeable = True\n", false, false, false, false, false},
      {"  MaximizeButton = True\n  MinimizeButton = True\n", false, true, false, false, false},
      {"  ShowButtons = True\n  MaximizeButton = True\n", false, true, true, true, false},
      {"  ShowButtons = True\n  MinimizeButton = True\n  Sizeable = True\n", false, false, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    auto f = Build("", c.header);
    f->ApplyFormProperties();
    Qt::WindowFlags flags = f->windowFlags();
    EXPECT_EQ(bool(flags & Qt::FramelessWindowHint), c.frameless);
    // A window that can't be resized has equal minimum and maximum sizes; Qt's defaults for the
    // two are far apart.
    EXPECT_EQ(f->minimumSize() == f->maximumSize(), c.fixed);
    EXPECT_EQ(bool(flags & Qt::WindowSystemMenuHint), c.systemMenu);
    EXPECT_EQ(bool(flags & Qt::WindowMaximizeButtonHint), c.maximize);
    EXPECT_EQ(bool(flags & Qt::WindowMinimizeButtonHint), c.minimize);
    EXPECT_EQ(f->size(), QSize(400, 300));
    QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The tolerance absorbs integer rounding, as an odd amount of spare space can't be split
    // evenly.
    EXPECT_LE((f->geometry().center() - screen.center()).manhattanLength(), 2) << "centred";
  }
  auto f = Build("", "  MaximizeOnShow = True\n");
  f->ApplyFormProperties();
  // The state is set without showing the window, so the flag can be read directly after the call.
  EXPECT_TRUE(f->windowState() & Qt::WindowMaximized);
}

}  // namespace
