// A window of one opaque colour (an xdg toplevel with the app id "cvtest-window"), for the
// tests that put a window over the wallpaper: it follows the size the compositor gives it
// (tiled, floating or full screen) and runs until it is signalled.
#include <sys/mman.h>
#include <unistd.h>

#include <wayland-client.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "wayland/xdg-shell-client-protocol.h"

namespace {

// Shows one window filled with a single colour through Wayland shared memory, and redraws it
// whenever the compositor configures it. The struct is the state that the listeners share through
// their data pointer. The registry listener binds the globals, the toplevel listener stores a
// proposed size, and the surface listener, which runs after it, acknowledges, adopts that size and
// draws. The dispatch loop drives all of this until the window is closed or the connection fails.
struct Window {
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  xdg_wm_base* wm = nullptr;
  wl_surface* surface = nullptr;
  xdg_surface* xdgSurface = nullptr;
  xdg_toplevel* toplevel = nullptr;
  uint32_t colour = 0;
  // Used until the compositor proposes a size of its own.
  int width = 400, height = 300;
  int pendingWidth = 0, pendingHeight = 0;
  wl_buffer* buffer = nullptr;
  bool closed = false;

  void Draw() {
    // Four bytes per pixel: 400 x 300 gives a stride of 1600 and 480000 bytes.
    const size_t stride = static_cast<size_t>(width) * 4, bytes = stride * static_cast<size_t>(height);
    // The compositor reads the pixels through this descriptor, so they must live in shareable
    // memory rather than on the heap.
    const int fd = memfd_create("cvtest-window", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(bytes)) != 0) return;
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) return;
    auto* px = static_cast<uint32_t*>(p);
    for (size_t i = 0; i < bytes / 4; ++i) px[i] = 0xFF000000u | colour;
    munmap(p, bytes);
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<int32_t>(bytes));
    if (buffer) wl_buffer_destroy(buffer);
    buffer = wl_shm_pool_create_buffer(pool, 0, width, height, static_cast<int32_t>(stride), WL_SHM_FORMAT_XRGB8888);
    // The buffer keeps the pool's memory alive, so pool and descriptor can go at once.
    wl_shm_pool_destroy(pool);
    close(fd);
    // Attach and damage are only pending state; the commit applies both together.
    wl_surface_attach(surface, buffer, 0, 0);
    wl_surface_damage_buffer(surface, 0, 0, width, height);
    wl_surface_commit(surface);
  }
};

void Global(void* data, wl_registry* r, uint32_t name, const char* interface, uint32_t version) {
  auto& w = *static_cast<Window*>(data);
  // Version 4 is the first whose surfaces accept wl_surface_damage_buffer, which Draw calls.
  if (!std::strcmp(interface, wl_compositor_interface.name))
    w.compositor = static_cast<wl_compositor*>(wl_registry_bind(r, name, &wl_compositor_interface, 4));
  else if (!std::strcmp(interface, wl_shm_interface.name))
    w.shm = static_cast<wl_shm*>(wl_registry_bind(r, name, &wl_shm_interface, 1));
  else if (!std::strcmp(interface, xdg_wm_base_interface.name))
    w.wm = static_cast<xdg_wm_base*>(wl_registry_bind(r, name, &xdg_wm_base_interface, 1));
}
void GlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistry = {Global, GlobalRemove};

// Returning the same serial tells the compositor that the window still responds.
void Ping(void*, xdg_wm_base* wm, uint32_t serial) { xdg_wm_base_pong(wm, serial); }
const xdg_wm_base_listener kWm = {Ping};

// Ends a configure sequence. The acknowledgement has to come before the commit made in Draw, since
// that commit is the answer to it.
void SurfaceConfigure(void* data, xdg_surface* s, uint32_t serial) {
  auto& w = *static_cast<Window*>(data);
  xdg_surface_ack_configure(s, serial);
  // A zero leaves the size to the client, so 0 x 0 at the start keeps 400 x 300, and later the
  // last size stays.
  if (w.pendingWidth > 0 && w.pendingHeight > 0) {
    w.width = w.pendingWidth;
    w.height = w.pendingHeight;
  }
  w.Draw();
}
const xdg_surface_listener kSurface = {SurfaceConfigure};

void ToplevelConfigure(void* data, xdg_toplevel*, int32_t width, int32_t height, wl_array*) {
  auto& w = *static_cast<Window*>(data);
  w.pendingWidth = width;
  w.pendingHeight = height;
}
void ToplevelClose(void* data, xdg_toplevel*) { static_cast<Window*>(data)->closed = true; }
// This event and the next belong to later xdg_wm_base versions than the 1 bound above; the entries
// just complete the listener table.
void ToplevelBounds(void*, xdg_toplevel*, int32_t, int32_t) {}
void ToplevelCapabilities(void*, xdg_toplevel*, wl_array*) {}
const xdg_toplevel_listener kToplevel = {ToplevelConfigure, ToplevelClose, ToplevelBounds, ToplevelCapabilities};

}  // namespace

// Returns 1 when there is no compositor or a needed global is absent, and 0 once the loop has
// ended.
int RunSolidWindow(uint32_t colour) {
  wl_display* display = wl_display_connect(nullptr);
  if (!display) {
    std::fprintf(stderr, "window: no Wayland compositor\n");
    return 1;
  }
  Window w;
  w.colour = colour & 0xFFFFFF;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistry, &w);
  // Waits until the registry has announced its globals, so the pointers tested next are filled in.
  wl_display_roundtrip(display);
  if (!w.compositor || !w.shm || !w.wm) {
    std::fprintf(stderr, "window: the compositor lacks wl_compositor, wl_shm or xdg_wm_base\n");
    return 1;
  }
  xdg_wm_base_add_listener(w.wm, &kWm, &w);
  w.surface = wl_compositor_create_surface(w.compositor);
  w.xdgSurface = xdg_wm_base_get_xdg_surface(w.wm, w.surface);
  xdg_surface_add_listener(w.xdgSurface, &kSurface, &w);
  w.toplevel = xdg_surface_get_toplevel(w.xdgSurface);
  xdg_toplevel_add_listener(w.toplevel, &kToplevel, &w);
  xdg_toplevel_set_app_id(w.toplevel, "cvtest-window");
  xdg_toplevel_set_title(w.toplevel, "cvtest window");
  // This first commit must carry no buffer: it asks for the initial configure, and only then may
  // Draw attach one.
  wl_surface_commit(w.surface);
  std::printf("window up\n");
  // Without the flush, a process reading through a pipe would not see the line while the loop
  // runs.
  std::fflush(stdout);
  // The body is empty because the listeners do the work inside dispatch, which also sends the
  // queued requests.
  while (!w.closed && wl_display_dispatch(display) >= 0) {
  }
  wl_display_disconnect(display);
  return 0;
}
