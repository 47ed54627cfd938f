#include "wayland/LayerShellWallpaper.h"

#include <QSocketNotifier>
#include <QTimer>

#include <sys/mman.h>
#include <unistd.h>

#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/Error.h"
#include "show/ShowController.h"
#include "show/BufferPresenter.h"
// The generated layer-shell binding names a parameter "namespace", which C++ reserves.
#define namespace layer_namespace
#include "wayland/wlr-layer-shell-unstable-v1-client-protocol.h"
#undef namespace
#include "wayland/xdg-output-unstable-v1-client-protocol.h"

namespace cv {

using Clock = ShowController::Clock;

namespace {

// One wl_shm buffer of ours: the pixels in a memfd mapped here, which the compositor reads.
struct ShmBuffer {
  wl_buffer* buffer = nullptr;
  uint32_t* pixels = nullptr;
  size_t bytes = 0;
  int width = 0, height = 0;
  bool busy = false;  // handed to the compositor and not released yet

  ~ShmBuffer() {
    if (buffer) wl_buffer_destroy(buffer);
    if (pixels) munmap(pixels, bytes);
  }
  PixelView View() const { return PixelView{pixels, width, height, static_cast<size_t>(width)}; }
};

std::string SystemMessage(int error) { return std::strerror(error); }

// The most damage rectangles a commit tells, and the gap in a band that is damaged with its
// neighbours. Measured on sway 1.7 (pixman) at 1920 x 1080 with the demo's rain, 30 fps: the
// hundreds of exact tiles cost sway 102 ticks in 8 s and the wallpaper 34; 32 rectangles cost
// sway 18 and the wallpaper 29 (16 or 64 rectangles, gaps of 64 to 256: the same within noise).
constexpr size_t kDamageRects = 32;
constexpr int kDamageGap = 128;

}  // namespace

// One wl_output and, once it is started, its background surface, buffers and show.
struct WallpaperOutput {
  LayerShellWallpaper::Connection& connection;
  uint32_t global = 0;
  wl_output* output = nullptr;
  zxdg_output_v1* xdgOutput = nullptr;
  std::string name;
  int scale = 1, pendingScale = 1;  // the output's
  bool described = false;  // its first done arrived

  wl_surface* surface = nullptr;
  zwlr_layer_surface_v1* layer = nullptr;
  int logicalWidth = 0, logicalHeight = 0;
  // The scale the buffers are made for: the output's, taken at the configure that follows its
  // change, when the surface's new logical size is known too.
  int surfaceScale = 1;
  int appliedScale = 0;  // the buffer scale the surface has been given
  bool recommit = false;  // the newest frame goes again, at the new scale
  std::vector<std::unique_ptr<ShmBuffer>> buffers;
  BufferPresenter presenter;
  std::optional<OutputInfo> info;
  std::unique_ptr<ShowController> controller;
  wl_callback* frameCallback = nullptr;
  bool waitingForBuffer = false;
  std::optional<Clock::time_point> nextStep;
  Clock::time_point lastCommit{};
  std::unique_ptr<QTimer> timer;
  std::vector<FrameRect> damage;  // what the last commit told the compositor

  explicit WallpaperOutput(LayerShellWallpaper::Connection& c) : connection(c) {}
  ~WallpaperOutput();

  int BufferWidth() const { return logicalWidth * surfaceScale; }
  int BufferHeight() const { return logicalHeight * surfaceScale; }
  void CreateSurface();
  void DestroySurface();
  void Configure(uint32_t serial, uint32_t width, uint32_t height);
  void Reconfigure();
  bool MakeBuffers();
  void Pump();
  void Commit(bool whole);
  void ArmTimer(Clock::time_point at);
};

struct LayerShellWallpaper::Connection {
  LayerShellWallpaper& owner;
  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  zwlr_layer_shell_v1* layerShell = nullptr;
  zxdg_output_manager_v1* xdgOutputs = nullptr;
  std::vector<std::unique_ptr<WallpaperOutput>> outputs;
  std::unique_ptr<QSocketNotifier> readable, writable;
  bool started = false;
  int nextId = 0;

