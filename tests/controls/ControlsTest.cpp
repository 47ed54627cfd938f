/*
 * Sends synthetic mouse, hover and key input to an image button, a bitmap button and a text memo,
 * then checks painted pixels, callbacks and stored text. The MyButton tests share ButtonHost,
 * which puts a button on a parent of known colour; after each input a test grabs the parent and
 * compares pixels with the solid face colours. Hover changes come from enter and leave events the
 * tests send themselves, so a face stays in its hover state until a leave is sent. The accelerator
 * tests wait for an active window before typing.
 */
#include <QSignalSpy>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "common/ControlsTestUtil.h"
#include "controls/TextMemo.h"
#include "controls/JetButton.h"
#include "controls/ImageButton.h"

using namespace browsetest;
using cv::ImageButton;

namespace {

// Opaque ARGB values, so they compare equal to what QImage::pixel returns for a grabbed widget.
// Each state has its own colour, so one pixel tells which face was painted.
constexpr QRgb kUp = 0xFFFF0000, kDown = 0xFF00FF00, kOver = 0xFF0000FF, kDisabled = 0xFF808080;
constexpr QRgb kKey = 0xFFFF00FF, kBack = 0xFF102030;

// A parent with a known background and a 60 x 20 button with four solid faces.
struct ButtonHost {
  QWidget host;
  // A child of host, which deletes it; nothing here may delete it separately.
  ImageButton* b;
  explicit ButtonHost(bool faces = true) {
    host.resize(200, 100);
    host.setAutoFillBackground(true);
    QPalette pal = host.palette();
    pal.setColor(QPalette::Window, QColor::fromRgb(kBack));
    host.setPalette(pal);
    b = new ImageButton(&host);
    // Larger than the 60 x 20 faces, so a button that took the face size can be told from one that
    // kept this size.
    b->setGeometry(10, 10, 100, 50);
    if (faces) {
      b->SetButtonUp(Face(60, 20, kUp, kKey));
      b->SetButtonDown(Face(60, 20, kDown, kKey));
      b->SetButtonOver(Face(60, 20, kOver, kKey));
      b->SetButtonDisable(Face(60, 20, kDisabled, kKey));
    }
    host.show();
  }
  // Grabs the parent rather than the button, so pixels the button leaves out show kBack. The
  // offset (30, 10) is the middle of a 60 x 20 face, not of the 100 x 50 geometry.
  QRgb Centre() { return host.grab().toImage().pixel(b->x() + 30, b->y() + 10); }
  void Press() { QTest::mousePress(b, Qt::LeftButton, {}, QPoint(5, 5)); }
  void Release(QPoint at = QPoint(5, 5)) { QTest::mouseRelease(b, Qt::LeftButton, {}, at); }
  void Move(QPoint to) {
    // A drag: no button changes in this event, but the left one is reported as held. Sending it
    // straight to the button delivers it even for a point outside, and the handler has run by the
    // time the call returns.
    QMouseEvent e(QEvent::MouseMove, to, b->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(b, &e);
  }
};

}  // namespace

TEST(MyButton, FacesByState) {
  ButtonHost h;
  EXPECT_EQ(h.Centre(), kUp);
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QCoreApplication::sendEvent(h.b, &enter);
  EXPECT_EQ(h.b->CurrentFace(), ImageButton::Face::Over);
  EXPECT_EQ(h.Centre(), kOver);
  h.Press();
  EXPECT_EQ(h.Centre(), kDown);
  h.Move(QPoint(150, 5));  // held, pointer off the button: "up"
  EXPECT_EQ(h.Centre(), kUp);
  h.Move(QPoint(5, 5));
  EXPECT_EQ(h.Centre(), kDown);
  // No leave event has been sent yet, so the release goes back to the hover face, not to the up
  // face.
  h.Release();
  EXPECT_EQ(h.Centre(), kOver);
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(h.b, &leave);
  EXPECT_EQ(h.Centre(), kUp);
  h.b->SetShowCaption(true);
  h.b->SetCaption("XXXXXXXX");
  h.b->setEnabled(false);
  // Disabled: the disabled face and no caption anywhere on it.
  QImage shot = h.host.grab().toImage();
  // Stays one pixel inside the face, x 1 to 58 and y 1 to 18, which keeps the key-coloured
  // bottom-left pixel out of the comparison.
  for (int y = 1; y < 19; ++y)
    for (int x = 1; x < 59; ++x) ASSERT_EQ(shot.pixel(h.b->x() + x, h.b->y() + y), kDisabled);
}

TEST(MyButton, MissingFacesFallBackToUpAndTheStandardFace) {
  ButtonHost h(false);
  const QImage raised = h.b->grab().toImage();
  h.Press();
  const QImage sunken = h.b->grab().toImage();
  EXPECT_NE(raised, sunken);  // a standard push button, sunken while pressed
  h.Release();

  // With an up face present the standard look is no longer used, not even for the states that have
  // no face of their own.
  h.b->SetButtonUp(Face(60, 20, kUp, kKey));
  h.Press();
  EXPECT_EQ(h.Centre(), kUp);  // no down face: the up face
  h.Release();
}

TEST(MyButton, TransparentLeavesOutTheBottomLeftColour) {
  ButtonHost h;
  QImage up = Face(60, 20, kUp, kKey);
  // Puts the key colour in the middle of the face as well, to show that the corner pixel's colour
  // is left out wherever it occurs. The neighbour at x 31 must stay kUp.
  up.setPixel(30, 10, kKey);
  h.b->SetButtonUp(up);
  QImage shot = h.host.grab().toImage();
  EXPECT_EQ(shot.pixel(h.b->x() + 30, h.b->y() + 10), kBack);
  EXPECT_EQ(shot.pixel(h.b->x() + 0, h.b->y() + 19), kBack);
  EXPECT_EQ(shot.pixel(h.b->x() + 31, h.b->y() + 10), kUp);
  h.b->SetTransparent(false);
  shot = h.host.grab().toImage();
  EXPECT_EQ(shot.pixel(h.b->x() + 30, h.b->y() + 10), kKey);
}

TEST(MyButton, AutoSizeTakesTheUpFaceSizeWhenPainting) {
  for (bool autoSize : {true, false}) {
    // A new host for each round, since a size taken over by painting would carry on into the next
    // one.
    ButtonHost h;
    h.b->SetAutoSize(autoSize);
    // The grab forces a paint; without it the button would not yet have taken the face size.
    h.host.grab();
    EXPECT_EQ(h.b->size(), autoSize ? QSize(60, 20) : QSize(100, 50));
  }
}

TEST(MyButton, AllowDownLatchesAndReleases) {
  ButtonHost h;
  // Ignored while AllowDown is off. Turning AllowDown off later also clears a latched Down, so the
  // click loop below starts from false.
  h.b->SetDown(true);
  EXPECT_FALSE(h.b->Down());
  h.b->SetAllowDown(true);
  h.b->SetDown(true);
  EXPECT_TRUE(h.b->Down());
  EXPECT_EQ(h.Centre(), kDown);
  h.b->SetAllowDown(false);
  EXPECT_FALSE(h.b->Down());

  // With AllowDown each click toggles Down; the latched face stays after release.
  h.b->SetAllowDown(true);
  int clicks = 0;
  h.b->OnClick = [&](QObject*) { ++clicks; };
  // An odd number of clicks leaves the button latched, which the leave event below relies on: with
  // the hover gone, kDown can come from the latch alone.
  for (bool expected : {true, false, true}) {
    h.Press();
    h.Release();
    EXPECT_EQ(h.b->Down(), expected);
  }
  EXPECT_EQ(clicks, 3);
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(h.b, &leave);
  EXPECT_EQ(h.Centre(), kDown);
}

TEST(MyButton, PressAndHoldRepeats) {
  ButtonHost h;
  // Records who raised each call: the press itself reports the button, the repeats report the
  // timer.
  std::vector<QObject*> senders;
  int clicks = 0, downs = 0, ups = 0;
  h.b->OnMousePressed = [&](QObject* s) { senders.push_back(s); };
  h.b->OnClick = [&](QObject*) { ++clicks; };
  h.b->OnMouseDown = [&](QObject*, Qt::MouseButton, QPoint) { ++downs; };
  h.b->OnMouseUp = [&](QObject*, Qt::MouseButton, QPoint) { ++ups; };

  h.Press();
  ASSERT_EQ(senders.size(), 1u);  // at once, from the button
  EXPECT_EQ(senders[0], h.b);
  QTimer* timer = h.b->RepeatTimer();
  ASSERT_NE(timer, nullptr);
  EXPECT_TRUE(timer->isActive());
  EXPECT_EQ(timer->interval(), 500);
  // The timer really drives the repeats: wait for two of them (generous timeout, no timing asserted).
  EXPECT_TRUE(QTest::qWaitFor([&] { return senders.size() >= 3; }, 5000));
  EXPECT_EQ(senders[1], timer);
  EXPECT_EQ(senders[2], timer);
  EXPECT_EQ(timer->interval(), 50);

  // Off the button the repeats pause; back on they resume.
  h.Move(QPoint(150, 5));
  EXPECT_FALSE(timer->isActive());
  h.Move(QPoint(5, 5));
  EXPECT_TRUE(timer->isActive());
  h.Release();
  EXPECT_FALSE(timer->isActive());
  EXPECT_FALSE(h.b->Pressed());
  // The repeats go to OnMousePressed and do not count as clicks, so the whole press, drag and
  // release gives one.
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(downs, 1);
  EXPECT_EQ(ups, 1);

  // Released off the button: no click. A right button neither repeats nor clicks.
  h.Press();
  h.Move(QPoint(150, 5));
  h.Release(QPoint(150, 5));
  QTest::mouseClick(h.b, Qt::RightButton, {}, QPoint(5, 5));
  EXPECT_EQ(clicks, 1);
  // The interval had dropped to 50 during the first hold; the second press set it back to the long
  // first delay.
  EXPECT_EQ(timer->interval(), 500);
}

TEST(MyButton, AcceleratorClicksOnlyWhenEnabled) {
  ButtonHost h;
  h.b->SetCaption("&Go");
  int clicks = 0;
  h.b->OnClick = [&](QObject*) { ++clicks; };
  h.host.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&h.host));
  QTest::keyClick(&h.host, Qt::Key_G, Qt::AltModifier);
  EXPECT_EQ(clicks, 1);
  h.b->setEnabled(false);
  QTest::keyClick(&h.host, Qt::Key_G, Qt::AltModifier);
  EXPECT_EQ(clicks, 1);
}

