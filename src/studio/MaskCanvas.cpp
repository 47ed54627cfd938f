/*
 * Shows a picture with its layer mask and the current selection drawn over it, and turns mouse,
 * wheel and key input into mask edits, selections, panning and zooming. Mask edits go to the
 * document between BeginMaskEdit and EndMaskEdit, with each changed area passed to TouchMask; the
 * document's maskChanged signal leads back to OnMaskChanged, which refreshes just that part of the
 * overlay. The selection belongs to the canvas and must have the picture's size. Input handlers
 * share gesture_, polygon_ and cursor_, and every conversion between view positions and picture
 * pixels goes through zoom_ and Origin().
 */
#include "studio/MaskCanvas.h"

#include <algorithm>
#include <cmath>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QWheelEvent>

#include "controls/ControlSupport.h"
#include "studio/StudioDocument.h"
#include "studio/StudioIcons.h"

namespace cv::studio {
namespace {

// One wheel notch zooms by this factor.
constexpr double kWheelStep = 1.25;
// A click this close (viewport pixels) to the polygon's first vertex closes it.
constexpr double kCloseDistance = 8;

// Copies area of an overlay (0xAARRGGBB, not premultiplied) into image with the colour
// channels premultiplied by alpha: Qt draws premultiplied images without converting them
// first, which matters when the canvas redraws the whole overlay every frame.
void PremultiplyInto(QImage& image, const Bitmap32& overlay, const MaskRect& area) {
  // The area is clipped to the overlay, not to the image, so the image must be at least as large
  // as the overlay.
  const MaskRect r = area.Intersected(BoundsOf(overlay));
  for (int y = r.y; y < r.y + r.height; ++y) {
    const uint32_t* in = overlay.Row(y);
    auto* out = reinterpret_cast<uint32_t*>(image.scanLine(y));
    for (int x = r.x; x < r.x + r.width; ++x) {
      const uint32_t p = in[x], a = p >> 24;
      // Adding 127 before the division rounds to the nearest value: channel 102 at alpha 102 gives
      // (10404 + 127) / 255 = 41, where the exact result is 40.8.
      auto scale = [a](uint32_t c) { return (c * a + 127) / 255; };
      out[x] = (a << 24) | (scale((p >> 16) & 0xFF) << 16) | (scale((p >> 8) & 0xFF) << 8) | scale(p & 0xFF);
    }
  }
}

// The pixels from a to b inclusive, whichever corner each is.
QRect PixelSpan(QPoint a, QPoint b) {
  // A QRect built from two corners includes both, so its width is the difference plus one: x from
  // 5 back to 3 gives left 3 and width 3, and a click without a drag gives a single pixel.
  return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
               QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

QString GestureName(MaskTool tool) {
  switch (tool) {
    case MaskTool::Brush: return QObject::tr("Brush stroke");
    case MaskTool::Eraser: return QObject::tr("Eraser stroke");
    case MaskTool::Polygon: return QObject::tr("Polygon");
    case MaskTool::Rectangle: return QObject::tr("Rectangle");
    case MaskTool::Fill: return QObject::tr("Fill");
    case MaskTool::SelectRectangle: return QObject::tr("Select rectangle");
    case MaskTool::Lasso: return QObject::tr("Lasso");
    case MaskTool::Wand: return QObject::tr("Magic wand");
  }
  return {};
}

}  // namespace

SelectMode SelectModeFor(Qt::KeyboardModifiers modifiers) {
  const bool shift = modifiers & Qt::ShiftModifier, ctrl = modifiers & Qt::ControlModifier;
  // The pair of keys has to be tested first, since either single test below would also match it.
  if (shift && ctrl) return SelectMode::Intersect;
  if (shift) return SelectMode::Add;
  if (ctrl) return SelectMode::Subtract;
  return SelectMode::Replace;
}

MaskCanvas::MaskCanvas(StudioDocument& doc, QWidget* parent) : QAbstractScrollArea(parent), doc_(doc) {
  setObjectName("maskCanvas");
  style_.colours = kLayerColours;
  style_.opacityPercent = 40;
  // Without tracking, move events come only while a button is held, and the brush outline could
  // not follow a hovering mouse.
  viewport()->setMouseTracking(true);
  // Qt no longer clears the viewport before a paint, so paintEvent must fill the whole exposed
  // area itself.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  setFrameShape(QFrame::NoFrame);
  viewport()->setCursor(Qt::BlankCursor);  // the brush draws its own outline
  horizontalScrollBar()->setSingleStep(20);
  verticalScrollBar()->setSingleStep(20);
  connect(&doc_, &StudioDocument::projectReplaced, this, &MaskCanvas::OnProjectReplaced);
  connect(&doc_, &StudioDocument::maskChanged, this, &MaskCanvas::OnMaskChanged);
  // Takes in what the document already holds, for which no signal will come.
  OnProjectReplaced();
}

void MaskCanvas::SetTool(MaskTool tool) {
  if (tools_.Tool == tool) return;
  // Must run before the tool changes: an open stroke is named after tools_.Tool, and corners left
  // in polygon_ would otherwise pass to the next tool, as the lasso and the polygon share that
  // list.
  CancelGesture();
  tools_.Tool = tool;
  viewport()->setCursor(tool == MaskTool::Brush || tool == MaskTool::Eraser ? Qt::BlankCursor
                                                                             : Qt::CrossCursor);
  viewport()->update();
  emit toolSettingsChanged();
}

void MaskCanvas::SetLayer(int layer) {
  // Zero is a valid layer here: it is the value the eraser paints.
  layer = std::clamp(layer, 0, kMaskLayerCount);
  if (tools_.Layer == layer) return;
  tools_.Layer = layer;
  emit toolSettingsChanged();
}

void MaskCanvas::SetBrushRadius(int radius) {
  radius = std::clamp(radius, kMinBrushRadius, kMaxBrushRadiusUi);
  if (tools_.BrushRadius == radius) return;
  // BrushOutline reads the current radius, so the old ring has to be measured before the change.
  // Repainting both rings together removes the larger one when the brush shrinks.
  const QRectF before = cursor_ ? BrushOutline(*cursor_) : QRectF();
  tools_.BrushRadius = radius;
  if (cursor_) viewport()->update(before.united(BrushOutline(*cursor_)).toAlignedRect().adjusted(-2, -2, 2, 2));
  emit toolSettingsChanged();
}

void MaskCanvas::SetTolerance(int percent) {
  percent = std::clamp(percent, 0, 100);
  if (tools_.Tolerance == percent) return;
  tools_.Tolerance = percent;
  emit toolSettingsChanged();
}

void MaskCanvas::SetFillScope(FillScope scope) {
  if (tools_.Scope == scope) return;
  tools_.Scope = scope;
  emit toolSettingsChanged();
}

void MaskCanvas::SetOverlayOpacity(int percent) {
  percent = std::clamp(percent, 0, 100);
  if (style_.opacityPercent == percent) return;
  style_.opacityPercent = percent;
  // The opacity is part of the overlay's pixels, not applied at drawing time, so the whole overlay
  // has to be made again.
  RebuildOverlay();
  viewport()->update();
}

void MaskCanvas::SetLayerColour(int code, uint32_t rgb) {
  // Code 0 has no colour or visibility to set, and the check also keeps the index below within the
  // style's tables.
  if (code < 1 || code > kMaskLayerCount) return;
  style_.colours[static_cast<size_t>(code)] = rgb & 0x00FFFFFFu;
  RebuildOverlay();
  viewport()->update();
}

void MaskCanvas::SetLayerVisible(int code, bool visible) {
  if (code < 1 || code > kMaskLayerCount) return;
  style_.visible[static_cast<size_t>(code)] = visible;
  RebuildOverlay();
  viewport()->update();
}

bool MaskCanvas::SelectionTool() const {
  return tools_.Tool == MaskTool::SelectRectangle || tools_.Tool == MaskTool::Lasso || tools_.Tool == MaskTool::Wand;
}

// ---- Selection ----------------------------------------------------------------------------

void MaskCanvas::SetSelection(Selection selection) {
  // A selection of another size is dropped without a signal. It is drawn pixel for pixel over the
  // picture and combined with the mask, so the sizes must agree.
  if (selection.Width() != doc_.Picture().Width() || selection.Height() != doc_.Picture().Height()) return;
  selection_ = std::move(selection);
  RebuildSelectionImage();
  viewport()->update();
  emit selectionChanged();
}

void MaskCanvas::ApplySelection(Selection shape, SelectMode mode) {
  Selection next = selection_;
  CombineSelection(next, shape, mode);
  SetSelection(std::move(next));
}

void MaskCanvas::SelectAll() {
  SetSelection(SelectRect(doc_.Picture().Width(), doc_.Picture().Height(), BoundsOf(doc_.Picture())));
}

void MaskCanvas::SelectNone() { SetSelection(Selection(doc_.Picture().Width(), doc_.Picture().Height())); }

void MaskCanvas::InvertSelection() {
  Selection next = selection_;
  // The cv:: prefix is needed because the member of the same name hides the free function;
  // growing, shrinking and filling below need it for the same reason.
  cv::InvertSelection(next);
  SetSelection(std::move(next));
}

void MaskCanvas::GrowSelection(int pixels) {
  Selection next = selection_;
  cv::GrowSelection(next, pixels);
  SetSelection(std::move(next));
}

void MaskCanvas::ShrinkSelection(int pixels) {
  Selection next = selection_;
  cv::ShrinkSelection(next, pixels);
  SetSelection(std::move(next));
}

void MaskCanvas::PaintSelectionToLayer(int layer, const QString& text) {
  if (!doc_.HasProject() || selection_.None()) return;
  // A shortcut can arrive while the mouse button is still down. Ending that gesture first closes
  // its mask edit before a new one begins, so the two stay separate edits.
  FinishGesture();
  doc_.BeginMaskEdit();
  doc_.TouchMask(cv::FillSelection(doc_.EditableMask(), selection_, layer, doc_.LockedLayers()));
  doc_.EndMaskEdit(text);
}

void MaskCanvas::FillSelection() { PaintSelectionToLayer(tools_.Layer, tr("Fill selection")); }

void MaskCanvas::EraseSelection() { PaintSelectionToLayer(0, tr("Erase selection")); }

// The selection as an image over the picture: its edge in short black and white dashes, its
// inside lightly tinted, so it shows on dark and bright pictures alike.
void MaskCanvas::RebuildSelectionImage() {
  const int w = selection_.Width(), h = selection_.Height();
  // A null image tells PaintPixels that there is nothing to draw, which saves blending a fully
  // transparent picture on each repaint.
  if (selection_.None()) {
    selectionImage_ = QImage();
    return;
  }
  selectionImage_ = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
  // The image is premultiplied, so no channel may exceed the alpha: 0x30 in all four bytes is
  // white at 48/255, about 19 percent.
  constexpr uint32_t kTint = 0x30303030u, kBlack = 0xFF000000u, kWhite = 0xFFFFFFFFu;
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = selection_.Row(y);
    const uint8_t* up = y > 0 ? selection_.Row(y - 1) : nullptr;
    const uint8_t* down = y + 1 < h ? selection_.Row(y + 1) : nullptr;
    auto* out = reinterpret_cast<uint32_t*>(selectionImage_.scanLine(y));
    for (int x = 0; x < w; ++x) {
      if (!s[x]) {
        out[x] = 0;
        continue;
      }
      // A selected pixel is an edge when one of its four direct neighbours is unselected or lies
      // outside the picture, so a selection of the whole picture still shows a frame.
      const bool edge = (x == 0 || !s[x - 1]) || (x + 1 == w || !s[x + 1]) || !up || !up[x] || !down || !down[x];
      // Dashes are four pixels long and run diagonally: in row 0, x 0 to 3 are white, 4 to 7 black
      // and 8 to 11 white again. Using x + y makes them appear on vertical edges as well as
      // horizontal ones.
      out[x] = !edge ? kTint : ((x + y) / 4) % 2 ? kBlack : kWhite;
    }
  }
}

void MaskCanvas::SetLiveFrame(const Bitmap32* frame) {
  // Only the pointer is kept and the pixels are read at paint time, so the caller must keep the
  // frame alive until it sets another one or null.
  liveFrame_ = frame;
  viewport()->update();
}

// ---- Project and mask -------------------------------------------------------------------

void MaskCanvas::OnProjectReplaced() {
  gesture_ = Gesture::None;
  polygon_.clear();
  // Even an empty selection carries the picture's size, which later combinations rely on.
  selection_ = Selection(doc_.Picture().Width(), doc_.Picture().Height());
  RebuildSelectionImage();
  emit selectionChanged();
  pictureImage_ = controls::WrapBitmap(doc_.Picture());
  // The shrunk copy is of the old picture, even when the new one has the same size.
  scaledPicture_ = QImage();
  RebuildOverlay();
  fit_ = true;
  ZoomToFit();
  viewport()->update();
}

void MaskCanvas::RebuildOverlay() {
  // Two copies are kept: overlay_ with plain alpha, which UpdateLayerOverlay changes in place, and
  // overlayImage_ with premultiplied alpha, which is drawn. A new QImage holds undefined pixels,
  // so the full bounds must be converted here.
  overlay_ = LayerOverlay(doc_.Mask(), style_);
  overlayImage_ = overlay_.Empty() ? QImage()
                                   : QImage(overlay_.Width(), overlay_.Height(), QImage::Format_ARGB32_Premultiplied);
  if (!overlayImage_.isNull()) PremultiplyInto(overlayImage_, overlay_, BoundsOf(overlay_));
}

void MaskCanvas::OnMaskChanged(const MaskRect& area) {
  // A mask of another size makes both copies useless, so they are built anew. Otherwise the work
  // below is limited to the changed area, which keeps a dab on a large picture cheap.
  if (overlay_.Width() != doc_.Mask().Width() || overlay_.Height() != doc_.Mask().Height()) {
    RebuildOverlay();
    viewport()->update();
    return;
  }
  UpdateLayerOverlay(overlay_, doc_.Mask(), style_, area);
  PremultiplyInto(overlayImage_, overlay_, area);
  UpdateImageRect(area);
}

// ---- Geometry -------------------------------------------------------------------------------

QSize MaskCanvas::ContentSize() const {
  // Rounding up leaves room for a partly covered last column: 101 pixels at zoom 0.5 need 50.5, so
  // 51.
  return QSize(static_cast<int>(std::ceil(doc_.Picture().Width() * zoom_)),
               static_cast<int>(std::ceil(doc_.Picture().Height() * zoom_)));
}

// A picture smaller than the viewport is centred; a larger one scrolls.
QPointF MaskCanvas::Origin() const {
  const QSize content = ContentSize();
  const QSize view = viewport()->size();
  // Each axis decides for itself. A content width of 500 in a view of 801 starts at 150.5, floored
  // to 150; a width of 1200 scrolled by 300 starts at -300. Whole numbers keep the prescaled
  // picture on exact view pixels.
  const double x = content.width() <= view.width() ? (view.width() - content.width()) / 2.0
                                                   : -horizontalScrollBar()->value();
  const double y = content.height() <= view.height() ? (view.height() - content.height()) / 2.0
                                                     : -verticalScrollBar()->value();
  return {std::floor(x), std::floor(y)};
}

QPointF MaskCanvas::ViewToImage(QPointF view) const { return (view - Origin()) / zoom_; }

QPointF MaskCanvas::ImageToView(QPointF image) const { return image * zoom_ + Origin(); }

QPoint MaskCanvas::PixelAt(QPointF view) const {
  const QPointF p = ViewToImage(view);
  // A plain cast would round towards zero and report -0.4 as column 0; floor gives -1, so a point
  // just left of the picture stays outside it.
  return {static_cast<int>(std::floor(p.x())), static_cast<int>(std::floor(p.y()))};
}

QRectF MaskCanvas::ViewRectOf(const QRectF& imageRect) const {
  return QRectF(ImageToView(imageRect.topLeft()), ImageToView(imageRect.bottomRight()));
}

void MaskCanvas::UpdateImageRect(const MaskRect& area) {
  if (area.Empty()) return;
  // At a fractional zoom a picture pixel can end inside a view pixel, so the rectangle is widened
  // to whole ones, with one more on each side as a margin.
  viewport()->update(ViewRectOf(QRectF(area.x, area.y, area.width, area.height))
                         .toAlignedRect()
                         .adjusted(-1, -1, 1, 1));
}

void MaskCanvas::UpdateScrollBars() {
  const QSize content = ContentSize();
  const QSize view = viewport()->size();
  horizontalScrollBar()->setRange(0, std::max(0, content.width() - view.width()));
  horizontalScrollBar()->setPageStep(view.width());
  verticalScrollBar()->setRange(0, std::max(0, content.height() - view.height()));
  verticalScrollBar()->setPageStep(view.height());
}

void MaskCanvas::SetZoom(double zoom, QPointF anchor) {
  zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
  // The point under the anchor must be read with the old zoom and scroll position. The scroll
  // ranges are then updated before the values are set, as the old ranges would cut them off. From
  // zoom 1, unscrolled, to zoom 2 with the anchor at x 100: the target is 100 * 2 - 100 = 100, and
  // the point lands at 200 - 100 = 100 again. An axis on which the picture fits stays centred
  // instead.
  const QPointF fixed = ViewToImage(anchor);
  zoom_ = zoom;
  UpdateScrollBars();
  // Scroll so that the picture point under the anchor stays there.
  const QPointF target = fixed * zoom_ - anchor;
  horizontalScrollBar()->setValue(static_cast<int>(std::lround(target.x())));
  verticalScrollBar()->setValue(static_cast<int>(std::lround(target.y())));
  RescaleCache();
  viewport()->update();
  emit zoomChanged(zoom_);
}

void MaskCanvas::ZoomToFit() {
  fit_ = true;
  const Bitmap32& pic = doc_.Picture();
  const QSize view = viewport()->size();
  double zoom = 1;
  // A margin all round, so the rectangle and the lasso can start outside the picture.
  const int vw = view.width() - 2 * kFitMargin, vh = view.height() - 2 * kFitMargin;
  // The smaller ratio lets both sides fit: 800 by 600 usable pixels and a picture of 1600 by 900
  // give 0.5 and 0.67, so 0.5. With no picture or no room the zoom stays 1, which also avoids
  // dividing by zero.
  if (!pic.Empty() && vw > 0 && vh > 0)
    zoom = std::min(static_cast<double>(vw) / pic.Width(), static_cast<double>(vh) / pic.Height());
  zoom_ = std::clamp(zoom, kMinZoom, kMaxZoom);
  UpdateScrollBars();
  RescaleCache();
  viewport()->update();
  emit zoomChanged(zoom_);
}

void MaskCanvas::ZoomActualSize() {
  // Clearing fit_ lets the chosen zoom survive the next resize, which would otherwise fit the
  // picture again.
  fit_ = false;
  SetZoom(1, cursor_ ? *cursor_ : QPointF(viewport()->width() / 2.0, viewport()->height() / 2.0));
}

void MaskCanvas::ZoomIn() {
  fit_ = false;
  SetZoom(zoom_ * kWheelStep, QPointF(viewport()->width() / 2.0, viewport()->height() / 2.0));
}

void MaskCanvas::ZoomOut() {
  fit_ = false;
  SetZoom(zoom_ / kWheelStep, QPointF(viewport()->width() / 2.0, viewport()->height() / 2.0));
}

// Shrunk pictures are drawn from a smoothly scaled copy made once per zoom: drawing the
// full picture with smoothing on every repaint would cost more than a frame at 1080p.
void MaskCanvas::RescaleCache() {
  if (zoom_ >= 1 || pictureImage_.isNull()) {
    scaledPicture_ = QImage();
    return;
  }
  const QSize size = ContentSize();
  // The size stands for the zoom: two zooms that round to the same size share one copy.
  if (scaledPicture_.size() == size) return;
  scaledPicture_ = pictureImage_.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void MaskCanvas::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  if (fit_) {
    ZoomToFit();
  } else {
    UpdateScrollBars();
  }
}

// Origin() depends on the scroll bars, and the brush outline snaps to the picture pixel under the
// mouse, so everything moves and the whole viewport is repainted.
void MaskCanvas::scrollContentsBy(int, int) { viewport()->update(); }

// ---- Painting ---------------------------------------------------------------------------------

void MaskCanvas::paintEvent(QPaintEvent* event) {
  QPainter p(viewport());
  const QRect exposed = event->rect();
  p.fillRect(exposed, palette().color(QPalette::Mid));
  if (!doc_.HasProject()) return;
  PaintPixels(p, exposed);
  PaintToolOverlay(p);
}

void MaskCanvas::PaintPixels(QPainter& p, const QRect& exposed) {
  const QPointF origin = Origin();
  const QSize content = ContentSize();
  const QRectF contentRect(origin, QSizeF(content));
  const QRectF area = contentRect.intersected(QRectF(exposed));
  if (area.isEmpty()) return;
  // The picture pixels the exposed area shows, widened to whole pixels.
  const QRectF imageArea(ViewToImage(area.topLeft()), ViewToImage(area.bottomRight()));
  // QRect corners are inclusive, hence the - 1 on the far side: an exposed span from 2.3 to 5.1
  // covers pixels 2 to 5.
  const QRect source = QRect(QPoint(static_cast<int>(std::floor(imageArea.left())),
                                    static_cast<int>(std::floor(imageArea.top()))),
                             QPoint(static_cast<int>(std::ceil(imageArea.right())) - 1,
                                    static_cast<int>(std::ceil(imageArea.bottom())) - 1))
                           .intersected(pictureImage_.rect());
  if (source.isEmpty()) return;
  // The target is derived from the widened source so that each pixel keeps its true place and
  // scale; the clip below cuts off what sticks out.
  const QRectF target = ViewRectOf(QRectF(source));

  p.save();
  p.setClipRect(area);
  if (liveFrame_ && !liveFrame_->Empty() && liveFrame_->Width() == doc_.Picture().Width() &&
      liveFrame_->Height() == doc_.Picture().Height()) {
    if (zoom_ < 1) p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, controls::WrapBitmap(*liveFrame_), QRectF(source));
    // Smoothing is switched off again so that the overlay and selection below keep hard pixel
    // edges.
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    emit liveFramePainted();
  } else if (!scaledPicture_.isNull()) {
    // The copy already has view size, so the exposed part is taken one to one, shifted by the
    // origin.
    p.drawImage(area.topLeft(), scaledPicture_, area.translated(-origin));
  } else {
    p.drawImage(target, pictureImage_, QRectF(source));
  }
  if (style_.opacityPercent > 0 && !overlayImage_.isNull()) p.drawImage(target, overlayImage_, QRectF(source));
  if (!selectionImage_.isNull()) p.drawImage(target, selectionImage_, QRectF(source));
  p.restore();
}

