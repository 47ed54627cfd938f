#include "saver/WaylandPresenter.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "show/Scene.h"
#include "water/FadeBlend.h"
#include "water/WaterRenderer.h"

#if CV_HAVE_WAYLAND_SHOW
#include <qpa/qplatformnativeinterface.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include "platform/BigBuffers.h"
#endif

namespace cv {

namespace {

// Copies the part of `from` placed at (x, y) that lies on `to`.
void DrawClipped(const Bitmap32& from, int x, int y, const PixelView& to) {
  const int x0 = std::max(x, 0), y0 = std::max(y, 0);
  const int x1 = std::min(x + from.Width(), to.Width), y1 = std::min(y + from.Height(), to.Height);
  for (int row = y0; row < y1; ++row) std::copy_n(from.Row(row - y) + (x0 - x), x1 - x0, to.Row(row) + x0);
}

void Fill(const PixelView& view, int x0, int y0, int x1, int y1) {
  x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, view.Width), y1 = std::min(y1, view.Height);
  for (int y = y0; y < y1; ++y) std::fill(view.Row(y) + x0, view.Row(y) + std::max(x0, x1), 0u);
}

// Black around the rectangle (x, y, w, h) of the screen.
void FillAround(const PixelView& screen, int x, int y, int w, int h) {
  Fill(screen, 0, 0, screen.Width, y);
  Fill(screen, 0, y + h, screen.Width, screen.Height);
  Fill(screen, 0, y, x, y + h);
  Fill(screen, x + w, y, screen.Width, y + h);
}

// The picture's place on the screen; an empty view when it does not lie wholly inside.
PixelView Place(const PixelView& screen, const Scene& scene, DisplayOffset at) {
  const int w = scene.Width(), h = scene.Height();
  if (at.X < 0 || at.Y < 0 || at.X + w > screen.Width || at.Y + h > screen.Height) return PixelView{};
  return PixelView{screen.Data + static_cast<size_t>(at.Y) * screen.Stride + at.X, w, h, screen.Stride};
}

}  // namespace

std::vector<FrameRect> CoarseDamage(const std::vector<FrameRect>& rects, size_t most) {
  most = std::max<size_t>(most, 1);
  // One rectangle a band of rows: the rectangles of a band share their rows.
  std::vector<FrameRect> bands;
  for (const FrameRect& r : rects) {
    if (r.Width <= 0 || r.Height <= 0) continue;
    if (!bands.empty() && bands.back().Y == r.Y && bands.back().Height == r.Height) {
      FrameRect& b = bands.back();
      const int32_t x1 = std::max(b.X + b.Width, r.X + r.Width);
      b.X = std::min(b.X, r.X);
      b.Width = x1 - b.X;
    } else {
      bands.push_back(r);
    }
  }
  if (bands.size() <= most) return bands;
  // Then runs of neighbouring bands into their boxes: the bands stay apart where joining two
  // neighbours would add the most area (the most - 1 largest gaps).
  const auto box = [](const FrameRect& a, const FrameRect& b) {
    const int32_t x0 = std::min(a.X, b.X), y0 = std::min(a.Y, b.Y);
    const int32_t x1 = std::max(a.X + a.Width, b.X + b.Width), y1 = std::max(a.Y + a.Height, b.Y + b.Height);
    return FrameRect{x0, y0, x1 - x0, y1 - y0};
  };
  const auto area = [](const FrameRect& r) { return int64_t{r.Width} * r.Height; };
  std::vector<std::pair<int64_t, size_t>> gaps;  // (added area, band before the gap)
  gaps.reserve(bands.size() - 1);
  for (size_t i = 0; i + 1 < bands.size(); ++i)
    gaps.emplace_back(area(box(bands[i], bands[i + 1])) - area(bands[i]) - area(bands[i + 1]), i);
  std::nth_element(gaps.begin(), gaps.begin() + static_cast<ptrdiff_t>(most - 1), gaps.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first || (a.first == b.first && a.second < b.second); });
  std::vector<bool> split(bands.size(), false);
  for (size_t i = 0; i + 1 < most; ++i) split[gaps[i].second] = true;
  std::vector<FrameRect> out;
  out.reserve(most);
  FrameRect run = bands[0];
  for (size_t i = 1; i < bands.size(); ++i) {
    if (split[i - 1]) {
      out.push_back(run);
      run = bands[i];
    } else {
      run = box(run, bands[i]);
    }
  }
  out.push_back(run);
  return out;
}

