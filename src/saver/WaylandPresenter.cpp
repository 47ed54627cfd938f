#include "saver/WaylandPresenter.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>


#if CV_HAVE_WAYLAND_SHOW
#include <qpa/qplatformnativeinterface.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include "platform/BigBuffers.h"
#endif

namespace cv {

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

  PixelView View() const { return PixelView{pixels, width, height, stride}; }
  ~Buffer() {
    if (buffer) wl_buffer_destroy(buffer);
    if (pixels) munmap(pixels, bytes);
  }
};

namespace {

// The most rectangles a commit reports as damage, each band of rows joined whatever its gaps.
constexpr size_t kMostDamageRects = 16;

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
  frames_.SetBuffers({});
}

int WaylandPresenter::MakeBuffer() {
  auto b = std::make_unique<Buffer>();
  b->width = width_;
  b->height = height_;
  b->stride = static_cast<size_t>(width_);
  b->bytes = b->stride * 4 * static_cast<size_t>(height_);
  const int fd = memfd_create("cvsaver-show", MFD_CLOEXEC);
  if (fd < 0) return -1;
  if (ftruncate(fd, static_cast<off_t>(b->bytes)) != 0) {
    close(fd);
    return -1;
  }
  void* pixels = mmap(nullptr, b->bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (pixels == MAP_FAILED) {
    close(fd);
    return -1;
  }
  b->pixels = static_cast<uint32_t*>(pixels);
  // Backed in one call rather than one fault per page as the first frame is drawn.
  PrepareForWriting(pixels, b->bytes);
  wl_shm_pool* pool = wl_shm_create_pool(globals_->shm, fd, static_cast<int32_t>(b->bytes));
  close(fd);
  b->buffer = wl_shm_pool_create_buffer(pool, 0, width_, height_, static_cast<int32_t>(b->stride * 4),
                                        WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);
  if (!b->buffer) return -1;
  wl_buffer_add_listener(b->buffer, &kBufferListener, b.get());
  frames_.AddBuffer(b->View());
  buffers_.push_back(std::move(b));
  return static_cast<int>(buffers_.size()) - 1;
}

int WaylandPresenter::FreeBuffer() {
  // Buffers of 8 MB at 1080p: two take turns when the compositor reads each until the next
  // commit; a third or fourth only while the compositor holds on longer.
  constexpr size_t kMostBuffers = 4;
  const auto busy = [this](int i) { return buffers_[static_cast<size_t>(i)]->busy; };
  for (int attempt = 0; attempt < 50; ++attempt) {
    if (const int free = frames_.FreeBuffer(busy); free >= 0) return free;
    if (buffers_.size() < kMostBuffers) return MakeBuffer();
    // Every buffer is read: wait for the compositor to release one.
    if (wl_display_roundtrip(globals_->display) < 0) return -1;
  }
  return -1;
}

void WaylandPresenter::Present(const ShowFrame& frame) {
  const int w = frame.ScreenWidth, h = frame.ScreenHeight;
  if (w <= 0 || h <= 0) return;
  if (w != width_ || h != height_) {
    DropBuffers();
    width_ = w;
    height_ = h;
  }
  const int free = FreeBuffer();
  if (free < 0) {
    // No buffer to draw into: the frame goes to the image of our own, drawn by the toolkit,
    // and the next one into a buffer starts afresh (the buffers do not hold this one).
    std::vector<PixelView> views;
    for (const auto& b : buffers_) views.push_back(b->View());
    frames_.SetBuffers(std::move(views));
    ImagePresenter::Present(frame);
    return;
  }
  frames_.DrawInto(free);
  frames_.Present(frame);
  if (frame.What == ShowFrame::Kind::Water && frame.Advance && frames_.ShownPicture(*frame.Shown).Data)
    ++directFrames_;
  Commit(*buffers_[static_cast<size_t>(free)]);
}

void WaylandPresenter::Commit(Buffer& b) {
  wl_surface_attach(surface_, b.buffer, 0, 0);
  // A few boxes instead of hundreds of tiles: each one is a request to send.
  CoarseDamage(frames_.Damage(), kMostDamageRects, kAnyGap, damage_);
  for (const FrameRect& r : damage_) {
    if (globals_->compositorVersion >= 4) wl_surface_damage_buffer(surface_, r.X, r.Y, r.Width, r.Height);
    else wl_surface_damage(surface_, r.X, r.Y, r.Width, r.Height);
  }
  if (callback_) wl_callback_destroy(callback_);
  callback_ = wl_surface_frame(surface_);
  wl_callback_add_listener(callback_, &kFrameListener, this);
  wl_surface_commit(surface_);
  wl_display_flush(globals_->display);
  b.busy = true;
}

void WaylandPresenter::FrameDone(void* data, wl_callback* callback, uint32_t) {
  auto* self = static_cast<WaylandPresenter*>(data);
  wl_callback_destroy(callback);
  if (self->callback_ == callback) self->callback_ = nullptr;
  if (self->frameWanted_) self->frameWanted_();
}

PixelView WaylandPresenter::ShownPicture(const Scene& scene) {
  const PixelView shown = frames_.ShownPicture(scene);
  return shown.Data ? shown : ImagePresenter::ShownPicture(scene);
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