QRectF MaskCanvas::BrushOutline(QPointF viewPos) const {
  const QPoint pixel = PixelAt(viewPos);
  // The ring is centred on the pixel, not on the mouse, because dabs are painted at whole pixels.
  // Radius 3 at zoom 2 gives r = 7, a ring 14 wide, which is 7 picture pixels.
  const QPointF centre = ImageToView(QPointF(pixel.x() + 0.5, pixel.y() + 0.5));
  const double r = (tools_.BrushRadius + 0.5) * zoom_;
  return QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
}

void MaskCanvas::PaintToolOverlay(QPainter& p) {
  p.setRenderHint(QPainter::Antialiasing);
  QPen light(QColor(255, 255, 255, 220), 1);
  QPen dark(QColor(0, 0, 0, 220), 1, Qt::DashLine);
  // Draws the same shape twice, dark dashes over a solid light line, so that one of the two stands
  // out on any background.
  auto twoTone = [&](auto draw) {
    p.setPen(light);
    draw();
    p.setPen(dark);
    draw();
  };
  p.setBrush(Qt::NoBrush);
  const bool brushTool = tools_.Tool == MaskTool::Brush || tools_.Tool == MaskTool::Eraser;
  if (brushTool && cursor_ && gesture_ != Gesture::Pan) {
    const QRectF outline = BrushOutline(*cursor_);
    twoTone([&] { p.drawEllipse(outline); });
  }
  if (gesture_ == Gesture::Rectangle) {
    const QRect r = PixelSpan(rectAnchor_, rectEnd_);
    twoTone([&] { p.drawRect(ViewRectOf(QRectF(r.x(), r.y(), r.width() + 1, r.height() + 1))); });
  }
  if (!polygon_.empty()) {
    QPolygonF shape;
    for (const MaskPoint& v : polygon_) shape << ImageToView(QPointF(v.x, v.y));
    // The open end follows the mouse to preview the next side.
    if (cursor_) shape << *cursor_;
    twoTone([&] { p.drawPolyline(shape); });
    const QPointF first = shape.front();
    p.setPen(light);
    p.setBrush(QColor(0, 0, 0, 160));
    p.drawRect(QRectF(first.x() - 3.5, first.y() - 3.5, 7, 7));
  }
}