#if CV_HAVE_WAYLAND_SHOW

// The compositor's globals this path binds on the toolkit's connection.
struct WaylandPresenter::Globals {
  wl_display* display = nullptr;
  wl_compositor* compositor = nullptr;
  uint32_t compositorVersion = 0;
  wl_subcompositor* subcompositor = nullptr;
  wl_shm* shm = nullptr;

  ~Globals() {
    if (shm) wl_shm_destroy(shm);
    if (subcompositor) wl_subcompositor_destroy(subcompositor);
    if (compositor) wl_compositor_destroy(compositor);
    if (display) wl_display_flush(display);
  }
};

struct WaylandPresenter::Buffer {
  wl_buffer* buffer = nullptr;
  uint32_t* pixels = nullptr;
  size_t bytes = 0;
  int width = 0, height = 0;
  size_t stride = 0;  // in pixels
  bool busy = false;  // the compositor may read it (committed, not yet released)
  uint64_t holds = 0;  // the generation it shows (0: nothing yet)

  PixelView View() const { return PixelView{pixels, width, height, stride}; }
  ~Buffer() {
    if (buffer) wl_buffer_destroy(buffer);
    if (pixels) munmap(pixels, bytes);
  }
};

namespace {

void RegistryGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
  auto* g = static_cast<WaylandPresenter::Globals*>(data);
  if (std::strcmp(interface, wl_compositor_interface.name) == 0 && !g->compositor) {
    // Version 4 has damage in buffer coordinates.
    g->compositorVersion = std::min<uint32_t>(version, 4);
    g->compositor =
        static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, g->compositorVersion));
  } else if (std::strcmp(interface, wl_subcompositor_interface.name) == 0 && !g->subcompositor) {
    g->subcompositor = static_cast<wl_subcompositor*>(wl_registry_bind(registry, name, &wl_subcompositor_interface, 1));
  } else if (std::strcmp(interface, wl_shm_interface.name) == 0 && !g->shm) {
    g->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  }
}

void RegistryGlobalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kRegistryListener = {RegistryGlobal, RegistryGlobalRemove};

void BufferReleased(void* data, wl_buffer*) { static_cast<WaylandPresenter::Buffer*>(data)->busy = false; }

const wl_buffer_listener kBufferListener = {BufferReleased};

const wl_callback_listener kFrameListener = {&WaylandPresenter::FrameDone};

// Binds the globals on a queue of our own (the toolkit's queue is dispatched by the toolkit,
// and its events are not for us), then moves them to the default queue, which the toolkit
// dispatches on the GUI thread: buffer releases and frame callbacks come there.
std::unique_ptr<WaylandPresenter::Globals> BindGlobals(wl_display* display) {
  auto g = std::make_unique<WaylandPresenter::Globals>();
  g->display = display;
  wl_event_queue* queue = wl_display_create_queue(display);
  if (!queue) return nullptr;
  auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue);
  wl_registry* registry = wl_display_get_registry(wrapper);
  wl_proxy_wrapper_destroy(wrapper);
  wl_registry_add_listener(registry, &kRegistryListener, g.get());
  const bool ok = wl_display_roundtrip_queue(display, queue) >= 0;
  wl_registry_destroy(registry);
  for (wl_proxy* p : {reinterpret_cast<wl_proxy*>(g->compositor), reinterpret_cast<wl_proxy*>(g->subcompositor),
                      reinterpret_cast<wl_proxy*>(g->shm)})
    if (p) wl_proxy_set_queue(p, nullptr);
  wl_event_queue_destroy(queue);
  if (!ok || !g->compositor || !g->subcompositor || !g->shm) return nullptr;
  return g;
}

}  // namespace