  explicit Connection(LayerShellWallpaper& o) : owner(o) {}
  ~Connection() {
    readable.reset();
    writable.reset();
    // Each output's show ends before its surface and buffers go.
    outputs.clear();
    if (xdgOutputs) zxdg_output_manager_v1_destroy(xdgOutputs);
    if (layerShell) zwlr_layer_shell_v1_destroy(layerShell);
    if (shm) wl_shm_destroy(shm);
    if (compositor) wl_compositor_destroy(compositor);
    if (registry) wl_registry_destroy(registry);
    if (display) {
      wl_display_flush(display);
      wl_display_disconnect(display);
    }
  }

  void AddOutput(uint32_t name, uint32_t version);
  void RemoveOutput(uint32_t name);
  void DescribeOutput(WallpaperOutput& o);
  void ReadEvents();
  void Flush();
  void Fail();
  bool Broken() const { return owner.Ended(); }
};

// ---------------------------------------------------------------------------------------------
// Listeners.

namespace {

void OutputGeometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*, int32_t) {}
void OutputMode(void*, wl_output*, uint32_t, int32_t, int32_t, int32_t) {}
void OutputDone(void* data, wl_output*) {
  auto& o = *static_cast<WallpaperOutput*>(data);
  const bool first = !o.described;
  o.described = true;
  // A new scale is taken at the surface's next configure, which tells its new logical size.
  o.scale = o.pendingScale;
  if (first && o.connection.started) o.CreateSurface();
}
void OutputScale(void* data, wl_output*, int32_t factor) {
  static_cast<WallpaperOutput*>(data)->pendingScale = std::max(1, factor);
}
void OutputName(void* data, wl_output*, const char* name) {
  auto& o = *static_cast<WallpaperOutput*>(data);
  if (o.name.empty() && name) o.name = name;
}
void OutputDescription(void*, wl_output*, const char*) {}
const wl_output_listener kOutputListener = {OutputGeometry, OutputMode,  OutputDone,
                                            OutputScale,    OutputName, OutputDescription};

void XdgPosition(void*, zxdg_output_v1*, int32_t, int32_t) {}
void XdgSize(void*, zxdg_output_v1*, int32_t, int32_t) {}
void XdgDone(void*, zxdg_output_v1*) {}
void XdgName(void* data, zxdg_output_v1*, const char* name) {
  if (name) static_cast<WallpaperOutput*>(data)->name = name;
}
void XdgDescription(void*, zxdg_output_v1*, const char*) {}
const zxdg_output_v1_listener kXdgOutputListener = {XdgPosition, XdgSize, XdgDone, XdgName, XdgDescription};

void LayerConfigure(void* data, zwlr_layer_surface_v1*, uint32_t serial, uint32_t width, uint32_t height) {
  static_cast<WallpaperOutput*>(data)->Configure(serial, width, height);
}
void LayerClosed(void* data, zwlr_layer_surface_v1*) {
  // The compositor will not show this surface again (its output is going): the show ends here.
  static_cast<WallpaperOutput*>(data)->DestroySurface();
}
const zwlr_layer_surface_v1_listener kLayerListener = {LayerConfigure, LayerClosed};

void BufferRelease(void* data, wl_buffer* buffer) {
  auto& o = *static_cast<WallpaperOutput*>(data);
  for (auto& b : o.buffers)
    if (b->buffer == buffer) b->busy = false;
  if (o.waitingForBuffer) {
    o.waitingForBuffer = false;
    o.Pump();
  }
}
const wl_buffer_listener kBufferListener = {BufferRelease};

void FrameDone(void* data, wl_callback* callback, uint32_t) {
  auto& o = *static_cast<WallpaperOutput*>(data);
  wl_callback_destroy(callback);
  if (o.frameCallback == callback) o.frameCallback = nullptr;
  o.Pump();
}
const wl_callback_listener kFrameListener = {FrameDone};

void RegistryGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
  auto& c = *static_cast<LayerShellWallpaper::Connection*>(data);
  const std::string_view what = interface;
  if (what == wl_compositor_interface.name && !c.compositor) {
    // damage_buffer is version 4.
    if (version >= 4) c.compositor = static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 4));
  } else if (what == wl_shm_interface.name && !c.shm) {
    c.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  } else if (what == zwlr_layer_shell_v1_interface.name && !c.layerShell) {
    c.layerShell = static_cast<zwlr_layer_shell_v1*>(
        wl_registry_bind(registry, name, &zwlr_layer_shell_v1_interface, std::min<uint32_t>(version, 4)));
  } else if (what == zxdg_output_manager_v1_interface.name && !c.xdgOutputs) {
    c.xdgOutputs = static_cast<zxdg_output_manager_v1*>(
        wl_registry_bind(registry, name, &zxdg_output_manager_v1_interface, std::min<uint32_t>(version, 3)));
    for (auto& o : c.outputs) c.DescribeOutput(*o);
  } else if (what == wl_output_interface.name) {
    c.AddOutput(name, version);
  }
}
void RegistryGlobalRemove(void* data, wl_registry*, uint32_t name) {
  static_cast<LayerShellWallpaper::Connection*>(data)->RemoveOutput(name);
}
const wl_registry_listener kRegistryListener = {RegistryGlobal, RegistryGlobalRemove};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Outputs.