// ---- Input --------------------------------------------------------------------------------------

bool MaskCanvas::viewportEvent(QEvent* event) {
  // The scroll area does not pass the viewport's leave event on: the brush outline goes here.
  if (event->type() == QEvent::Leave && cursor_) {
    const QPointF old = *cursor_;
    cursor_.reset();
    UpdateCursorArea(old, old);
    emit cursorMoved(-1, -1, false);
  }
  return QAbstractScrollArea::viewportEvent(event);
}

void MaskCanvas::UpdateCursorArea(QPointF oldPos, QPointF newPos) {
  const bool brushTool = tools_.Tool == MaskTool::Brush || tools_.Tool == MaskTool::Eraser;
  if (brushTool) {
    viewport()->update(BrushOutline(oldPos).toAlignedRect().adjusted(-2, -2, 2, 2));
    viewport()->update(BrushOutline(newPos).toAlignedRect().adjusted(-2, -2, 2, 2));
  }
  // The side leading to the mouse can cross the whole view, so a small area round the cursor is
  // not enough.
  if (!polygon_.empty()) viewport()->update();
}

void MaskCanvas::mousePressEvent(QMouseEvent* event) {
  const QPointF pos = event->position();
  if (event->button() == Qt::MiddleButton || (event->button() == Qt::LeftButton && spaceHeld_)) {
    gesture_ = Gesture::Pan;
    panStart_ = pos.toPoint();
    // Panning is measured from the press rather than from the previous move, so limits met on the
    // way do not add up to a drift.
    panScrollStart_ = QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
    viewport()->setCursor(Qt::ClosedHandCursor);
    return;
  }
  if (event->button() != Qt::LeftButton || !doc_.HasProject()) return;
  const QPoint pixel = PixelAt(pos);
  switch (tools_.Tool) {
    case MaskTool::Brush:
    case MaskTool::Eraser: {
      gesture_ = Gesture::Stroke;
      // The edit stays open across the moves, so that a whole drag becomes one edit, which
      // FinishGesture closes under the tool's name.
      doc_.BeginMaskEdit();
      const int layer = tools_.Tool == MaskTool::Eraser ? 0 : tools_.Layer;
      doc_.TouchMask(PaintDab(doc_.EditableMask(), pixel.x(), pixel.y(), tools_.BrushRadius, layer));
      lastPixel_ = pixel;
      break;
    }
    case MaskTool::Rectangle:
    case MaskTool::SelectRectangle:
      gesture_ = Gesture::Rectangle;
      // The mode is fixed at the press; letting go of Shift or Ctrl during the drag changes
      // nothing.
      selectMode_ = SelectModeFor(event->modifiers());
      rectAnchor_ = rectEnd_ = pixel;
      viewport()->update();
      break;
    case MaskTool::Wand:
      ApplySelection(SelectSimilarColour(doc_.Picture(), pixel.x(), pixel.y(), tools_.Tolerance, tools_.Scope),
                     SelectModeFor(event->modifiers()));
      break;
    case MaskTool::Lasso: {
      // A drag draws a freehand outline; clicks set corners as the polygon tool does.
      if (polygon_.size() >= 3) {
        const QPointF first = ImageToView(QPointF(polygon_.front().x, polygon_.front().y));
        // The distance is measured in view pixels, so the first corner is equally easy to hit at
        // every zoom.
        if (QLineF(first, pos).length() <= kCloseDistance) {
          ClosePolygon();
          break;
        }
      }
      // Only the first corner sets the mode, so keys held at later corners have no effect.
      if (polygon_.empty()) selectMode_ = SelectModeFor(event->modifiers());
      gesture_ = Gesture::Lasso;
      lassoPress_ = pos;
      lassoDragged_ = false;
      const QPointF at = ViewToImage(pos);
      polygon_.push_back({at.x(), at.y()});
      viewport()->update();
      break;
    }
    case MaskTool::Polygon: {
      const QPointF at = ViewToImage(pos);
      if (polygon_.size() >= 3) {
        const QPointF first = ImageToView(QPointF(polygon_.front().x, polygon_.front().y));
        if (QLineF(first, pos).length() <= kCloseDistance) {
          ClosePolygon();
          break;
        }
      }
      // Corners are stored in picture coordinates with their fractions, so the outline stays in
      // place when the author zooms or scrolls between clicks.
      polygon_.push_back({at.x(), at.y()});
      viewport()->update();
      break;
    }
    case MaskTool::Fill:
      doc_.BeginMaskEdit();
      doc_.TouchMask(FillSimilar(doc_.EditableMask(), doc_.Picture(), pixel.x(), pixel.y(),
                                 tools_.Tolerance, tools_.Scope, tools_.Layer));
      doc_.EndMaskEdit(GestureName(MaskTool::Fill));
      break;
  }
}