// The accelerator letter works alone in the button's window, as a dialog character; a field
// that takes typing keeps the letter for itself.
TEST(MyButton, AcceleratorLetterWorksWithoutAlt) {
  ButtonHost h;
  h.b->SetCaption("&Go");
  auto* field = new QLineEdit(&h.host);
  field->setGeometry(10, 70, 100, 20);
  field->show();
  int clicks = 0;
  h.b->OnClick = [&](QObject*) { ++clicks; };
  h.host.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&h.host));
  // Takes the focus away from the line edit, so the plain letter is free to act as the
  // accelerator.
  h.host.setFocus();
  QTest::keyClick(&h.host, Qt::Key_G);
  EXPECT_EQ(clicks, 1);
  QTest::keyClick(&h.host, Qt::Key_H);
  EXPECT_EQ(clicks, 1);
  field->setFocus();
  QTest::keyClick(field, Qt::Key_G);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(field->text(), "g");
  // With Alt held the letter is not typing, so the button gets it even while the field has the
  // focus.
  QTest::keyClick(field, Qt::Key_G, Qt::AltModifier);
  EXPECT_EQ(clicks, 2);
}

// Faces of other graphics than bitmaps are drawn as they are, their bottom-left colour kept.
TEST(MyButton, TransparentColourOnlyForBitmapFaces) {
  ButtonHost h(false);
  h.b->SetButtonUp(Face(60, 20, kUp, kKey), /*bitmapFace=*/false);
  const QImage shot = h.host.grab().toImage();
  EXPECT_EQ(shot.pixel(h.b->x(), h.b->y() + 19) & 0xFFFFFF, kKey & 0xFFFFFF);
  // The same image marked as a bitmap: its corner now shows the parent's background. Alpha is
  // masked off in both comparisons.
  h.b->SetButtonUp(Face(60, 20, kUp, kKey), /*bitmapFace=*/true);
  EXPECT_EQ(h.host.grab().toImage().pixel(h.b->x(), h.b->y() + 19) & 0xFFFFFF, kBack & 0xFFFFFF);
}

