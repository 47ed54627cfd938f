/*
 * Feeds the mouse events of a shape and a bevel to callbacks that a form can set: both classes
 * override event() to pass what arrives to HandleMouse first and then to the base class, so the
 * widget's ordinary handling still runs.
 */
#include "controls/ClickableShapes.h"

#include <QMouseEvent>

#include "controls/Accessibility.h"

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
      if (me->button() == Qt::LeftButton) pressed_ = true;
      if (OnMouseDown) OnMouseDown(self, me->button(), pos);
      break;
    case QEvent::MouseMove:
      if (OnMouseMove) OnMouseMove(self, Qt::NoButton, pos);
      break;
    default: {
      // Settled before the flag is cleared and before OnMouseUp runs, so nothing that handler does
      // changes whether this release counts as a click. The order for a listener is down, up,
      // click.
      const bool click = me->button() == Qt::LeftButton && pressed_ && self->rect().contains(pos);
      if (me->button() == Qt::LeftButton) pressed_ = false;
      if (OnMouseUp) OnMouseUp(self, me->button(), pos);
      if (click && OnClick) OnClick(self);
    }
  }
}

ClickableShape::ClickableShape(QWidget* parent) : FormShape(parent) { controls::InstallAccessibility(); }

bool ClickableShape::event(QEvent* e) {
  HandleMouse(this, e);
  return FormShape::event(e);
}

ClickableBevel::ClickableBevel(QWidget* parent) : FormBevel(parent) { controls::InstallAccessibility(); }

bool ClickableBevel::event(QEvent* e) {
  HandleMouse(this, e);
  return FormBevel::event(e);
}

}  // namespace cv
