// The show's presenter on a Wayland session: every frame is written straight into a
// shared-memory buffer that the compositor reads, on a sub-surface of our own that covers the
// window's surface. The buffers are XRGB8888 (the fourth byte means nothing, so the frames'
// words are opaque as they are). A compositor may read a buffer until it releases it, so two
// take turns; the BufferPresenter draws into them (copying into one the rows the last frame
// changed in the other), and only the rows the new frame changes are committed as damage.
// Each commit asks for the compositor's frame callback, and no frame is drawn before it comes:
// the show follows the compositor's pace, and draws nothing while the surface is hidden.
//
// The toolkit keeps its own surface (input, focus, full screen, its paints under ours); the
// sub-surface takes no input, so pointer and keys still go to the window.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "image/Bitmap32.h"
#include "saver/WindowPresenters.h"
#include "show/BufferPresenter.h"
#include "water/FrameRegion.h"

class QWidget;
struct wl_callback;
struct wl_subsurface;
struct wl_surface;

namespace cv {

class WaylandPresenter : public ImagePresenter {
 public:
  // Null when the widget's window is not on the toolkit's Wayland platform or the compositor
  // lacks what the path needs (sub-surfaces, shared memory); the caller then draws through the
  // toolkit. The buffers have the show's size in the compositor's logical pixels: on a scaled
  // output the compositor enlarges them, as the toolkit enlarged the frames it drew.
  // frameWanted is called when the compositor asks for the next frame after a commit, from
  // the toolkit's dispatch of Wayland events (post the step from there, do not step in it).
  static std::unique_ptr<WaylandPresenter> Create(QWidget& widget, std::function<void()> frameWanted);
  ~WaylandPresenter() override;

  void Present(const ShowFrame& frame) override;
  PixelView ShownPicture(const Scene& scene) override;

  // False from a commit until the compositor's frame callback for it: the next frame waits.
  bool ReadyForFrame() const { return !callback_; }
  // Water frames drawn into the compositor's buffers so far.
  int DirectFrames() const { return directFrames_; }
  // The buffers made for the current screen size (two once frames alternate).
  int BufferCount() const { return static_cast<int>(buffers_.size()); }

  // For the Wayland listeners.
  struct Globals;
  struct Buffer;
  static void FrameDone(void* data, wl_callback* callback, uint32_t time);

 private:
  WaylandPresenter(QWidget& widget, std::unique_ptr<Globals> globals, std::function<void()> frameWanted);
  bool MakeSurface(void* parent);
  void DropBuffers();
  // A buffer the compositor does not read (made, or waited for, when none is free); -1 when
  // none can be had.
  int FreeBuffer();
  int MakeBuffer();
  void Commit(Buffer& b);

  std::unique_ptr<Globals> globals_;
  std::function<void()> frameWanted_;
  wl_surface* surface_ = nullptr;
  wl_subsurface* subsurface_ = nullptr;
  wl_callback* callback_ = nullptr;
  void* parent_ = nullptr;  // the toolkit's surface under ours

  // The compositor's buffers, and what is drawn into them (buffer i is the frames' buffer i).
  std::vector<std::unique_ptr<Buffer>> buffers_;
  BufferPresenter frames_;
  int width_ = 0, height_ = 0;
  std::vector<FrameRect> damage_;  // what the last commit told the compositor
  int directFrames_ = 0;
};

}  // namespace cv