TEST(MyMemo, TextReplacesTheLines) {
  struct Case {
    QString text;
    QStringList lines;
    QString back;
  } cases[] = {
      {"first\r\nsecond", {"first", "second"}, "first\r\nsecond"},
      {"a\nb\rc", {"a", "b", "c"}, "a\r\nb\r\nc"},
      {"ends\r\n", {"ends"}, "ends"},
      {"x\r\n\r\ny", {"x", "", "y"}, "x\r\n\r\ny"},
      {"", {}, ""},
  };
  cv::TextMemo memo;
  // Old content that must be gone after the first SetText. The memo is shared by all cases, so
  // each one also replaces the text of the case before.
  memo.setPlainText("old line 1\nold line 2\nold line 3");
  for (const Case& c : cases) {
    memo.SetText(c.text);
    EXPECT_EQ(memo.Lines(), c.lines) << c.text.toStdString();
    EXPECT_EQ(memo.Text(), c.back) << c.text.toStdString();
  }
}

TEST(JetButton, StateBitmapsWithTransparentColourAndClick) {
  QWidget host;
  host.resize(100, 60);
  host.setAutoFillBackground(true);
  QPalette pal = host.palette();
  pal.setColor(QPalette::Window, QColor::fromRgb(kBack));
  host.setPalette(pal);
  auto* j = new cv::JetButton(&host);
  j->setGeometry(0, 0, 40, 20);
  // The face is kUp right into its corner and the transparent colour is set explicitly below, so
  // only the pixel at (5, 5) may show the background.
  QImage up = Face(40, 20, kUp, kUp);
  up.setPixel(5, 5, 0xFF00FFFF);
  j->SetBitmapUp(up);
  j->SetBitmapDown(Face(40, 20, kDown, kDown));
  j->SetBitmapDisabled(Face(40, 20, kDisabled, kDisabled));
  j->SetTransparentColor(QColor::fromRgb(0x00FFFF));
  host.show();
  int clicks = 0;
  j->OnClick = [&](QObject* s) {
    EXPECT_EQ(s, j);
    ++clicks;
  };
  QImage shot = host.grab().toImage();
  EXPECT_EQ(shot.pixel(5, 5), kBack);
  EXPECT_EQ(shot.pixel(20, 10), kUp);
  QTest::mousePress(j, Qt::LeftButton, {}, QPoint(20, 10));
  EXPECT_EQ(host.grab().toImage().pixel(20, 10), kDown);
  QTest::mouseRelease(j, Qt::LeftButton, {}, QPoint(20, 10));
  EXPECT_EQ(clicks, 1);
  QTest::mousePress(j, Qt::LeftButton, {}, QPoint(20, 10));
  // (80, 50) lies outside the 40 x 20 button, so this release must not count as a click.
  QTest::mouseRelease(j, Qt::LeftButton, {}, QPoint(80, 50));
  EXPECT_EQ(clicks, 1);
  j->setEnabled(false);
  EXPECT_EQ(host.grab().toImage().pixel(20, 10), kDisabled);
}
