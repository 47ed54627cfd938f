// The editor's canvas: the picture with the region mask as a coloured overlay, zoom and pan,
// the mask tools (brush, eraser, polygon, rectangle, fill by colour similarity) and the
// selection tools (rectangle, lasso, magic wand; Shift adds, Ctrl subtracts, both intersect)
// whose selection is then filled with a layer or erased. The tools work through the mask
// editing core on the document's mask; each gesture is one undo step. The selection is the
// canvas's own state, not part of the project.
#pragma once

#include <optional>
#include <vector>

#include <QAbstractScrollArea>
#include <QImage>
#include <QPoint>
#include <QPointF>

#include "image/Bitmap32.h"
#include "picture/MaskEditing.h"
#include "picture/MaskSelection.h"

namespace cv::studio {

class StudioDocument;

enum class MaskTool { Brush, Eraser, Polygon, Rectangle, Fill, SelectRectangle, Lasso, Wand };

// The selection mode of a gesture from the keys held when it starts: Shift adds, Ctrl
// subtracts, both intersect, none replaces.
SelectMode SelectModeFor(Qt::KeyboardModifiers modifiers);

struct ToolSettings {
  MaskTool Tool = MaskTool::Brush;
  int Layer = 1;             // 0 (no layer) .. 4
  int BrushRadius = 12;      // pixels of the picture
  int Tolerance = 10;        // percent, for the fill and the magic wand
  FillScope Scope = FillScope::Contiguous;
};

// Brush radii the tool offers.
inline constexpr int kMinBrushRadius = 0, kMaxBrushRadiusUi = 500;
// Zoom limits (a factor of the picture's size).
inline constexpr double kMinZoom = 1.0 / 32, kMaxZoom = 32;
// Viewport pixels left around a fitted picture, so a shape can start outside it.
inline constexpr int kFitMargin = 16;

class MaskCanvas : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit MaskCanvas(StudioDocument& doc, QWidget* parent = nullptr);

  const ToolSettings& Tools() const { return tools_; }
  void SetTool(MaskTool tool);
  void SetLayer(int layer);
  void SetBrushRadius(int radius);
  void SetTolerance(int percent);
  void SetFillScope(FillScope scope);

  int OverlayOpacity() const { return style_.opacityPercent; }
  void SetOverlayOpacity(int percent);
  const LayerOverlayStyle& OverlayStyle() const { return style_; }
  // The colour (0x00RRGGBB) a layer code 1..4 is shown in, and whether it is shown.
  void SetLayerColour(int code, uint32_t rgb);
  void SetLayerVisible(int code, bool visible);

  // The selection (the picture's size; nothing selected after opening a picture).
  const Selection& CurrentSelection() const { return selection_; }
  void SelectAll();
  void SelectNone();
  void InvertSelection();
  void GrowSelection(int pixels);
  void ShrinkSelection(int pixels);
  void SetSelection(Selection selection);
  // Paints the selected pixels with the current layer / erases them, as one undo step.
  void FillSelection();
  void EraseSelection();

  // Shows frame (the live water, owned by the caller and valid until the next call) under
  // the overlay instead of the still picture, and repaints; nullptr shows the picture again.
  void SetLiveFrame(const Bitmap32* frame);

  double Zoom() const { return zoom_; }
  bool FitMode() const { return fit_; }
  void ZoomToFit();
  void ZoomActualSize();
  void ZoomIn();
  void ZoomOut();
  // Sets the zoom keeping the picture point under anchor (viewport coordinates) in place.
  void SetZoom(double zoom, QPointF anchor);

  // Viewport coordinates <-> picture coordinates (pixel (i, j) covers [i, i+1) x [j, j+1)).
  QPointF ViewToImage(QPointF view) const;
  QPointF ImageToView(QPointF image) const;
  // The picture pixel under a viewport point (may lie outside the picture).
  QPoint PixelAt(QPointF view) const;

  // The polygon being drawn, in picture coordinates.
  const std::vector<MaskPoint>& PolygonVertices() const { return polygon_; }
  // Ends a gesture in progress as if the mouse had been released (before an undo, say).
  void FinishGesture();
  // Drops a polygon or rectangle in progress.
  void CancelGesture();

 signals:
  void zoomChanged(double zoom);
  // The pointer is over picture pixel (x, y); inside is false once it leaves the picture.
  void cursorMoved(int x, int y, bool inside);
  void toolSettingsChanged();
  void selectionChanged();
  // A paint showed the live frame.
  void liveFramePainted();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  void OnProjectReplaced();
  void OnMaskChanged(const MaskRect& area);
  void RebuildOverlay();
  void UpdateScrollBars();
  QPointF Origin() const;
  QSize ContentSize() const;
  QRectF ViewRectOf(const QRectF& imageRect) const;
  void UpdateImageRect(const MaskRect& area);
  void UpdateCursorArea(QPointF oldPos, QPointF newPos);
  QRectF BrushOutline(QPointF viewPos) const;
  void PaintPixels(QPainter& p, const QRect& exposed);
  void PaintToolOverlay(QPainter& p);
  void StrokeTo(QPoint pixel);
  void ClosePolygon();
  void ApplySelection(Selection shape, SelectMode mode);
  void RebuildSelectionImage();
  void PaintSelectionToLayer(int layer, const QString& text);
  bool SelectionTool() const;
  void RescaleCache();

  StudioDocument& doc_;
  ToolSettings tools_;
  LayerOverlayStyle style_;
  Bitmap32 overlay_;          // ARGB overlay of the mask
  QImage overlayImage_;       // overlay_ premultiplied, as Qt draws it fastest
  QImage pictureImage_;       // wraps the document's picture
  QImage scaledPicture_;      // the picture smoothly shrunk to the zoom, when below 100 %
  const Bitmap32* liveFrame_ = nullptr;

  double zoom_ = 1;
  bool fit_ = true;

  enum class Gesture { None, Stroke, Rectangle, Lasso, Pan };
  Gesture gesture_ = Gesture::None;
  QPoint lastPixel_;
  QPoint rectAnchor_, rectEnd_;
  QPoint panStart_;
  QPoint panScrollStart_;
  bool spaceHeld_ = false;
  std::vector<MaskPoint> polygon_;   // the polygon's corners, or the lasso's points
  bool lassoDragged_ = false;        // the lasso gesture under way is freehand
  QPointF lassoPress_;
  SelectMode selectMode_ = SelectMode::Replace;  // of the selection gesture under way
  Selection selection_;
  QImage selectionImage_;            // the selection's edge and tint, at picture size
  std::optional<QPointF> cursor_;  // last pointer position over the viewport
};

}  // namespace cv::studio
