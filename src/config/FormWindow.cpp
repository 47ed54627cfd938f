#include "config/FormWindow.h"

#include <algorithm>

#include <QGuiApplication>
#include <QScreen>

#include "config/FormBuilder.h"
#include "forms/FormText.h"

namespace cv {

namespace {
// Width and height of the frame the designer's window sizes include (a sizeable border of
// 4 pixels on each side and a caption of 19 pixels).
constexpr int kFrameWidth = 8;
constexpr int kFrameHeight = 27;
}  // namespace

FormWindow::FormWindow(QWidget* parent) : QDialog(parent) { FormCreate(); }

QWidget* FormWindow::FindComponent(const std::string& name) const {
  for (QWidget* w : Components) {
    if (SameText(w->objectName().toStdString(), name)) return w;
  }
  return nullptr;
}

void FormWindow::ApplyFormProperties() {
  int w = DesignClientWidth >= 0 ? DesignClientWidth
          : DesignWidth >= 0     ? DesignWidth - (NoFrame ? 0 : kFrameWidth)
                                 : width();
  int h = DesignClientHeight >= 0 ? DesignClientHeight
          : DesignHeight >= 0     ? DesignHeight - (NoFrame ? 0 : kFrameHeight)
                                  : height();
  // A resizable window scaled up for a dense screen may outgrow a small one: it is shrunk to
  // the screen's free area (less the frame), where its aligned layout still works. A fixed
  // window keeps its designed size, which its layout needs.
  QScreen* screen = QGuiApplication::primaryScreen();
  if (Sizeable && !NoFrame && screen) {
    const QRect area = screen->availableGeometry();
    w = std::min(w, area.width() - kFrameWidth);
    h = std::min(h, area.height() - kFrameHeight);
  }
  resize(std::max(w, 1), std::max(h, 1));

  Qt::WindowFlags flags = Qt::Dialog;
  if (NoFrame) {
    flags |= Qt::FramelessWindowHint;
  } else {
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (ShowButtons) {
      flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
      if (MaximizeButton) flags |= Qt::WindowMaximizeButtonHint;
      if (MinimizeButton) flags |= Qt::WindowMinimizeButtonHint;
    }
  }
  setWindowFlags(flags);
  // A fixed size would keep a maximized window from filling the screen.
  if ((NoFrame || !Sizeable) && !MaximizeOnShow) {
    setFixedSize(size());
  } else {
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  }
  setSizeGripEnabled(false);
  if (screen) {
    QRect area = screen->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
  }
  // Last: placing the window would clear the maximized state again.
  if (MaximizeOnShow) setWindowState(windowState() | Qt::WindowMaximized);
}

void FormWindow::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  AlignChildren(this);
  if (ActiveControl) ActiveControl->setFocus();
}


}  // namespace cv