std::unique_ptr<WaylandPresenter> WaylandPresenter::Create(QWidget& widget, std::function<void()> frameWanted) {
  if (QGuiApplication::platformName() != QLatin1String("wayland")) return nullptr;
  QWindow* window = widget.windowHandle();
  QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
  if (!window || !native) return nullptr;
  auto* display = static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"));
  void* parent = native->nativeResourceForWindow("surface", window);
  if (!display || !parent) return nullptr;
  std::unique_ptr<Globals> globals = BindGlobals(display);
  if (!globals) return nullptr;
  std::unique_ptr<WaylandPresenter> presenter(new WaylandPresenter(widget, std::move(globals), std::move(frameWanted)));
  if (!presenter->MakeSurface(parent)) return nullptr;
  return presenter;
}

WaylandPresenter::WaylandPresenter(QWidget& widget, std::unique_ptr<Globals> globals, std::function<void()> frameWanted)
    : ImagePresenter(widget), globals_(std::move(globals)), frameWanted_(std::move(frameWanted)) {}

bool WaylandPresenter::MakeSurface(void* parent) {
  parent_ = parent;
  surface_ = wl_compositor_create_surface(globals_->compositor);
  if (!surface_) return false;
  subsurface_ = wl_subcompositor_get_subsurface(globals_->subcompositor, surface_, static_cast<wl_surface*>(parent));
  if (!subsurface_) return false;
  // Our commits show at once, not with the toolkit's next commit of its own surface; the
  // sub-surface's place (0, 0) and its place above the toolkit's surface come with the
  // toolkit's first commit, which maps the window.
  wl_subsurface_set_desync(subsurface_);
  wl_subsurface_set_position(subsurface_, 0, 0);
  // No input here: pointer and keys go to the toolkit's surface below.
  wl_region* none = wl_compositor_create_region(globals_->compositor);
  wl_surface_set_input_region(surface_, none);
  wl_region_destroy(none);
  wl_display_flush(globals_->display);
  return true;
}

WaylandPresenter::~WaylandPresenter() {
  if (callback_) wl_callback_destroy(callback_);
  DropBuffers();
  if (subsurface_) wl_subsurface_destroy(subsurface_);
  if (surface_) wl_surface_destroy(surface_);
  wl_display_flush(globals_->display);
}

void WaylandPresenter::DropBuffers() {
  buffers_.clear();
  latest_ = nullptr;
  holds_ = 0;
  whole_ = true;
}

