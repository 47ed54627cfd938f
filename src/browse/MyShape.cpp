/*
 * Turns the Qt mouse events of a shape and a bevel into callbacks. Both widgets pass an event to
 * the shared handler first and then to their base class, whose answer they return.
 */
#include "browse/MyShape.h"

#include <QMouseEvent>

namespace cv {

void MouseEventsOf::HandleMouse(QWidget* self, QEvent* e) {
  const QEvent::Type type = e->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseMove &&
      type != QEvent::MouseButtonDblClick) {
    return;
  }
  auto* me = static_cast<QMouseEvent*>(e);
  const QPoint pos = me->position().toPoint();
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      // Qt sends a double-click event in place of the second press, so it has to arm the click
      // too.
      if (me->button() == Qt::LeftButton) pressed_ = true;
      if (OnMouseDown) OnMouseDown(self, me->button(), pos);
      break;
    case QEvent::MouseMove:
      if (OnMouseMove) OnMouseMove(self, Qt::NoButton, pos);
      break;
    default: {
      // Worked out before pressed_ is cleared; OnClick then follows OnMouseUp.
      const bool click = me->button() == Qt::LeftButton && pressed_ && self->rect().contains(pos);
      if (me->button() == Qt::LeftButton) pressed_ = false;
      if (OnMouseUp) OnMouseUp(self, me->button(), pos);
      if (click && OnClick) OnClick(self);
    }
  }
}

TMyShape::TMyShape(QWidget* parent) : FormShape(parent) {}

bool TMyShape::event(QEvent* e) {
  HandleMouse(this, e);
  return FormShape::event(e);
}

TMyBevel::TMyBevel(QWidget* parent) : FormBevel(parent) {}

bool TMyBevel::event(QEvent* e) {
  HandleMouse(this, e);
  return FormBevel::event(e);
}

}  // namespace cv