void MaskCanvas::StrokeTo(QPoint pixel) {
  if (pixel == lastPixel_) return;
  const int layer = tools_.Tool == MaskTool::Eraser ? 0 : tools_.Layer;
  // Painting from the last pixel to this one leaves no gaps when a fast mouse skips pixels between
  // two events.
  doc_.TouchMask(PaintStroke(doc_.EditableMask(), lastPixel_.x(), lastPixel_.y(), pixel.x(), pixel.y(),
                             tools_.BrushRadius, layer));
  lastPixel_ = pixel;
}

void MaskCanvas::mouseMoveEvent(QMouseEvent* event) {
  const QPointF pos = event->position();
  const std::optional<QPointF> old = cursor_;
  cursor_ = pos;
  // On the first move after entering there is no old position, so the new one serves as both.
  UpdateCursorArea(old ? *old : pos, pos);
  const QPoint pixel = PixelAt(pos);
  const Bitmap32& pic = doc_.Picture();
  emit cursorMoved(pixel.x(), pixel.y(),
                   pixel.x() >= 0 && pixel.y() >= 0 && pixel.x() < pic.Width() && pixel.y() < pic.Height());
  switch (gesture_) {
    case Gesture::Pan: {
      const QPoint delta = pos.toPoint() - panStart_;
      // Subtracting makes the picture follow the hand: from scroll value 300, a drag of 40 to the
      // right gives 260.
      horizontalScrollBar()->setValue(panScrollStart_.x() - delta.x());
      verticalScrollBar()->setValue(panScrollStart_.y() - delta.y());
      break;
    }
    case Gesture::Stroke:
      StrokeTo(pixel);
      break;
    case Gesture::Lasso: {
      const QPointF last = ImageToView(QPointF(polygon_.back().x, polygon_.back().y));
      // Moves of less than two view pixels are skipped, which keeps the outline from filling up
      // with needless points.
      if (QLineF(last, pos).length() >= 2) {
        const QPointF at = ViewToImage(pos);
        polygon_.push_back({at.x(), at.y()});
        // A slight tremble during a click does not count as a drag; once the mouse has been
        // further away, the flag stays set even if it comes back.
        if (QLineF(lassoPress_, pos).length() > kCloseDistance) lassoDragged_ = true;
        viewport()->update();
      }
      break;
    }
    case Gesture::Rectangle: {
      const QRect before = PixelSpan(rectAnchor_, rectEnd_);
      rectEnd_ = pixel;
      const QRect after = PixelSpan(rectAnchor_, rectEnd_);
      viewport()->update(ViewRectOf(QRectF(before.united(after)).adjusted(0, 0, 1, 1))
                             .toAlignedRect()
                             .adjusted(-2, -2, 2, 2));
      break;
    }
    case Gesture::None:
      break;
  }
}

