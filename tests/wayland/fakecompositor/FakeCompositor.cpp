// A compositor of the least the wallpaper needs (wl_compositor, wl_shm, wl_output, the layer
// shell), for the one thing sway 1.7 cannot do: take an output away. Commands come through the
// FIFO named by its one argument, one a line, answered on stdout:
//
//   add NAME W H     a new output of W x H pixels ("added NAME")
//   remove NAME      its layer surfaces closed, its global removed ("removed NAME")
//   frames NAME      "frames NAME N PIXEL": the buffers committed on that output's surfaces,
//                    and the pixel at the centre of the last one (hex)
//
// It starts with no output and prints "socket NAME" once clients may connect. With
// --no-layer-shell it offers no layer shell, as GNOME's and KDE's compositors do not. Frame callbacks
// are answered 16 ms after the commit.
#include <wayland-server.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// Surfaces, outputs and waiting frame callbacks live in shared lists that one event loop works on,
// so nothing is locked. Client requests reach the handler tables, where a commit configures the
// layer surface, takes the attached buffer and queues its callbacks for a repeating timer to
// answer. FIFO lines reach Command, which adds, removes or reports outputs. Resource destructors
// keep the lists free of dangling pointers. The macro is needed because the generated C header
// uses the C++ keyword namespace as a parameter name; it must be undefined again before the real
// namespace below.
#define namespace layer_namespace
#include "wlr-layer-shell-unstable-v1-server-protocol.h"
#undef namespace