void LayerShellWallpaper::Connection::AddOutput(uint32_t name, uint32_t version) {
  auto o = std::make_unique<WallpaperOutput>(*this);
  o->global = name;
  // Version 2 has the scale and the done event; 4 the name (xdg-output gives it otherwise).
  o->output = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, std::min<uint32_t>(version, 4)));
  wl_output_add_listener(o->output, &kOutputListener, o.get());
  DescribeOutput(*o);
  outputs.push_back(std::move(o));
}

void LayerShellWallpaper::Connection::DescribeOutput(WallpaperOutput& o) {
  if (!xdgOutputs || o.xdgOutput) return;
  o.xdgOutput = zxdg_output_manager_v1_get_xdg_output(xdgOutputs, o.output);
  zxdg_output_v1_add_listener(o.xdgOutput, &kXdgOutputListener, &o);
}

void LayerShellWallpaper::Connection::RemoveOutput(uint32_t name) {
  const auto it = std::find_if(outputs.begin(), outputs.end(), [name](const auto& o) { return o->global == name; });
  if (it == outputs.end()) return;
  std::unique_ptr<WallpaperOutput> gone = std::move(*it);
  outputs.erase(it);
  gone.reset();
  Flush();
}

WallpaperOutput::~WallpaperOutput() {
  DestroySurface();
  if (xdgOutput) zxdg_output_v1_destroy(xdgOutput);
  if (output) {
    if (wl_output_get_version(output) >= 3) wl_output_release(output);
    else wl_output_destroy(output);
  }
}