void MaskCanvas::mouseReleaseEvent(QMouseEvent* event) {
  if (gesture_ == Gesture::Pan && (event->button() == Qt::MiddleButton || event->button() == Qt::LeftButton)) {
    gesture_ = Gesture::None;
    const bool brushTool = tools_.Tool == MaskTool::Brush || tools_.Tool == MaskTool::Eraser;
    viewport()->setCursor(spaceHeld_ ? Qt::OpenHandCursor : brushTool ? Qt::BlankCursor : Qt::CrossCursor);
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  if (gesture_ == Gesture::Lasso) {
    gesture_ = Gesture::None;
    // A freehand outline closes when the button is let go; a click leaves a corner.
    if (lassoDragged_) ClosePolygon();
    return;
  }
  if (gesture_ == Gesture::Stroke) {
    StrokeTo(PixelAt(event->position()));
  } else if (gesture_ == Gesture::Rectangle) {
    rectEnd_ = PixelAt(event->position());
  }
  FinishGesture();
}

void MaskCanvas::mouseDoubleClickEvent(QMouseEvent* event) {
  // The press that began the double click has already set its corner, so the second click adds
  // none and just closes the shape.
  if ((tools_.Tool == MaskTool::Polygon || tools_.Tool == MaskTool::Lasso) && event->button() == Qt::LeftButton) {
    ClosePolygon();
    return;
  }
  // Other tools treat the second click as a click.
  mousePressEvent(event);
}

void MaskCanvas::FinishGesture() {
  const Gesture g = gesture_;
  // Cleared before the work below, so that code reached through the document's or the selection's
  // signals finds no gesture running. With no gesture to finish, the call does nothing.
  gesture_ = Gesture::None;
  if (g == Gesture::Stroke) {
    doc_.EndMaskEdit(GestureName(tools_.Tool));
  } else if (g == Gesture::Rectangle && tools_.Tool == MaskTool::SelectRectangle) {
    const QRect r = PixelSpan(rectAnchor_, rectEnd_);
    ApplySelection(SelectRect(doc_.Picture().Width(), doc_.Picture().Height(), {r.x(), r.y(), r.width(), r.height()}),
                   selectMode_);
  } else if (g == Gesture::Rectangle) {
    const QRect r = PixelSpan(rectAnchor_, rectEnd_);
    doc_.BeginMaskEdit();
    doc_.TouchMask(FillMaskRect(doc_.EditableMask(), {r.x(), r.y(), r.width(), r.height()}, tools_.Layer));
    doc_.EndMaskEdit(GestureName(MaskTool::Rectangle));
    viewport()->update();
  }
}

void MaskCanvas::ClosePolygon() {
  if (tools_.Tool == MaskTool::Lasso) {
    gesture_ = Gesture::None;
    // Fewer than three corners enclose no area; they are dropped without touching the selection,
    // or the mask in the polygon case below.
    if (polygon_.size() >= 3)
      ApplySelection(SelectPolygon(doc_.Picture().Width(), doc_.Picture().Height(), polygon_), selectMode_);
    polygon_.clear();
    viewport()->update();
    return;
  }
  if (polygon_.size() >= 3) {
    doc_.BeginMaskEdit();
    doc_.TouchMask(FillPolygon(doc_.EditableMask(), polygon_, tools_.Layer));
    doc_.EndMaskEdit(GestureName(MaskTool::Polygon));
  }
  polygon_.clear();
  viewport()->update();
}

void MaskCanvas::CancelGesture() {
  // A cancelled stroke is closed, not undone: what was painted so far stays. Rectangles and
  // polygons have not reached the mask yet and simply vanish.
  if (gesture_ == Gesture::Stroke) doc_.EndMaskEdit(GestureName(tools_.Tool));
  gesture_ = Gesture::None;
  polygon_.clear();
  viewport()->update();
}

void MaskCanvas::wheelEvent(QWheelEvent* event) {
  // Qt reports 120 units for a usual wheel notch. Finer devices send fractions, and the power
  // makes them add up: two events of 60 zoom by about 1.118 each, together 1.25.
  const double notches = event->angleDelta().y() / 120.0;
  if (notches == 0) {
    QAbstractScrollArea::wheelEvent(event);
    return;
  }
  fit_ = false;
  SetZoom(zoom_ * std::pow(kWheelStep, notches), event->position());
  event->accept();
}

void MaskCanvas::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Space:
      // Ignored during a gesture, so that a stroke or drag under way keeps its cursor and meaning;
      // auto-repeat would only set the same state again.
      if (!event->isAutoRepeat() && gesture_ == Gesture::None) {
        spaceHeld_ = true;
        viewport()->setCursor(Qt::OpenHandCursor);
      }
      return;
    case Qt::Key_Escape:
      CancelGesture();
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (!polygon_.empty()) {
        ClosePolygon();
        return;
      }
      break;
    case Qt::Key_Backspace:
      if (!polygon_.empty()) {
        polygon_.pop_back();
        viewport()->update();
        return;
      }
      break;
    case Qt::Key_BracketLeft:
      // The step is a fifth of the radius but at least 1, so small brushes still change: 20 goes
      // to 16, 3 to 2. The way back is not exact, as 16 grows to 19.
      SetBrushRadius(tools_.BrushRadius - std::max(1, tools_.BrushRadius / 5));
      return;
    case Qt::Key_BracketRight:
      SetBrushRadius(tools_.BrushRadius + std::max(1, tools_.BrushRadius / 5));
      return;
    default:
      break;
  }
  QAbstractScrollArea::keyPressEvent(event);
}

void MaskCanvas::keyReleaseEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
    spaceHeld_ = false;
    const bool brushTool = tools_.Tool == MaskTool::Brush || tools_.Tool == MaskTool::Eraser;
    // A pan under way goes on after the space bar is let go; the button's release then picks the
    // cursor from spaceHeld_.
    if (gesture_ != Gesture::Pan) viewport()->setCursor(brushTool ? Qt::BlankCursor : Qt::CrossCursor);
    return;
  }
  QAbstractScrollArea::keyReleaseEvent(event);
}

}  // namespace cv::studio
