/*
 * Sends the desktop hints and stacking requests over the toolkit's xcb connection; every public
 * function that makes requests returns early without that connection and flushes at its end, so
 * nothing waits in the output buffer. Cover watching has two halves: Watch widens a window's event
 * mask and records its id, and one application-wide filter looks up that id and turns visibility
 * events into callbacks.
 */
#include "saver/X11Desktop.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace cv {
namespace {

xcb_connection_t* Connection() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

// Waits for the server's reply, so each call costs a round trip. The 0 lets the server create a
// name it does not know yet; a failed request gives XCB_ATOM_NONE. The reply is malloc'ed by xcb
// and freed here.
xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  const xcb_atom_t atom = reply ? reply->atom : XCB_ATOM_NONE;
  std::free(reply);
  return atom;
}

}  // namespace

void MarkAsDesktopWindow(QWidget& window) {
  xcb_connection_t* c = Connection();
  if (!c) return;
  const auto id = static_cast<xcb_window_t>(window.winId());
  // The toolkit reads the window type back when it sets its own, so this one stays first; it
  // merges the states with those it adds (below, for WindowStaysOnBottomHint) at the show.
  const xcb_atom_t type = Atom(c, "_NET_WM_WINDOW_TYPE_DESKTOP");
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, Atom(c, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &type);
  const xcb_atom_t states[] = {Atom(c, "_NET_WM_STATE_STICKY"), Atom(c, "_NET_WM_STATE_SKIP_TASKBAR"),
                               Atom(c, "_NET_WM_STATE_SKIP_PAGER"), Atom(c, "_NET_WM_STATE_BELOW")};
  // Replaces the whole list; the count 4 must match the states array.
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, Atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 4, states);
  const uint32_t everyDesktop = 0xFFFFFFFF;
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, Atom(c, "_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 32, 1,
                      &everyDesktop);
  xcb_flush(c);
}

void KeepOutOfWindowManager(QWidget& window) {
  xcb_connection_t* c = Connection();
  if (!c) return;
  const uint32_t on = 1;
  xcb_change_window_attributes(c, static_cast<xcb_window_t>(window.winId()), XCB_CW_OVERRIDE_REDIRECT, &on);
  xcb_flush(c);
}

void LowerWindow(QWidget& window) {
  xcb_connection_t* c = Connection();
  if (!c) return;
  const uint32_t below = XCB_STACK_MODE_BELOW;
  // With no sibling named, the mode means the bottom of the whole stack.
  xcb_configure_window(c, static_cast<xcb_window_t>(window.winId()), XCB_CONFIG_WINDOW_STACK_MODE, &below);
  xcb_flush(c);
}

struct X11CoverWatch::Filter : QAbstractNativeEventFilter {
  std::function<void(QWidget&, bool)> covered;
  // A QPointer turns null when its widget is destroyed, so a late event is ignored.
  QHash<xcb_window_t, QPointer<QWidget>> windows;

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit only marks events made by SendEvent: 0x8f and 0x0f both give 15,
    // VisibilityNotify.
    if ((event->response_type & 0x7f) != XCB_VISIBILITY_NOTIFY) return false;
    const auto* visibility = static_cast<const xcb_visibility_notify_event_t*>(message);
    const QPointer<QWidget> window = windows.value(visibility->window);
    // Partly covered counts as false, so false can come several times running.
    if (window) covered(*window, visibility->state == XCB_VISIBILITY_FULLY_OBSCURED);
    // The toolkit still handles the event itself.
    return false;
  }
};

X11CoverWatch::X11CoverWatch(std::function<void(QWidget&, bool)> covered) : filter_(std::make_unique<Filter>()) {
  filter_->covered = std::move(covered);
  if (Connection() && QCoreApplication::instance()) QCoreApplication::instance()->installNativeEventFilter(filter_.get());
}

X11CoverWatch::~X11CoverWatch() {
  if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(filter_.get());
}

void X11CoverWatch::Watch(QWidget& window) {
  xcb_connection_t* c = Connection();
  if (!c) return;
  const auto id = static_cast<xcb_window_t>(window.winId());
  // The toolkit's own event mask on the window, with the visibility changes added.
  xcb_get_window_attributes_reply_t* attributes =
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr);
  if (!attributes) return;
  // Setting a mask replaces this connection's old one, so without the existing bits the toolkit
  // would lose its own events.
  const uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_VISIBILITY_CHANGE;
  std::free(attributes);
  xcb_change_window_attributes(c, id, XCB_CW_EVENT_MASK, &mask);
  xcb_flush(c);
  filter_->windows.insert(id, &window);
}

// Searches by widget, not id, and also sweeps out entries whose widget is gone. The server's mask
// stays widened; later events find no entry.
void X11CoverWatch::Forget(QWidget& window) {
  for (auto it = filter_->windows.begin(); it != filter_->windows.end();)
    it = it.value() == &window || !it.value() ? filter_->windows.erase(it) : std::next(it);
}

}  // namespace cv