namespace {

struct Output;
// Owned by its wl_surface resource: made in create_surface and deleted in SurfaceGone, while the
// surfaces list only borrows it. output is null until a layer surface names one, and again once
// that output or the layer surface goes.
struct Surface {
  wl_resource* resource = nullptr;
  wl_resource* pending = nullptr;  // the buffer attached since the last commit
  wl_resource* current = nullptr;
  std::vector<wl_resource*> callbacks;
  wl_resource* layer = nullptr;
  Output* output = nullptr;
  // Set by the first commit that finds a layer and an output, so the size is sent once and not at
  // each commit.
  bool configured = false;
};

struct Output {
  std::string name;
  int width = 0, height = 0;
  wl_global* global = nullptr;
  bool removed = false;  // kept, so that clients' wl_output objects never point at freed memory
  long frames = 0;
  uint32_t centre = 0;
};

wl_display* display = nullptr;
std::list<std::unique_ptr<Output>> outputs;
std::list<Surface*> surfaces;
// Entries may be null: ForgetCallback blanks a slot instead of erasing it.
std::vector<wl_resource*> due;  // frame callbacks to answer at the next tick
uint32_t serial = 1;

void Unlist(Surface* s) { surfaces.remove(s); }

// ---- wl_region -------------------------------------------------------------------------------
const struct wl_region_interface kRegion = {
    [](wl_client*, wl_resource* r) { wl_resource_destroy(r); },
    [](wl_client*, wl_resource*, int32_t, int32_t, int32_t, int32_t) {},
    [](wl_client*, wl_resource*, int32_t, int32_t, int32_t, int32_t) {},
};

// ---- wl_surface ------------------------------------------------------------------------------
// A callback whose resource went away before it was answered.
void ForgetCallback(wl_resource* r) {
  // Slots are blanked, not erased, because the timer and SurfaceGone destroy callbacks while they
  // iterate these same vectors, and an erase would invalidate their iterators.
  for (auto& cb : due)
    if (cb == r) cb = nullptr;
  // Callbacks requested but not yet committed are still with their surface, not in due.
  for (Surface* s : surfaces)
    for (auto& cb : s->callbacks)
      if (cb == r) cb = nullptr;
}

Surface* SurfaceOf(wl_resource* r) { return static_cast<Surface*>(wl_resource_get_user_data(r)); }

// The entries are matched to requests by position, in protocol order. Ignored requests still need
// an empty function, since libwayland aborts on a null handler.
const struct wl_surface_interface kSurface = {
    [](wl_client*, wl_resource* r) { wl_resource_destroy(r); },
    [](wl_client*, wl_resource* r, wl_resource* buffer, int32_t, int32_t) { SurfaceOf(r)->pending = buffer; },
    [](wl_client*, wl_resource*, int32_t, int32_t, int32_t, int32_t) {},
    [](wl_client* client, wl_resource* r, uint32_t id) {
      wl_resource* cb = wl_resource_create(client, &wl_callback_interface, 1, id);
      wl_resource_set_implementation(cb, nullptr, nullptr, ForgetCallback);
      SurfaceOf(r)->callbacks.push_back(cb);
    },
    [](wl_client*, wl_resource*, wl_resource*) {},
    [](wl_client*, wl_resource*, wl_resource*) {},
    [](wl_client*, wl_resource* r) {
      Surface* s = SurfaceOf(r);
      // A layer-shell client first commits without a buffer and waits for this configure before it
      // draws. An output added as 800 x 600 sends 800 and 600 here.
      if (s->layer && !s->configured && s->output) {
        s->configured = true;
        zwlr_layer_surface_v1_send_configure(s->layer, serial++, static_cast<uint32_t>(s->output->width),
                                             static_cast<uint32_t>(s->output->height));
      }
      if (s->pending) {
        // The old buffer is released only when a different one replaces it; committing the same
        // buffer again sends no release.
        if (s->current && s->current != s->pending) wl_buffer_send_release(s->current);
        s->current = s->pending;
        s->pending = nullptr;
        // After a remove the output is null, so late commits still swap buffers but are no longer
        // counted.
        if (s->output) {
          ++s->output->frames;
          // Null for a buffer that is not shared memory: the frame still counts, but centre keeps
          // its earlier value.
          if (wl_shm_buffer* shm = wl_shm_buffer_get(s->current)) {
            wl_shm_buffer_begin_access(shm);
            const int w = wl_shm_buffer_get_width(shm), h = wl_shm_buffer_get_height(shm);
            const auto* px = static_cast<const uint32_t*>(wl_shm_buffer_get_data(shm));
            // Stride is in bytes and a pixel takes four, so the row offset is stride / 4. For 800
            // x 600 with stride 3200 the index is 300 * 800 + 400 = 240400.
            s->output->centre = px[static_cast<size_t>(h / 2) * static_cast<size_t>(wl_shm_buffer_get_stride(shm) / 4) + w / 2];
            wl_shm_buffer_end_access(shm);
          }
        }
      }
      // Callbacks are passed on even when the commit brought no buffer. From here they no longer
      // depend on the surface and are answered even if it is destroyed first.
      for (wl_resource* cb : s->callbacks) due.push_back(cb);
      s->callbacks.clear();
    },
    [](wl_client*, wl_resource*, int32_t) {},
    [](wl_client*, wl_resource*, int32_t) {},
    [](wl_client*, wl_resource*, int32_t, int32_t, int32_t, int32_t) {},
    [](wl_client*, wl_resource*, int32_t, int32_t) {},
};

void SurfaceGone(wl_resource* r) {
  Surface* s = SurfaceOf(r);
  // The surface must still be listed and alive here, as each destroy runs ForgetCallback, which
  // walks the list. Unlisting comes before the delete so that later walks never meet freed memory.
  for (wl_resource* cb : s->callbacks) wl_resource_destroy(cb);
  Unlist(s);
  delete s;
}

// ---- wl_compositor ---------------------------------------------------------------------------
const struct wl_compositor_interface kCompositor = {
    [](wl_client* client, wl_resource* r, uint32_t id) {
      auto* s = new Surface;
      s->resource = wl_resource_create(client, &wl_surface_interface, wl_resource_get_version(r), id);
      wl_resource_set_implementation(s->resource, &kSurface, s, SurfaceGone);
      surfaces.push_back(s);
    },
    [](wl_client* client, wl_resource* r, uint32_t id) {
      wl_resource* region = wl_resource_create(client, &wl_region_interface, wl_resource_get_version(r), id);
      wl_resource_set_implementation(region, &kRegion, nullptr, nullptr);
    },
};

// ---- the layer shell -------------------------------------------------------------------------
const struct zwlr_layer_surface_v1_interface kLayerSurface = {
    [](wl_client*, wl_resource*, uint32_t, uint32_t) {},
    [](wl_client*, wl_resource*, uint32_t) {},
    [](wl_client*, wl_resource*, int32_t) {},
    [](wl_client*, wl_resource*, int32_t, int32_t, int32_t, int32_t) {},
    [](wl_client*, wl_resource*, uint32_t) {},
    [](wl_client*, wl_resource*, wl_resource*) {},
    [](wl_client*, wl_resource*, uint32_t) {},
    [](wl_client*, wl_resource* r) { wl_resource_destroy(r); },
    [](wl_client*, wl_resource*, uint32_t) {},
};

// Searches the list instead of using the resource's user data, because the surface may have been
// deleted before its layer surface.
void LayerGone(wl_resource* r) {
  for (Surface* s : surfaces)
    if (s->layer == r) {
      s->layer = nullptr;
      s->output = nullptr;
    }
}

const struct zwlr_layer_shell_v1_interface kLayerShell = {
    [](wl_client* client, wl_resource* r, uint32_t id, wl_resource* surface, wl_resource* output, uint32_t,
       const char*) {
      Surface* s = SurfaceOf(surface);
      s->layer = wl_resource_create(client, &zwlr_layer_surface_v1_interface, wl_resource_get_version(r), id);
      wl_resource_set_implementation(s->layer, &kLayerSurface, s, LayerGone);
      s->output = output ? static_cast<Output*>(wl_resource_get_user_data(output)) : nullptr;
    },
    [](wl_client*, wl_resource* r) { wl_resource_destroy(r); },
};

// ---- wl_output -------------------------------------------------------------------------------
const struct wl_output_interface kOutput = {[](wl_client*, wl_resource* r) { wl_resource_destroy(r); }};

// Runs for each bind by a client and sends the whole description at once. Scale and done exist
// from version 2 and name from version 4, so older binds must not get them; done comes last to
// close the batch.
void BindOutput(wl_client* client, void* data, uint32_t version, uint32_t id) {
  auto* o = static_cast<Output*>(data);
  wl_resource* r = wl_resource_create(client, &wl_output_interface, static_cast<int>(version), id);
  // The resource keeps pointing at the output only while it exists (see Remove).
  wl_resource_set_implementation(r, &kOutput, o, nullptr);
  wl_output_send_geometry(r, 0, 0, 0, 0, WL_OUTPUT_SUBPIXEL_UNKNOWN, "cvtest", o->name.c_str(),
                          WL_OUTPUT_TRANSFORM_NORMAL);
  // The refresh rate is in millihertz, so 60000 means 60 Hz.
  wl_output_send_mode(r, WL_OUTPUT_MODE_CURRENT, o->width, o->height, 60000);
  if (version >= 2) wl_output_send_scale(r, 1);
  if (version >= 4) wl_output_send_name(r, o->name.c_str());
  if (version >= 2) wl_output_send_done(r);
}

// Skips removed outputs, so a name can be added again after its removal and then means the new
// output.
Output* Find(const std::string& name) {
  for (auto& o : outputs)
    if (o->name == name && !o->removed) return o.get();
  return nullptr;
}

void Command(const std::string& line) {
  std::istringstream in(line);
  std::string what, name;
  in >> what >> name;
  if (what == "add") {
    auto o = std::make_unique<Output>();
    o->name = name;
    in >> o->width >> o->height;
    // The global keeps the raw pointer. Moving the unique_ptr into the list leaves the Output at
    // the same address, so it stays valid.
    o->global = wl_global_create(display, &wl_output_interface, 4, o.get(), BindOutput);
    outputs.push_back(std::move(o));
    std::printf("added %s\n", name.c_str());
  } else if (what == "remove") {
    Output* o = Find(name);
    // An unknown or already removed name gets no answer at all.
    if (!o) return;
    for (Surface* s : surfaces)
      if (s->output == o && s->layer) {
        zwlr_layer_surface_v1_send_closed(s->layer);
        s->output = nullptr;
      }
    wl_global_destroy(o->global);
    o->removed = true;
    // Says that the events are queued; they are sent when the event loop next flushes its clients,
    // so a client may not have seen them yet.
    std::printf("removed %s\n", name.c_str());
  } else if (what == "frames") {
    const Output* o = Find(name);
    // An unknown or removed output gives -1 and 000000. The mask drops the top byte, so 0xFF336699
    // prints as 336699.
    std::printf("frames %s %ld %06x\n", name.c_str(), o ? o->frames : -1L, o ? o->centre & 0xFFFFFF : 0u);
  }
  // Piped stdout is block buffered, so without the flush a test waiting for the answer would not
  // see it.
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const bool layerShell = !(argc == 3 && std::strcmp(argv[2], "--no-layer-shell") == 0);
  // Three arguments pass only when the last is the flag; any other word there leaves layerShell
  // true and ends in the usage text.
  if (argc != 2 && layerShell) {
    std::fprintf(stderr, "usage: fake_compositor COMMAND-FIFO [--no-layer-shell]\n");
    return 2;
  }
  // Read and write: the FIFO never reaches its end when a writer closes it.
  const int commands = open(argv[1], O_RDWR | O_CLOEXEC);
  if (commands < 0) {
    std::fprintf(stderr, "fake compositor: cannot open %s\n", argv[1]);
    return 1;
  }
  display = wl_display_create();
  const char* socket = wl_display_add_socket_auto(display);
  if (!socket) {
    std::fprintf(stderr, "fake compositor: no socket (XDG_RUNTIME_DIR?)\n");
    return 1;
  }
  wl_display_init_shm(display);
  wl_global_create(display, &wl_compositor_interface, 4, nullptr, [](wl_client* client, void*, uint32_t version, uint32_t id) {
    wl_resource* r = wl_resource_create(client, &wl_compositor_interface, static_cast<int>(version), id);
    wl_resource_set_implementation(r, &kCompositor, nullptr, nullptr);
  });
  if (layerShell)
    wl_global_create(display, &zwlr_layer_shell_v1_interface, 4, nullptr,
                   [](wl_client* client, void*, uint32_t version, uint32_t id) {
                     wl_resource* r =
                         wl_resource_create(client, &zwlr_layer_shell_v1_interface, static_cast<int>(version), id);
                     wl_resource_set_implementation(r, &kLayerShell, nullptr, nullptr);
                   });
  wl_event_loop* loop = wl_display_get_event_loop(display);
  // Static because the callback is a plain C function pointer and cannot capture. It keeps an
  // unfinished line between reads: "add A 800 600\nrem" runs one command and leaves "rem" for the
  // next read.
  static std::string input;
  wl_event_loop_add_fd(loop, commands, WL_EVENT_READABLE, [](int fd, uint32_t, void*) {
    char buf[256];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) {
      wl_display_terminate(display);
      return 0;
    }
    input.append(buf, static_cast<size_t>(n));
    for (size_t end; (end = input.find('\n')) != std::string::npos; input.erase(0, end + 1)) Command(input.substr(0, end));
    return 0;
  }, nullptr);
  static wl_event_source* tick = nullptr;
  tick = wl_event_loop_add_timer(loop, [](void*) {
    for (wl_resource* cb : due)
      if (cb) {
        wl_callback_send_done(cb, 0);
        wl_resource_destroy(cb);
      }
    due.clear();
    // Wayland timers fire once, so each tick arms the next. The ticks run independently of
    // commits: one made 10 ms after a tick is answered about 6 ms later.
    wl_event_source_timer_update(tick, 16);
    return 0;
  }, nullptr);
  wl_event_source_timer_update(tick, 16);
  std::printf("socket %s\n", socket);
  std::fflush(stdout);
  wl_display_run(display);
  // Clients go first, since wl_display_destroy does not destroy them; their resource destructors
  // still use the lists above.
  wl_display_destroy_clients(display);
  wl_display_destroy(display);
  return 0;
}
