/*
 * Lays out a container's aligned children by cutting strips off its inner rectangle, first top and
 * bottom, then left and right, and gives what remains to the client children. One shared event
 * filter starts a pass on a resize, or when an aligned child is shown or hidden. No layout is
 * stored: each pass starts from the children's current geometry.
 */
#include "config/Alignment.h"

#include <algorithm>
#include <vector>

#include <QApplication>
#include <QEvent>

#include "config/FormBuilder.h"
#include "controls/FormWidgets.h"

namespace cv {

namespace {

// Realigns a container when it is resized, and when one of its aligned children is shown or
// hidden.
class AlignWatcher : public QObject {
 public:
  using QObject::QObject;
  // Created on first use and owned by qApp, so the application object must exist by then.
  static AlignWatcher* Instance() {
    static AlignWatcher* w = new AlignWatcher(qApp);
    return w;
  }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    auto* w = qobject_cast<QWidget*>(o);
    if (!w) return false;
    if (e->type() == QEvent::Resize) {
      AlignChildren(w);
    } else if ((e->type() == QEvent::ShowToParent || e->type() == QEvent::HideToParent) &&
               w->property(kAlignProp).toInt() != alNone && w->parentWidget()) {
      AlignChildren(w->parentWidget());
    }
    // The event is only observed; the widget still handles it.
    return false;
  }
};

}  // namespace

void WatchAlignment(QWidget* w) { w->installEventFilter(AlignWatcher::Instance()); }

void AlignChildren(QWidget* parent) {
  QRect r = parent->rect();
  if (auto* panel = qobject_cast<FormPanel*>(parent)) {
    int f = panel->FrameWidth();
    r.adjust(f, f, -f, -f);
  }
  std::vector<QWidget*> byKind[alCustom];
  for (QObject* o : parent->children()) {
    auto* c = qobject_cast<QWidget*>(o);
    // isHidden, unlike a test for visibility, keeps children whose window is not on screen yet.
    if (!c || c->isWindow() || c->isHidden()) continue;
    int a = c->property(kAlignProp).toInt();
    if (a > alNone && a < alCustom) byKind[a].push_back(c);
  }
  auto sortBy = [](std::vector<QWidget*>& v, auto key) {
    // Stable, so children with equal keys keep their order in the parent.
    std::stable_sort(v.begin(), v.end(), [&](QWidget* a, QWidget* b) { return key(a) < key(b); });
  };
  sortBy(byKind[alTop], [](QWidget* w) { return w->y(); });
  // Negated, so the lowest bottom edge comes first and stays outermost.
  sortBy(byKind[alBottom], [](QWidget* w) { return -(w->y() + w->height()); });
  sortBy(byKind[alLeft], [](QWidget* w) { return w->x(); });
  sortBy(byKind[alRight], [](QWidget* w) { return -(w->x() + w->width()); });
  for (QWidget* w : byKind[alTop]) {
    int h = std::min(w->height(), std::max(0, r.height()));
    w->setGeometry(r.left(), r.top(), std::max(0, r.width()), h);
    r.setTop(r.top() + h);
  }
  for (QWidget* w : byKind[alBottom]) {
    int h = std::min(w->height(), std::max(0, r.height()));
    // QRect's bottom is top + height - 1, hence the + 1: with rows 0 to 99 left and h 20, y is 80
    // and rows 0 to 79 remain.
    w->setGeometry(r.left(), r.bottom() + 1 - h, std::max(0, r.width()), h);
    r.setBottom(r.bottom() - h);
  }
  for (QWidget* w : byKind[alLeft]) {
    int wd = std::min(w->width(), std::max(0, r.width()));
    w->setGeometry(r.left(), r.top(), wd, std::max(0, r.height()));
    r.setLeft(r.left() + wd);
  }
  for (QWidget* w : byKind[alRight]) {
    int wd = std::min(w->width(), std::max(0, r.width()));
    w->setGeometry(r.right() + 1 - wd, r.top(), wd, std::max(0, r.height()));
    r.setRight(r.right() - wd);
  }
  for (QWidget* w : byKind[alClient]) {
    // Nothing is cut off here, so several client children overlap in the same rectangle.
    w->setGeometry(r.left(), r.top(), std::max(0, r.width()), std::max(0, r.height()));
  }
}

}  // namespace cv
