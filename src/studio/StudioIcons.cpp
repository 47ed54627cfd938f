/*
 * Paints the icons of the mask tools and the swatches of the layers with QPainter, without loading
 * image files. ToolIcon and LayerSwatch each wrap their strokes in a lambda and hand it to Draw
 * once per pixel size, then gather the pixmaps in one QIcon. All strokes use a grid of 24 x 24
 * units that Draw scales to the wanted size. Nothing is kept between calls, and since QPixmap
 * needs a running GUI application, neither function can be called before it exists.
 */
#include "studio/StudioIcons.h"

#include <functional>

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "controls/ControlSupport.h"

namespace cv::studio {
namespace {

QPixmap Draw(int size, const std::function<void(QPainter&)>& paint) {
  QPixmap pm(size, size);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  // At size 48 the factor is 2 and a pen 1.8 units wide covers 3.6 pixels; at 16 it is 2/3 and
  // covers 1.2.
  p.scale(size / 24.0, size / 24.0);
  paint(p);
  return pm;
}

}  // namespace

QIcon ToolIcon(MaskTool tool, const QColor& ink) {
  auto paint = [tool, ink](QPainter& p) {
    QPen pen(ink, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (tool) {
      case MaskTool::Brush: {
        // A round brush: handle and a filled tip.
        p.drawLine(QPointF(20, 4), QPointF(11, 13));
        p.setBrush(ink);
        QPainterPath tip;
        tip.moveTo(11, 11);
        tip.cubicTo(6, 11, 4, 15, 4, 20);
        tip.cubicTo(9, 20, 13, 18, 13, 13);
        tip.closeSubpath();
        p.drawPath(tip);
        break;
      }
      case MaskTool::Eraser: {
        p.save();
        // The origin moves to the middle of the grid so that the rotation turns the eraser about
        // its own centre. The restore has to come before the last line, or that line would be
        // tilted too.
        p.translate(12, 12);
        p.rotate(-45);
        p.drawRoundedRect(QRectF(-9, -5, 18, 10), 2, 2);
        p.setBrush(ink);
        p.drawRoundedRect(QRectF(-9, -5, 7, 10), 2, 2);
        p.restore();
        p.drawLine(QPointF(4, 21), QPointF(20, 21));
        break;
      }
      case MaskTool::Polygon: {
        const QPointF pts[] = {{4, 8}, {13, 3}, {20, 10}, {16, 20}, {6, 18}};
        p.drawPolygon(pts, 5);
        p.setBrush(ink);
        for (const QPointF& v : pts) p.drawEllipse(v, 1.6, 1.6);
        break;
      }
      case MaskTool::Rectangle:
        p.drawRect(QRectF(4, 6, 16, 12));
        break;
      case MaskTool::Fill: {
        // A tipped bucket with a drop.
        p.save();
        p.translate(11, 12);
        p.rotate(-30);
        p.drawRoundedRect(QRectF(-6, -6, 12, 13), 1.5, 1.5);
        p.drawLine(QPointF(-6, -6), QPointF(6, -6));
        p.restore();
        p.setBrush(ink);
        QPainterPath drop;
        drop.moveTo(20, 12);
        drop.cubicTo(22.5, 16, 22.5, 19, 20, 19);
        drop.cubicTo(17.5, 19, 17.5, 16, 20, 12);
        p.drawPath(drop);
        break;
      }
      case MaskTool::SelectRectangle:
        p.setPen(QPen(ink, 1.6, Qt::DashLine));
        p.drawRect(QRectF(4, 6, 16, 12));
        break;
      case MaskTool::Lasso: {
        p.setPen(QPen(ink, 1.6, Qt::DashLine));
        QPainterPath loop;
        loop.moveTo(6, 16);
        loop.cubicTo(1, 8, 12, 2, 19, 6);
        loop.cubicTo(23, 9, 18, 17, 10, 16);
        p.drawPath(loop);
        // Back to the solid pen: dashes would break up a tail this short.
        p.setPen(pen);
        p.drawLine(QPointF(8, 16), QPointF(6, 21));
        break;
      }
      case MaskTool::Wand: {
        p.drawLine(QPointF(4, 20), QPointF(15, 9));
        p.setBrush(ink);
        const QPointF star[] = {{18, 3}, {19, 6}, {22, 7}, {19, 8}, {18, 11}, {17, 8}, {14, 7}, {17, 6}};
        p.drawPolygon(star, 8);
        break;
      }
    }
  };
  QIcon icon;
  for (int size : {16, 24, 32, 48}) icon.addPixmap(Draw(size, paint));
  return icon;
}

QIcon LayerSwatch(int layer, uint32_t rgb) {
  auto paint = [layer, rgb](QPainter& p) {
    p.setPen(QPen(QColor(0, 0, 0, 140), 1.2));
    // Returns before the fill colour is used, so the rgb passed for layer 0 has no effect.
    if (layer == 0) {
      p.setBrush(Qt::white);
      p.drawRoundedRect(QRectF(3, 3, 18, 18), 3, 3);
      p.setPen(QPen(QColor(200, 0, 0), 1.8));
      p.drawLine(QPointF(5, 19), QPointF(19, 5));
      return;
    }
    p.setBrush(controls::ToQColor(rgb));
    p.drawRoundedRect(QRectF(3, 3, 18, 18), 3, 3);
  };
  QIcon icon;
  for (int size : {16, 24}) icon.addPixmap(Draw(size, paint));
  return icon;
}

}  // namespace cv::studio
