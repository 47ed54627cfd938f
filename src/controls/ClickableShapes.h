// MyShape and MyBevel: the shape and bevel of designed forms with the mouse events (down,
// click, move, up) published, so a form can attach actions to them.
#pragma once

#include <functional>

#include "controls/FormWidgets.h"

namespace cv {

// Mouse events of a control that is not a button: down, move and up with the button and
// position, and a click when the left button is released over the control it went down on.
class MouseEventsOf {
 public:
  using TNotifyEvent = std::function<void(QObject* sender)>;
  using TMouseEvent = std::function<void(QObject* sender, Qt::MouseButton button, QPoint pos)>;
  TNotifyEvent OnClick;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseMove;
  TMouseEvent OnMouseUp;

 protected:
  void HandleMouse(QWidget* self, QEvent* e);

 private:
  bool pressed_ = false;
};

class ClickableShape : public FormShape, public MouseEventsOf {
  Q_OBJECT
 public:
  explicit ClickableShape(QWidget* parent = nullptr);

 protected:
  bool event(QEvent* e) override;
};

class ClickableBevel : public FormBevel, public MouseEventsOf {
  Q_OBJECT
 public:
  explicit ClickableBevel(QWidget* parent = nullptr);

 protected:
  bool event(QEvent* e) override;
};

}  // namespace cv
