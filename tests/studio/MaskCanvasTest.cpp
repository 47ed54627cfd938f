// The canvas under the offscreen platform: mouse gestures of every tool paint exactly what the
// mask editing functions paint at the picture pixels under the pointer, each as one undo
// step; zoom keeps the point under the wheel; the overlay blends the layer colour.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include "common/TestUtil.h"
#include "picture/MaskEditing.h"
#include "picture/MaskSelection.h"
#include "studio/MaskCanvas.h"
#include "studio/StudioDocument.h"
#include "studio/StudioTestUtil.h"

using cv::studio::MaskCanvas;
using cv::studio::MaskTool;
using cv::studio::StudioDocument;

namespace {

// A 200 x 100 picture on a 432 x 332 canvas: fitted at zoom 2 within the 16 pixel margin,
// so 16 empty columns left of it and 66 empty rows above.
class CanvasTest : public testing::Test {
 public:
  // Builds the whole scene anew for each test, so no tool setting, selection or undo step carries
  // over from one test to the next. The margin is added on both sides, which leaves 400 x 300 for
  // the picture: 400 / 200 = 2 and 300 / 100 = 3, and the smaller factor is the fit.
  void SetUp() override {
    picture_ = studiotest::PatternPicture(200, 100);
    doc_.Open(studiotest::WritePicture(dir_, "p.bmp", picture_));
    canvas_ = std::make_unique<MaskCanvas>(doc_);
    canvas_->resize(400 + 2 * cv::studio::kFitMargin, 300 + 2 * cv::studio::kFitMargin);
    canvas_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(canvas_.get()));
    canvas_->ZoomToFit();
    // The literal view coordinates in the tests below hold only at this zoom, so a different fit
    // stops the test here instead of failing later in confusing ways.
    ASSERT_DOUBLE_EQ(canvas_->Zoom(), 2.0);
  }
  // Mouse events go to the viewport, the child widget a scroll area draws its content in, not to
  // the canvas itself.
  QWidget* View() { return canvas_->viewport(); }
  // The viewport point at the centre of picture pixel (x, y).
  QPoint At(int x, int y) { return canvas_->ImageToView(QPointF(x + 0.5, y + 0.5)).toPoint(); }
  // Presses at the first pixel, moves through the others and releases at the last; the list must
  // not be empty. The points are picture pixels, not view points.
  void Drag(std::vector<QPoint> pixels) {
    QTest::mousePress(View(), Qt::LeftButton, Qt::NoModifier, At(pixels[0].x(), pixels[0].y()));
    for (size_t i = 1; i < pixels.size(); ++i) {
      // Built by hand so that the event carries the left button as held while no button changes,
      // as a move in a real drag does. sendEvent delivers it before returning, so the moves arrive
      // in the order of the list.
      QMouseEvent move(QEvent::MouseMove, QPointF(At(pixels[i].x(), pixels[i].y())),
                       View()->mapToGlobal(QPointF(At(pixels[i].x(), pixels[i].y()))), Qt::NoButton,
                       Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(View(), &move);
    }
    QTest::mouseRelease(View(), Qt::LeftButton, Qt::NoModifier, At(pixels.back().x(), pixels.back().y()));
  }
  void Click(int x, int y) { QTest::mouseClick(View(), Qt::LeftButton, Qt::NoModifier, At(x, y)); }

  // These members are reachable from outside the class because the gesture lambdas below are not
  // members of it and work on a CanvasTest reference.
  cvtest::TempDir dir_;
  cv::Bitmap32 picture_;
  StudioDocument doc_;
  // Declared after the document it is built on, so it is destroyed before that document.
  std::unique_ptr<MaskCanvas> canvas_;
};

// The expected pixels follow from pixel = floor((view - offset) / 2) with offsets 16 and 66. For
// x, 17.9 gives 0.95 and so pixel 0, 18 gives exactly 1, and 415 gives 199.5 and so 199, the last
// column. Above and left of the picture the result goes negative instead of being clamped: (36 -
// 66) / 2 = -15.
TEST_F(CanvasTest, MapsViewAndPicturePixels) {
  EXPECT_EQ(canvas_->PixelAt(QPointF(16, 66)), QPoint(0, 0));
  EXPECT_EQ(canvas_->PixelAt(QPointF(17.9, 67.9)), QPoint(0, 0));
  EXPECT_EQ(canvas_->PixelAt(QPointF(18, 68)), QPoint(1, 1));
  EXPECT_EQ(canvas_->PixelAt(QPointF(415, 265)), QPoint(199, 99));
  EXPECT_EQ(canvas_->PixelAt(QPointF(26, 36)).y(), -15);
  // The margin: a point left of the picture is a pixel outside it.
  EXPECT_EQ(canvas_->PixelAt(QPointF(4, 100)).x(), -6);
}

// Each gesture as the user makes it, and the same edit made directly on a reference mask.
struct GestureCase {
  // Becomes the suffix of the test's name, so it may hold only letters, digits and underscores,
  // and must differ from case to case.
  const char* name;
  MaskTool tool;
  int layer;
  std::function<void(CanvasTest&)> gesture;
  // Receives the mask as it was before the gesture, to edit in place, and the document's picture,
  // which only the fills need.
  std::function<void(cv::Bitmap32&, const cv::Bitmap32&)> reference;
  const char* undoText;
};

// Joins the canvas fixture with a table entry; GetParam returns the entry of the running test.
class CanvasGesture : public CanvasTest, public testing::WithParamInterface<GestureCase> {};

TEST_P(CanvasGesture, PaintsWhatTheCoreFunctionPaints) {
  const GestureCase& c = GetParam();
  // Something to erase and fill around.
  cv::Bitmap32 start = doc_.Mask();
  // The same rectangle goes into the local copy and into the document. The copy is later both the
  // base for the reference edit and the state that undo must bring back.
  cv::FillMaskRect(start, {20, 20, 60, 40}, 3);
  doc_.BeginMaskEdit();
  doc_.TouchMask(cv::FillMaskRect(doc_.EditableMask(), {20, 20, 60, 40}, 3));
  doc_.EndMaskEdit("setup");
  canvas_->SetTool(c.tool);
  canvas_->SetLayer(c.layer);
  // The reference edits below repeat this radius of 4 and the tolerance of 10 as literals, so the
  // values have to change together.
  canvas_->SetBrushRadius(4);
  canvas_->SetTolerance(10);

  c.gesture(*this);
  cv::Bitmap32 expected = start;
  c.reference(expected, doc_.Picture());
  EXPECT_TRUE(doc_.Mask() == expected);
  // Without this check a case whose gesture and reference both do nothing would pass.
  EXPECT_FALSE(doc_.Mask() == start) << "the gesture painted nothing";
  // One step from the setup edit and one from the gesture, however many mouse moves the gesture
  // had.
  ASSERT_EQ(doc_.UndoStack().count(), 2);
  EXPECT_EQ(doc_.UndoStack().undoText().toStdString(), c.undoText);
  doc_.UndoStack().undo();
  EXPECT_TRUE(doc_.Mask() == start);
}

// The Rectangle case drags from (150, 80) through (120, 60) to (100, 70). Only the two ends count,
// and both end pixels belong to the rectangle: 150 - 100 + 1 = 51 wide and 80 - 70 + 1 = 11 high.
// The detour up to row 60 must leave no trace.
INSTANTIATE_TEST_SUITE_P(
    Tools, CanvasGesture,
    testing::Values(
        GestureCase{"Brush", MaskTool::Brush, 1,
                    [](CanvasTest& t) { t.Drag({{10, 50}, {60, 52}, {120, 50}, {190, 48}}); },
                    [](cv::Bitmap32& m, const cv::Bitmap32&) {
                      // The press alone paints a dab; each move then adds a stroke from the
                      // previous point to the new one.
                      cv::PaintDab(m, 10, 50, 4, 1);
                      cv::PaintStroke(m, 10, 50, 60, 52, 4, 1);
                      cv::PaintStroke(m, 60, 52, 120, 50, 4, 1);
                      cv::PaintStroke(m, 120, 50, 190, 48, 4, 1);
                    },
                    "Brush stroke"},
        GestureCase{"Eraser", MaskTool::Eraser, 2,
                    [](CanvasTest& t) { t.Drag({{30, 10}, {30, 90}}); },
                    [](cv::Bitmap32& m, const cv::Bitmap32&) {
                      // Paints 0 although the case selects layer 2: the eraser ignores the chosen
                      // layer. The path down column 30 crosses the setup rectangle, so there is
                      // something to erase.
                      cv::PaintDab(m, 30, 10, 4, 0);
                      cv::PaintStroke(m, 30, 10, 30, 90, 4, 0);
                    },
                    "Eraser stroke"},
        GestureCase{"Rectangle", MaskTool::Rectangle, 4,
                    [](CanvasTest& t) { t.Drag({{150, 80}, {120, 60}, {100, 70}}); },
                    [](cv::Bitmap32& m, const cv::Bitmap32&) { cv::FillMaskRect(m, {100, 70, 51, 11}, 4); },
                    "Rectangle"},
        GestureCase{"Polygon", MaskTool::Polygon, 2,
                    [](CanvasTest& t) {
                      t.Click(110, 10);
                      t.Click(190, 20);
                      t.Click(150, 90);
                      // The double click falls on the last corner again and closes the polygon.
                      QTest::mouseDClick(t.View(), Qt::LeftButton, Qt::NoModifier, t.At(150, 90));
                    },
                    [](cv::Bitmap32& m, const cv::Bitmap32&) {
                      // Corners lie at pixel centres, hence the halves. At fit zoom these are
                      // whole view points, 16 + 2 * 110.5 = 237 for the first x, so no rounding
                      // separates the clicks from these values.
                      const cv::MaskPoint v[] = {{110.5, 10.5}, {190.5, 20.5}, {150.5, 90.5}};
                      cv::FillPolygon(m, v, 2);
                    },
                    "Polygon"},
        GestureCase{"FillContiguous", MaskTool::Fill, 1,
                    [](CanvasTest& t) { t.Click(150, 80); },
                    [](cv::Bitmap32& m, const cv::Bitmap32& pic) {
                      cv::FillSimilar(m, pic, 150, 80, 10, cv::FillScope::Contiguous, 1);
                    },
                    "Fill"},
        GestureCase{"FillGlobal", MaskTool::Fill, 4,
                    [](CanvasTest& t) {
                      // The scope is set inside the gesture because the shared setup leaves it at
                      // its default, which the contiguous case above relies on.
                      t.canvas_->SetFillScope(cv::FillScope::Global);
                      t.Click(5, 90);
                    },
                    [](cv::Bitmap32& m, const cv::Bitmap32& pic) {
                      cv::FillSimilar(m, pic, 5, 90, 10, cv::FillScope::Global, 4);
                    },
                    "Fill"}),
    [](const auto& info) { return std::string(info.param.name); });

// The selection tools as the author uses them, each against the selection the core
// functions give for the same pixels and modes.
TEST_F(CanvasTest, SelectionToolsSelectWhatTheCoreSelects) {
  const int w = 200, h = 100;
  // These helpers take view points, unlike Drag and Click, because some gestures begin outside the
  // picture, and they pass the modifier keys that choose how selections combine.
  auto press = [&](QPoint view, Qt::KeyboardModifiers mods) { QTest::mousePress(View(), Qt::LeftButton, mods, view); };
  auto move = [&](QPoint view, Qt::KeyboardModifiers mods) {
    QMouseEvent e(QEvent::MouseMove, QPointF(view), View()->mapToGlobal(QPointF(view)), Qt::NoButton, Qt::LeftButton, mods);
    QApplication::sendEvent(View(), &e);
  };
  auto release = [&](QPoint view, Qt::KeyboardModifiers mods) { QTest::mouseRelease(View(), Qt::LeftButton, mods, view); };
  auto drag = [&](std::vector<QPoint> views, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    press(views[0], mods);
    for (size_t i = 1; i < views.size(); ++i) move(views[i], mods);
    release(views.back(), mods);
  };
  // Keeps the fractional picture coordinates, since the lasso's outline is compared with a polygon
  // through exactly these points.
  auto image = [&](QPoint view) {
    const QPointF p = canvas_->ViewToImage(QPointF(view));
    return cv::MaskPoint{p.x(), p.y()};
  };
  // Maps to pixel ((2 - 16) / 2, (40 - 66) / 2) = (-7, -13). Dragging from there to (50, 30)
  // therefore asks for a rectangle 50 + 7 + 1 = 58 wide and 30 + 13 + 1 = 44 high, part of it off
  // the picture.
  const QPoint outside(2, 40);  // in the margin, left of and above the picture
  const QPoint o = canvas_->PixelAt(QPointF(outside));
  ASSERT_LT(o.x(), 0);
  ASSERT_LT(o.y(), 0);
  const cv::Selection wandA = cv::SelectSimilarColour(doc_.Picture(), 150, 80, 10, cv::FillScope::Contiguous);
  const cv::Selection wandB = cv::SelectSimilarColour(doc_.Picture(), 5, 90, 10, cv::FillScope::Contiguous);
  // Takes the first selection by value, so wandA stays unchanged and can serve in two cases.
  auto combined = [](cv::Selection a, const cv::Selection& b, cv::SelectMode m) {
    cv::CombineSelection(a, b, m);
    return a;
  };
  // The drag from (40, 20) to (120, 60) with both end pixels included: 81 x 41.
  const cv::Selection band = cv::SelectRect(w, h, {40, 20, 81, 41});
  struct Case {
    const char* name;
    MaskTool tool;
    std::function<void()> gesture;
    // Computed while the table is built, before any gesture runs; the gestures run later, in the
    // loop.
    cv::Selection want;
  } cases[] = {
      {"rectangle from outside the picture", MaskTool::SelectRectangle, [&] { drag({outside, At(50, 30)}); },
       cv::SelectRect(w, h, {o.x(), o.y(), 50 - o.x() + 1, 30 - o.y() + 1})},
      {"wand, then Shift adds", MaskTool::Wand,
       [&] {
         Click(150, 80);
         QTest::mouseClick(View(), Qt::LeftButton, Qt::ShiftModifier, At(5, 90));
       },
       combined(wandA, wandB, cv::SelectMode::Add)},
      {"all, then Ctrl subtracts a rectangle", MaskTool::SelectRectangle,
       [&] {
         // Subtracting needs something to subtract from, and the loop has just cleared the
         // selection.
         canvas_->SelectAll();
         drag({At(40, 20), At(120, 60)}, Qt::ControlModifier);
       },
       combined(cv::SelectRect(w, h, {0, 0, w, h}), band, cv::SelectMode::Subtract)},
      {"wand, then Shift+Ctrl intersects a rectangle", MaskTool::SelectRectangle,
       [&] {
         // Overrides the tool the loop has set. Switching back to the rectangle must keep the
         // wand's selection, or the intersection would be empty.
         canvas_->SetTool(MaskTool::Wand);
         Click(150, 80);
         canvas_->SetTool(MaskTool::SelectRectangle);
         drag({At(40, 20), At(120, 60)}, Qt::ShiftModifier | Qt::ControlModifier);
       },
       combined(wandA, band, cv::SelectMode::Intersect)},
      {"freehand lasso", MaskTool::Lasso, [&] { drag({At(20, 10), At(90, 15), At(80, 80), At(30, 70)}); },
       [&] {
         const cv::MaskPoint pts[] = {image(At(20, 10)), image(At(90, 15)), image(At(80, 80)), image(At(30, 70))};
         return cv::SelectPolygon(w, h, pts);
       }()},
      {"lasso by corners, begun outside", MaskTool::Lasso,
       [&] {
         QTest::mouseClick(View(), Qt::LeftButton, Qt::NoModifier, outside);
         Click(150, 20);
         Click(100, 90);
         QTest::mouseDClick(View(), Qt::LeftButton, Qt::NoModifier, At(100, 90));
       },
       [&] {
         // Three corners only: the closing double click repeats the last one.
         const cv::MaskPoint pts[] = {image(outside), image(At(150, 20)), image(At(100, 90))};
         return cv::SelectPolygon(w, h, pts);
       }()},
  };
  for (const Case& c : cases) {
    // Each case starts with nothing selected; otherwise the result of the case before would leak
    // into those that combine.
    canvas_->SelectNone();
    canvas_->SetTool(c.tool);
    c.gesture();
    // An empty expected selection would match a tool that selects nothing.
    EXPECT_FALSE(c.want.None()) << c.name;
    EXPECT_TRUE(canvas_->CurrentSelection() == c.want) << c.name << ": " << canvas_->CurrentSelection().Count()
                                                       << " pixels, want " << c.want.Count();
  }
  EXPECT_EQ(doc_.UndoStack().count(), 0) << "selecting changes no pixel of the mask";
}

// Fill and erase of the selection are one undo step each and paint what the core paints;
// grow, shrink and invert change the selection as the core does.
TEST_F(CanvasTest, SelectionFillsAndErasesAsOneStep) {
  canvas_->SetTool(MaskTool::Wand);
  Click(150, 80);
  cv::Selection want = cv::SelectSimilarColour(doc_.Picture(), 150, 80, 10, cv::FillScope::Contiguous);
  // Each change is made on the canvas and, through the core function, on the reference, so the two
  // must stay equal step by step.
  canvas_->GrowSelection(3);
  cv::GrowSelection(want, 3);
  canvas_->ShrinkSelection(1);
  cv::ShrinkSelection(want, 1);
  ASSERT_TRUE(canvas_->CurrentSelection() == want);
  canvas_->SetLayer(2);
  canvas_->FillSelection();
  cv::Bitmap32 expected(200, 100, cv::RegionPixelOf(0));
  cv::FillSelection(expected, want, 2);
  EXPECT_TRUE(doc_.Mask() == expected);
  EXPECT_EQ(doc_.UndoStack().undoText(), "Fill selection");
  // Fills everything outside the selection with layer 4, then inverts back and erases the original
  // area. The mask ends as layer 4 everywhere except that area, which is how the erased reference
  // is built.
  canvas_->InvertSelection();
  cv::InvertSelection(want);
  canvas_->SetLayer(4);
  canvas_->FillSelection();
  canvas_->InvertSelection();
  canvas_->EraseSelection();
  cv::Bitmap32 erased(200, 100, cv::RegionPixelOf(4));
  cv::InvertSelection(want);
  cv::FillSelection(erased, want, 0);
  EXPECT_TRUE(doc_.Mask() == erased);
  // Two fills and one erase; growing, shrinking and inverting add no undo step. Undoing two of
  // them returns to the mask after the first fill.
  ASSERT_EQ(doc_.UndoStack().count(), 3);
  doc_.UndoStack().undo();
  doc_.UndoStack().undo();
  EXPECT_TRUE(doc_.Mask() == expected);
}

// A locked layer keeps its pixels under every tool; a hidden one shows the picture; a layer's
// colour is the author's.
TEST_F(CanvasTest, LockedHiddenAndColouredLayers) {
  doc_.BeginMaskEdit();
  doc_.TouchMask(cv::FillMaskRect(doc_.EditableMask(), {0, 0, 100, 100}, 1));
  doc_.EndMaskEdit("left half");
  const cv::Bitmap32 before = doc_.Mask();
  doc_.SetLayerLocked(1, true);
  canvas_->SetTool(MaskTool::Brush);
  canvas_->SetLayer(3);
  canvas_->SetBrushRadius(6);
  // Starts inside the locked half and ends beyond it, so one stroke has to skip some pixels and
  // paint others.
  Drag({{20, 50}, {180, 50}});
  for (int x = 0; x < 200; ++x) {
    const int code = cv::RegionCodeOf(doc_.Mask().Pixel(x, 50));
    // Locked columns 0 to 99 keep layer 1. The brush reaches its radius past the last point, so
    // 100 to 186 become layer 3, and 187 onward stay without a layer.
    ASSERT_EQ(code, x < 100 ? 1 : x <= 180 + 6 ? 3 : 0) << x;
  }
  // Erasing everything removes layer 3 completely but must leave the count of the locked layer as
  // it was.
  canvas_->SelectAll();
  canvas_->EraseSelection();
  EXPECT_EQ(cv::CountLayerPixels(doc_.Mask())[1], cv::CountLayerPixels(before)[1]);
  EXPECT_EQ(cv::CountLayerPixels(doc_.Mask())[3], 0);
  canvas_->SelectNone();

  // At full opacity nothing of the picture shows through, so the pixel can be compared exactly
  // with the layer colour. The comparison masks off the alpha byte, which the colour does not
  // carry.
  canvas_->SetOverlayOpacity(100);
  canvas_->SetLayerColour(1, 0x00FF80);
  EXPECT_EQ(canvas_->viewport()->grab().toImage().pixel(At(10, 10)) & 0xFFFFFFu, 0x00FF80u);
  canvas_->SetLayerVisible(1, false);
  EXPECT_EQ(canvas_->viewport()->grab().toImage().pixel(At(10, 10)), doc_.Picture().Pixel(10, 10));
}

TEST_F(CanvasTest, PolygonClosesOnItsFirstCornerAndEscapeDropsIt) {
  canvas_->SetTool(MaskTool::Polygon);
  canvas_->SetLayer(3);
  Click(10, 10);
  Click(60, 10);
  Click(35, 60);
  EXPECT_EQ(canvas_->PolygonVertices().size(), 3u);
  // The key goes to the canvas, whereas the mouse events go to its viewport.
  QTest::keyClick(canvas_.get(), Qt::Key_Escape);
  EXPECT_TRUE(canvas_->PolygonVertices().empty());
  EXPECT_EQ(doc_.UndoStack().count(), 0);

  Click(10, 10);
  Click(60, 10);
  Click(35, 60);
  // Closes the polygon instead of adding a fourth corner, so the reference has three.
  Click(10, 10);  // on the first corner
  EXPECT_TRUE(canvas_->PolygonVertices().empty());
  cv::Bitmap32 expected(200, 100);
  const cv::MaskPoint v[] = {{10.5, 10.5}, {60.5, 10.5}, {35.5, 60.5}};
  cv::FillPolygon(expected, v, 3);
  EXPECT_TRUE(doc_.Mask() == expected);
  // Only the closed polygon counts; the one dropped with Escape left no step behind.
  EXPECT_EQ(doc_.UndoStack().count(), 1);
}

TEST_F(CanvasTest, WheelZoomKeepsThePointUnderThePointer) {
  // Once the picture is larger than the view on both axes (a smaller one stays centred).
  canvas_->SetZoom(4, QPointF(200, 150));
  // Deliberately off the centre of the view: a zoom about the centre would move this point and
  // fail the test.
  const QPointF anchor(300, 120);
  const QPointF before = canvas_->ViewToImage(anchor);
  for (int i = 0; i < 3; ++i) {
    // An angle delta of 120 is one notch of an ordinary wheel. Each notch multiplies the zoom by
    // 1.25: 4, 5, 6.25, 7.8125.
    QWheelEvent wheel(anchor, canvas_->viewport()->mapToGlobal(anchor), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(canvas_->viewport(), &wheel);
  }
  EXPECT_NEAR(canvas_->Zoom(), 4.0 * 1.25 * 1.25 * 1.25, 1e-9);
  EXPECT_FALSE(canvas_->FitMode());
  const QPointF after = canvas_->ViewToImage(anchor);
  // Half a picture pixel of slack, because scroll bars hold whole numbers and the point can't be
  // kept exactly.
  EXPECT_NEAR(after.x(), before.x(), 0.5);
  EXPECT_NEAR(after.y(), before.y(), 0.5);

  canvas_->ZoomActualSize();
  EXPECT_DOUBLE_EQ(canvas_->Zoom(), 1.0);
  // Turns fit mode on again, which the resize below depends on. The new size leaves 200 x 200 for
  // the picture, so the width decides: 200 / 200 = 1.
  canvas_->ZoomToFit();
  EXPECT_DOUBLE_EQ(canvas_->Zoom(), 2.0);
  canvas_->resize(200 + 2 * cv::studio::kFitMargin, 200 + 2 * cv::studio::kFitMargin);
  EXPECT_DOUBLE_EQ(canvas_->Zoom(), 1.0);  // fit follows the window
}

TEST_F(CanvasTest, MiddleButtonPans) {
  // At zoom 8 the picture is 1600 x 800, much larger than the view, so the scroll bars have room
  // to move and the pan is not cut short at an end.
  canvas_->SetZoom(8, QPointF(200, 150));
  QScrollBar* h = canvas_->horizontalScrollBar();
  QScrollBar* v = canvas_->verticalScrollBar();
  const int h0 = h->value(), v0 = v->value();
  QTest::mousePress(View(), Qt::MiddleButton, Qt::NoModifier, QPoint(200, 150));
  QMouseEvent move(QEvent::MouseMove, QPointF(150, 110), View()->mapToGlobal(QPointF(150, 110)), Qt::NoButton,
                   Qt::MiddleButton, Qt::NoModifier);
  QApplication::sendEvent(View(), &move);
  QTest::mouseRelease(View(), Qt::MiddleButton, Qt::NoModifier, QPoint(150, 110));
  // The picture follows the pointer: moving it left by 200 - 150 = 50 and up by 150 - 110 = 40
  // raises the scroll values by the same amounts.
  EXPECT_EQ(h->value(), h0 + 50);
  EXPECT_EQ(v->value(), v0 + 40);
  EXPECT_EQ(doc_.UndoStack().count(), 0);
}

// The overlay over the picture: a layer pixel shows the layer colour blended at the opacity,
// a pixel of no layer shows the picture.
TEST_F(CanvasTest, OverlayBlendsTheLayerColour) {
  doc_.BeginMaskEdit();
  doc_.TouchMask(cv::FillMaskRect(doc_.EditableMask(), {0, 0, 40, 40}, 1));
  doc_.EndMaskEdit("r");
  for (int opacity : {0, 50, 100}) {
    canvas_->SetOverlayOpacity(opacity);
    const QImage shot = canvas_->viewport()->grab().toImage();
    // Both points lie in column 10; the layer covers rows 0 to 39, so row 30 is inside it and row
    // 70 is not.
    const QPoint inLayer = At(10, 30), outside = At(10, 70);
    const cv::Bitmap32& pic = doc_.Picture();
    const QColor base = QColor::fromRgb(pic.Pixel(10, 30));
    const QColor shown = shot.pixelColor(inLayer);
    const QColor layer = QColor::fromRgb(canvas_->OverlayStyle().colours[1]);
    const double a = opacity / 100.0;
    // A linear mix per channel: at opacity 50, a base of 100 under a layer value of 200 would show
    // 150. The slack of 2 allows for rounding in the blend.
    EXPECT_NEAR(shown.red(), base.red() * (1 - a) + layer.red() * a, 2) << opacity;
    EXPECT_NEAR(shown.green(), base.green() * (1 - a) + layer.green() * a, 2) << opacity;
    EXPECT_NEAR(shown.blue(), base.blue() * (1 - a) + layer.blue() * a, 2) << opacity;
    EXPECT_EQ(shot.pixel(outside), pic.Pixel(10, 70)) << opacity;  // opaque, as the picture
  }
}

}  // namespace