WaylandPresenter::Buffer* WaylandPresenter::MakeBuffer() {
  auto b = std::make_unique<Buffer>();
  b->width = width_;
  b->height = height_;
  b->stride = static_cast<size_t>(width_);
  b->bytes = b->stride * 4 * static_cast<size_t>(height_);
  const int fd = memfd_create("cvsaver-show", MFD_CLOEXEC);
  if (fd < 0) return nullptr;
  if (ftruncate(fd, static_cast<off_t>(b->bytes)) != 0) {
    close(fd);
    return nullptr;
  }
  void* pixels = mmap(nullptr, b->bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (pixels == MAP_FAILED) {
    close(fd);
    return nullptr;
  }
  b->pixels = static_cast<uint32_t*>(pixels);
  // Backed in one call rather than one fault per page as the first frame is drawn.
  PrepareForWriting(pixels, b->bytes);
  wl_shm_pool* pool = wl_shm_create_pool(globals_->shm, fd, static_cast<int32_t>(b->bytes));
  close(fd);
  b->buffer = wl_shm_pool_create_buffer(pool, 0, width_, height_, static_cast<int32_t>(b->stride * 4),
                                        WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);
  if (!b->buffer) return nullptr;
  wl_buffer_add_listener(b->buffer, &kBufferListener, b.get());
  buffers_.push_back(std::move(b));
  return buffers_.back().get();
}

WaylandPresenter::Buffer* WaylandPresenter::FreeBuffer() {
  // Buffers of 8 MB at 1080p: two take turns when the compositor reads each until the next
  // commit; a third or fourth only while the compositor holds on longer.
  constexpr size_t kMostBuffers = 4;
  for (int attempt = 0; attempt < 50; ++attempt) {
    if (latest_ && !latest_->busy) return latest_;
    for (const auto& b : buffers_)
      if (!b->busy) return b.get();
    if (buffers_.size() < kMostBuffers) return MakeBuffer();
    // Every buffer is read: wait for the compositor to release one.
    if (wl_display_roundtrip(globals_->display) < 0) return nullptr;
  }
  return nullptr;
}

void WaylandPresenter::BringUpToDate(Buffer& b) {
  if (!latest_ || &b == latest_ || b.holds == generation_) {
    b.holds = generation_;
    return;
  }
  const PixelView from = latest_->View(), to = b.View();
  if (b.holds != 0 && b.holds + 1 == generation_ && !whole_) {
    for (const FrameRect& r : damage_)
      for (int y = r.Y; y < r.Y + r.Height; ++y) std::copy_n(from.Row(y) + r.X, r.Width, to.Row(y) + r.X);
  } else {
    std::copy_n(from.Data, b.stride * static_cast<size_t>(b.height), to.Data);
  }
  b.holds = generation_;
}

void WaylandPresenter::Present(const ShowFrame& frame) {
  const int w = frame.ScreenWidth, h = frame.ScreenHeight;
  if (w <= 0 || h <= 0) return;
  if (w != width_ || h != height_) {
    DropBuffers();
    width_ = w;
    height_ = h;
  }
  Buffer* b = FreeBuffer();
  if (!b) {
    // No buffer to draw into: the frames go to the image of our own, drawn by the toolkit.
    ImagePresenter::Present(frame);
    return;
  }
  const PixelView screen = b->View();
  // Black and fade steps write every pixel; the rest changes only parts of what is shown.
  if (frame.What == ShowFrame::Kind::Picture || frame.What == ShowFrame::Kind::Water) BringUpToDate(*b);
  damage_.clear();
  whole_ = true;
  static const Bitmap32 none;
  switch (frame.What) {
    case ShowFrame::Kind::Black:
      Fill(screen, 0, 0, w, h);
      holds_ = 0;
      break;
    case ShowFrame::Kind::Fade:
      FadeStepInto(reinterpret_cast<uint8_t*>(screen.Data), screen.Stride * 4, w, h, *frame.From, frame.FromAt.X,
                   frame.FromAt.Y, frame.Shown ? frame.Shown->Still() : none, frame.At.X, frame.At.Y, frame.Alpha,
                   frame.Pool);
      holds_ = 0;
      break;
    case ShowFrame::Kind::Picture:
      if (frame.WholeScreen || !frame.Shown) Fill(screen, 0, 0, w, h);
      if (frame.Shown) DrawClipped(frame.Shown->Still(), frame.At.X, frame.At.Y, screen);
      holds_ = 0;
      break;
    case ShowFrame::Kind::Water:
      DrawWater(frame, screen);
      break;
  }
  Commit(*b);
}

void WaylandPresenter::DrawWater(const ShowFrame& frame, const PixelView& screen) {
  Scene& scene = *frame.Shown;
  const bool kept = holds_ == scene.Id() && heldAt_ == frame.At && !frame.Restart;
  if (frame.WholeScreen) FillAround(screen, frame.At.X, frame.At.Y, scene.Width(), scene.Height());
  const PixelView place = Place(screen, scene, frame.At);
  if (!frame.Advance) {
    if (!kept) {
      DrawClipped(scene.Still(), frame.At.X, frame.At.Y, screen);
      holds_ = 0;
    }
    return;
  }
  WaterRenderer* renderer = scene.Renderer();
  if (!renderer) return;
  if (place.Data) {
    holds_ = renderer->DrawInto(place, kept) ? scene.Id() : 0;
    own_ = Bitmap32();
  } else {
    // A picture larger than the screen: drawn into a frame of its own, then its visible part.
    const bool ownKept = kept && own_.Width() == scene.Width() && own_.Height() == scene.Height();
    if (!ownKept) own_.SetSize(scene.Width(), scene.Height());
    holds_ = renderer->DrawInto(own_.View(), ownKept) ? scene.Id() : 0;
    DrawClipped(own_, frame.At.X, frame.At.Y, screen);
  }
  heldAt_ = frame.At;
  if (holds_) ++directFrames_;
  if (frame.Region && kept && !frame.WholeScreen) {
    // Only the rows the water changed, and the particles' tiles, clipped to the screen.
    whole_ = false;
    for (const FrameRect& r : *frame.Region) {
      const int x0 = std::max(frame.At.X + r.X, 0), y0 = std::max(frame.At.Y + r.Y, 0);
      const int x1 = std::min(frame.At.X + r.X + r.Width, screen.Width);
      const int y1 = std::min(frame.At.Y + r.Y + r.Height, screen.Height);
      if (x1 > x0 && y1 > y0) damage_.push_back({x0, y0, x1 - x0, y1 - y0});
    }
  }
}

void WaylandPresenter::Commit(Buffer& b) {
  wl_surface_attach(surface_, b.buffer, 0, 0);
  const auto damage = [&](const FrameRect& r) {
    if (globals_->compositorVersion >= 4) wl_surface_damage_buffer(surface_, r.X, r.Y, r.Width, r.Height);
    else wl_surface_damage(surface_, r.X, r.Y, r.Width, r.Height);
  };
  if (whole_) {
    damage({0, 0, b.width, b.height});
  } else {
    // A few boxes instead of hundreds of tiles: a compositor repaints the box around more than
    // a few rectangles anyway (wlroots past 20), and each one is a request to send.
    for (const FrameRect& r : CoarseDamage(damage_, kMostDamageRects)) damage(r);
  }
  if (callback_) wl_callback_destroy(callback_);
  callback_ = wl_surface_frame(surface_);
  wl_callback_add_listener(callback_, &kFrameListener, this);
  wl_surface_commit(surface_);
  wl_display_flush(globals_->display);
  b.busy = true;
  ++generation_;
  b.holds = generation_;
  latest_ = &b;
}

void WaylandPresenter::FrameDone(void* data, wl_callback* callback, uint32_t) {
  auto* self = static_cast<WaylandPresenter*>(data);
  wl_callback_destroy(callback);
  if (self->callback_ == callback) self->callback_ = nullptr;
  if (self->frameWanted_) self->frameWanted_();
}

PixelView WaylandPresenter::ShownPicture(const Scene& scene) {
  if (holds_ != scene.Id() || !latest_) return ImagePresenter::ShownPicture(scene);
  if (!own_.Empty()) return own_.View();
  return Place(latest_->View(), scene, heldAt_);
}

#else  // without the Wayland client library or the toolkit's native interface

struct WaylandPresenter::Globals {};
struct WaylandPresenter::Buffer {};

std::unique_ptr<WaylandPresenter> WaylandPresenter::Create(QWidget&, std::function<void()>) { return nullptr; }
WaylandPresenter::~WaylandPresenter() = default;
void WaylandPresenter::Present(const ShowFrame& frame) { ImagePresenter::Present(frame); }
PixelView WaylandPresenter::ShownPicture(const Scene& scene) { return ImagePresenter::ShownPicture(scene); }
void WaylandPresenter::FrameDone(void*, wl_callback*, uint32_t) {}

#endif

}  // namespace cv
