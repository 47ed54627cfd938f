/*
 * Draws a push button from one bitmap per state and forwards Qt's mouse events to callbacks.
 * Setting a bitmap or the transparent colour rebuilds the derived images, and painting picks one
 * of them by the current state. Press, drag and click logic stays with QAbstractButton, so the
 * mouse handlers must keep calling the base class.
 */
#include "controls/JetButton.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include "controls/Accessibility.h"
#include "controls/ImageButton.h"

namespace cv {

JetButton::JetButton(QWidget* parent) : QAbstractButton(parent) {
  controls::InstallAccessibility();
  // OnClick is looked up at each click, so it may be assigned or replaced after construction.
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (OnClick) OnClick(this);
  });
}

void JetButton::SetTransparentColor(const QColor& c) {
  transparentColor_ = c;
  Rebuild();
}

void JetButton::SetBitmap(int i, const QImage& img) {
  bitmaps_[i] = img;
  Rebuild();
}

void JetButton::Rebuild() {
  for (int i = 0; i < 4; ++i) {
    // Derived from the untouched originals, so a new colour does not inherit pixels left out for
    // the previous one.
    shown_[i] = transparentColor_.isValid() ? LeaveOutColour(bitmaps_[i], transparentColor_.rgb())
                                            : bitmaps_[i];
  }
  update();
}

JetButton::State JetButton::CurrentState() const {
  // Order decides: a disabled button under the mouse is Disabled, and a held one is Down rather
  // than Over.
  if (!isEnabled()) return State::Disabled;
  if (isDown()) return State::Down;
  if (inside_) return State::Over;
  return State::Up;
}

void JetButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const State state = CurrentState();
  // The State values double as indices: Over is 2 and picks shown_[2], or the up bitmap if that is
  // null.
  const QImage* img = &shown_[static_cast<int>(state)];
  if (img->isNull()) img = &shown_[0];
  if (!img->isNull()) {
    p.drawImage(0, 0, *img);
  } else {
    QStyleOptionButton opt;
    opt.initFrom(this);
    opt.rect = rect();
    opt.state |= state == State::Down ? QStyle::State_Sunken : QStyle::State_Raised;
    style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &opt, &p, this);
  }
  if (!text().isEmpty()) {
    p.setFont(font());
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    p.drawText(rect(), Qt::AlignCenter | Qt::TextShowMnemonic, text());
  }
}

void JetButton::mousePressEvent(QMouseEvent* e) {
  QAbstractButton::mousePressEvent(e);
  if (OnMouseDown) OnMouseDown(this, e->button(), e->position().toPoint());
}

void JetButton::mouseReleaseEvent(QMouseEvent* e) {
  // Runs before the base class, which emits clicked, so OnMouseUp precedes OnClick.
  if (OnMouseUp) OnMouseUp(this, e->button(), e->position().toPoint());
  QAbstractButton::mouseReleaseEvent(e);
}

void JetButton::mouseMoveEvent(QMouseEvent* e) {
  // Qt holds back leave events while a mouse button is held, so a drag across the edge is noticed
  // here.
  const bool inside = rect().contains(e->position().toPoint());
  if (inside != inside_) {
    inside_ = inside;
    update();
  }
  QAbstractButton::mouseMoveEvent(e);
  if (OnMouseMove) OnMouseMove(this, Qt::NoButton, e->position().toPoint());
}

void JetButton::enterEvent(QEnterEvent* e) {
  QAbstractButton::enterEvent(e);
  inside_ = true;
  update();
  if (OnMouseEnter) OnMouseEnter(this);
}

void JetButton::leaveEvent(QEvent* e) {
  QAbstractButton::leaveEvent(e);
  inside_ = false;
  update();
  if (OnMouseLeave) OnMouseLeave(this);
}

void JetButton::changeEvent(QEvent* e) {
  if (e->type() == QEvent::EnabledChange || e->type() == QEvent::FontChange) update();
  QAbstractButton::changeEvent(e);
}

}  // namespace cv