void WallpaperOutput::CreateSurface() {
  LayerShellWallpaper::Connection& c = connection;
  if (surface || c.Broken()) return;
  surface = wl_compositor_create_surface(c.compositor);
  // Input passes through to the desktop: the wallpaper takes none.
  wl_region* none = wl_compositor_create_region(c.compositor);
  wl_surface_set_input_region(surface, none);
  wl_region_destroy(none);
  layer = zwlr_layer_shell_v1_get_layer_surface(c.layerShell, surface, output, ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND,
                                                c.owner.options_.Namespace.c_str());
  zwlr_layer_surface_v1_add_listener(layer, &kLayerListener, this);
  zwlr_layer_surface_v1_set_anchor(layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                              ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
  zwlr_layer_surface_v1_set_size(layer, 0, 0);
  // -1: the surface is not moved aside for panels; it lies under them.
  zwlr_layer_surface_v1_set_exclusive_zone(layer, -1);
  zwlr_layer_surface_v1_set_keyboard_interactivity(layer, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
  surfaceScale = scale;
  wl_surface_set_buffer_scale(surface, surfaceScale);
  appliedScale = surfaceScale;
  // The first commit carries no buffer: the compositor answers with the size (configure).
  wl_surface_commit(surface);
  timer = std::make_unique<QTimer>();
  timer->setSingleShot(true);
  timer->setTimerType(Qt::PreciseTimer);
  QObject::connect(timer.get(), &QTimer::timeout, [this] {
    Pump();
    connection.Flush();
  });
}

void WallpaperOutput::DestroySurface() {
  if (timer) timer->stop();
  const bool hadShow = controller != nullptr;
  if (controller) {
    controller->Close();
    controller.reset();
  }
  if (frameCallback) wl_callback_destroy(frameCallback);
  frameCallback = nullptr;
  if (layer) zwlr_layer_surface_v1_destroy(layer);
  layer = nullptr;
  if (surface) wl_surface_destroy(surface);
  surface = nullptr;
  buffers.clear();
  presenter.SetBuffers({});
  nextStep.reset();
  waitingForBuffer = false;
  timer.reset();
  if (hadShow && info && connection.owner.outputGone_) connection.owner.outputGone_(*info);
  info.reset();
}

bool WallpaperOutput::MakeBuffers() {
  buffers.clear();
  const int w = BufferWidth(), h = BufferHeight();
  const size_t stride = static_cast<size_t>(w) * 4;
  std::vector<PixelView> views;
  // Two buffers: one the compositor may still read while the next frame goes into the other.
  for (int i = 0; i < 2; ++i) {
    auto b = std::make_unique<ShmBuffer>();
    b->width = w;
    b->height = h;
    b->bytes = stride * static_cast<size_t>(h);
    const int fd = memfd_create("cvsaver-wallpaper", MFD_CLOEXEC);
    if (fd < 0) return false;
    if (ftruncate(fd, static_cast<off_t>(b->bytes)) != 0) {
      close(fd);
      return false;
    }
    void* p = mmap(nullptr, b->bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) {
      close(fd);
      return false;
    }
    b->pixels = static_cast<uint32_t*>(p);
    wl_shm_pool* pool = wl_shm_create_pool(connection.shm, fd, static_cast<int32_t>(b->bytes));
    // XRGB: the compositor takes every pixel as opaque, whatever its fourth byte holds.
    b->buffer = wl_shm_pool_create_buffer(pool, 0, w, h, static_cast<int32_t>(stride), WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);  // the request holds its own copy until it is sent
    wl_buffer_add_listener(b->buffer, &kBufferListener, this);
    views.push_back(b->View());
    buffers.push_back(std::move(b));
  }
  presenter.SetBuffers(std::move(views));
  return true;
}

void WallpaperOutput::Configure(uint32_t serial, uint32_t width, uint32_t height) {
  zwlr_layer_surface_v1_ack_configure(layer, serial);
  if (width == 0 || height == 0) return;  // anchored to every edge: the compositor decides; it has not yet
  const bool resized = static_cast<int>(width) != logicalWidth || static_cast<int>(height) != logicalHeight;
  logicalWidth = static_cast<int>(width);
  logicalHeight = static_cast<int>(height);
  if (!info) {
    surfaceScale = scale;
    if (!MakeBuffers()) {
      DestroySurface();
      return;
    }
    OutputInfo made{connection.nextId++, name, BufferWidth(), BufferHeight(), surfaceScale};
    info = made;
    std::unique_ptr<ShowController> show;
    try {
      show = connection.owner.factory_(made, presenter);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "cvsaver: error: %s\n", e.what());
    }
    if (!show) return;  // no show on this output: its surface stays unmapped
    controller = std::move(show);
    controller->SetStill(connection.owner.still_);
    controller->Start();
    nextStep = Clock::now();
    Pump();
  } else if (resized || scale != surfaceScale) {
    Reconfigure();
  }
}

// A new logical size or scale. The same buffer size (a scale that grew as the logical size
// shrank) keeps the show and its buffers: the newest frame goes again at the new scale. Else the
// show is fitted to new buffers.
void WallpaperOutput::Reconfigure() {
  surfaceScale = scale;
  if (!info || logicalWidth == 0) return;
  const int width = BufferWidth(), height = BufferHeight();
  info->Scale = surfaceScale;
  if (!controller) return;
  if (width == info->Width && height == info->Height) {
    recommit = true;
  } else {
    info->Width = width;
    info->Height = height;
    // Buffers the compositor still reads stay its own until released; ours are made anew.
    if (!MakeBuffers()) return;
    controller->Resize(width, height);
    controller->Refit();
  }
  nextStep = Clock::now();
  if (!frameCallback) Pump();
}

void WallpaperOutput::ArmTimer(Clock::time_point at) {
  if (!timer) return;
  const auto wait = std::max(at - Clock::now(), Clock::duration{});
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
  timer->start(static_cast<int>(std::min<int64_t>(ms, 1 << 30)));
}

// Steps the show when its time has come, the compositor asked for a frame and a buffer is free.
void WallpaperOutput::Pump() {
  if (!controller || frameCallback || connection.Broken() || controller->Ended()) return;
  if (recommit && presenter.Newest() >= 0) {
    recommit = false;
    Commit(true);
    return;
  }
  if (!nextStep) return;  // nothing changes until an event
  const Clock::time_point now = Clock::now();
  Clock::time_point due = *nextStep;
  const double fps = connection.owner.options_.MaxFps;
  if (fps > 0) {
    // A millisecond of slack, so a timer that fires a little early is not put off a whole frame.
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
    due = std::max(due, lastCommit + period - std::chrono::milliseconds(1));
  }
  if (now < due) {
    ArmTimer(due);
    return;
  }
  const int free = presenter.FreeBuffer([&](int i) { return buffers[static_cast<size_t>(i)]->busy; });
  if (free < 0) {
    waitingForBuffer = true;
    return;
  }
  const ShowController::StepResult result = controller->Step(now);
  nextStep = result.Next;
  if (result.Frame) {
    presenter.DrawInto(free);
    presenter.Present(*result.Frame);
    Commit(false);
    controller->Presented();
    lastCommit = now;
    return;  // the frame callback steps again
  }
  if (nextStep && !controller->Ended()) ArmTimer(*nextStep);
}

// Hands the newest frame to the compositor (whole: all of it is damaged).
void WallpaperOutput::Commit(bool whole) {
  ShmBuffer& b = *buffers[static_cast<size_t>(presenter.Newest())];
  if (appliedScale != surfaceScale) {
    wl_surface_set_buffer_scale(surface, surfaceScale);
    appliedScale = surfaceScale;
    whole = true;
  }
  wl_surface_attach(surface, b.buffer, 0, 0);
  if (whole) wl_surface_damage_buffer(surface, 0, 0, b.width, b.height);
  else {
    CoarseDamage(presenter.Damage(), kDamageRects, kDamageGap, damage);
    for (const FrameRect& r : damage) wl_surface_damage_buffer(surface, r.X, r.Y, r.Width, r.Height);
  }
  frameCallback = wl_surface_frame(surface);
  wl_callback_add_listener(frameCallback, &kFrameListener, this);
  wl_surface_commit(surface);
  b.busy = true;
  ++connection.owner.framesCommitted_;
}

// ---------------------------------------------------------------------------------------------
// The connection in the Qt event loop.

void LayerShellWallpaper::Connection::Flush() {
  if (!display || Broken()) return;
  if (wl_display_flush(display) >= 0) {
    if (writable) writable->setEnabled(false);
    return;
  }
  if (errno == EAGAIN) {
    // The socket is full: the rest goes when it can take more.
    if (writable) writable->setEnabled(true);
    return;
  }
  Fail();
}

void LayerShellWallpaper::Connection::ReadEvents() {
  if (Broken()) return;
  while (wl_display_prepare_read(display) != 0) {
    if (wl_display_dispatch_pending(display) < 0) return Fail();
  }
  if (wl_display_read_events(display) < 0) return Fail();
  if (wl_display_dispatch_pending(display) < 0) return Fail();
  Flush();
}

void LayerShellWallpaper::Connection::Fail() {
  if (Broken()) return;
  const int error = wl_display_get_error(display);
  std::string message;
  if (error == EPROTO) {
    const wl_interface* interface = nullptr;
    uint32_t id = 0;
    const uint32_t code = wl_display_get_protocol_error(display, &interface, &id);
    message = "Wayland protocol error " + std::to_string(code) + " on " + (interface ? interface->name : "an object");
  } else if (error == 0 || error == EPIPE || error == ECONNRESET) {
    message = "The Wayland compositor closed the connection";
  } else {
    message = "The connection to the Wayland compositor failed: " + SystemMessage(error);
  }
  owner.endedMessage_ = message;
  if (readable) readable->setEnabled(false);
  if (writable) writable->setEnabled(false);
  for (auto& o : outputs)
    if (o->timer) o->timer->stop();
  if (owner.ended_) owner.ended_();
}

// ---------------------------------------------------------------------------------------------

LayerShellWallpaper::LayerShellWallpaper(Options options, ControllerFactory factory)
    : options_(std::move(options)), factory_(std::move(factory)) {}

LayerShellWallpaper::~LayerShellWallpaper() = default;

void LayerShellWallpaper::Connect() {
  auto c = std::make_unique<Connection>(*this);
  const char* socket = std::getenv("WAYLAND_DISPLAY");
  c->display = wl_display_connect(nullptr);
  if (!c->display)
    throw Error("No Wayland compositor to connect to (WAYLAND_DISPLAY=" + std::string(socket ? socket : "not set") +
                "): " + SystemMessage(errno));
  c->registry = wl_display_get_registry(c->display);
  wl_registry_add_listener(c->registry, &kRegistryListener, c.get());
  // The globals, then what the bound objects say about themselves (the outputs' names and scales).
  if (wl_display_roundtrip(c->display) < 0 || wl_display_roundtrip(c->display) < 0)
    throw Error("The Wayland compositor did not answer: " + SystemMessage(wl_display_get_error(c->display)));
  if (!c->layerShell)
    throw Error(
        "The Wayland compositor has no layer-shell protocol (zwlr_layer_shell_v1): the wallpaper needs a compositor "
        "that has it, such as sway, Hyprland, river, labwc or Wayfire");
  if (!c->compositor || !c->shm) throw Error("The Wayland compositor offers no wl_compositor 4 or wl_shm");
  connection_ = std::move(c);
}

void LayerShellWallpaper::Start() {
  Connection& c = *connection_;
  if (c.started) return;
  c.started = true;
  const int fd = wl_display_get_fd(c.display);
  c.readable = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
  QObject::connect(c.readable.get(), &QSocketNotifier::activated, [&c] { c.ReadEvents(); });
  c.writable = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
  c.writable->setEnabled(false);
  QObject::connect(c.writable.get(), &QSocketNotifier::activated, [&c] { c.Flush(); });
  for (auto& o : c.outputs)
    if (o->described) o->CreateSurface();
  // Events the connection's round trips left in the queue.
  if (wl_display_dispatch_pending(c.display) < 0) return c.Fail();
  c.Flush();
}

void LayerShellWallpaper::SetStill(bool still) {
  if (still == still_) return;
  still_ = still;
  if (!connection_) return;
  for (auto& o : connection_->outputs) {
    if (!o->controller) continue;
    o->controller->SetStill(still);
    // The change shows at the next frame the compositor asks for.
    o->nextStep = Clock::now();
    o->Pump();
  }
  connection_->Flush();
}

std::vector<OutputInfo> LayerShellWallpaper::Outputs() const {
  std::vector<OutputInfo> all;
  if (!connection_) return all;
  for (const auto& o : connection_->outputs)
    if (o->controller && o->info) all.push_back(*o->info);
  return all;
}

}  // namespace cv
