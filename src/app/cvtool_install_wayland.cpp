// cvtool install --wayland: the lines that start a screensaver on a Wayland desktop, for the
// compositor that runs. Wayland has no screensaver daemon to register with: on sway, Hyprland
// and the other wlroots compositors swayidle starts the show on idle and the compositor's
// configuration starts the wallpaper (a layer-shell surface); GNOME and KDE Plasma run no
// third-party screensaver, so the show is started by hand there. The lines are printed for the
// user to add; no configuration file is changed.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/cvtool.h"

namespace cvtool {
namespace {

enum class Desktop { Sway, Hyprland, OtherWlroots, Gnome, Plasma, Unknown };

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// XDG_CURRENT_DESKTOP is a colon-separated list ("ubuntu:GNOME"); the sockets of sway and
// Hyprland say which one runs when it is not set (a session started by hand).
Desktop Detect(std::string& name) {
  std::vector<std::string> desktops;
  const std::string list = Lower(Env("XDG_CURRENT_DESKTOP"));
  for (size_t start = 0; start <= list.size();) {
    const size_t colon = std::min(list.find(':', start), list.size());
    if (colon > start) desktops.push_back(list.substr(start, colon - start));
    start = colon + 1;
  }
  const auto listed = [&](const char* d) {
    for (const std::string& x : desktops)
      if (x == d) return true;
    return false;
  };
  if (!Env("HYPRLAND_INSTANCE_SIGNATURE").empty() || listed("hyprland")) return Desktop::Hyprland;
  if (!Env("SWAYSOCK").empty() || listed("sway")) return Desktop::Sway;
  for (const char* other : {"river", "labwc", "wayfire", "niri", "wlroots"})
    if (listed(other)) {
      name = other;
      return Desktop::OtherWlroots;
    }
  if (listed("gnome")) return Desktop::Gnome;
  if (listed("kde")) return Desktop::Plasma;
  return Desktop::Unknown;
}

// A word for the shell: single-quoted unless it is plain.
std::string ShellWord(const std::string& text) {
  if (!text.empty() &&
      text.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._-+") == std::string::npos)
    return text;
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

struct Lines {
  std::string show;       // the show, as one shell command
  std::string wallpaper;  // the wallpaper, as one shell command
  std::string idle;       // swayidle: the show after 5 minutes without input
  std::string idleLock;   // the same, then swaylock after 10 minutes and before sleep
};

Lines MakeLines(const std::string& program) {
  Lines l;
  l.show = ShellWord(program) + " /S";
  l.wallpaper = ShellWord(program) + " --wallpaper";
  // swayidle runs each command with sh -c: the show's command is one word of it. With a lock
  // to follow, swayidle must not wait for the show (-w waits for a command's end), so the
  // show goes to the background; -w stays for the lock before sleep.
  l.idle = "swayidle -w timeout 300 " + ShellWord(l.show);
  l.idleLock = "swayidle -w timeout 300 " + ShellWord(l.show + " &") +
               " timeout 600 'swaylock -f' before-sleep 'swaylock -f'";
  return l;
}

void PrintWlroots(const Lines& l, const char* file, const char* prefix, const char* reload) {
  std::printf("add these lines to %s,\nthen %s. cvtool changes no configuration file.\n\n", file, reload);
  std::printf("# The screensaver after 5 minutes without input (input ends it):\n%s%s\n", prefix, l.idle.c_str());
  std::printf("# Or the screensaver after 5 minutes, then swaylock after 10 and before sleep:\n%s%s\n", prefix,
              l.idleLock.c_str());
  std::printf("# The water as the desktop background of every output, in place of a wallpaper:\n%s%s\n", prefix,
              l.wallpaper.c_str());
}

}  // namespace

int PrintWaylandSetup(const std::string& program, const std::string& label) {
  std::string other;
  const Desktop desktop = Detect(other);
  const Lines l = MakeLines(program);
  switch (desktop) {
    case Desktop::Sway:
      std::printf("%s on sway: ", label.c_str());
      PrintWlroots(l, "~/.config/sway/config", "exec ", "reload sway (swaymsg reload)");
      break;
    case Desktop::Hyprland:
      std::printf("%s on Hyprland: ", label.c_str());
      PrintWlroots(l, "~/.config/hypr/hyprland.conf", "exec-once = ", "log in again");
      std::printf("# With hypridle instead of swayidle: a listener with timeout = 300 and\n"
                  "# on-timeout = %s\n",
                  l.show.c_str());
      break;
    case Desktop::OtherWlroots:
      std::printf("%s on %s. Start these at login (the compositor's autostart: river's init,\n"
                  "labwc's autostart, Wayfire's [autostart] section), each in the background.\n\n",
                  label.c_str(), other.c_str());
      std::printf("# The screensaver after 5 minutes without input (input ends it):\n%s\n", l.idle.c_str());
      std::printf("# Or the screensaver after 5 minutes, then swaylock after 10 and before sleep:\n%s\n",
                  l.idleLock.c_str());
      std::printf("# The water as the desktop background of every output:\n%s\n", l.wallpaper.c_str());
      break;
    case Desktop::Gnome:
      std::printf("%s on GNOME. GNOME starts no other screensaver when idle and has no layer-shell\n"
                  "protocol for a wallpaper of another program: the full-screen show runs by hand, or\n"
                  "from a keyboard shortcut (Settings, Keyboard, Custom Shortcuts) with the command\n"
                  "  %s\n",
                  label.c_str(), l.show.c_str());
      break;
    case Desktop::Plasma:
      std::printf("%s on KDE Plasma. Plasma's screen locker starts no other screensaver: the\n"
                  "full-screen show runs by hand, or from a shortcut (System Settings, Shortcuts, Add\n"
                  "New, Command or Script) with the command\n"
                  "  %s\n"
                  "The wallpaper needs the layer-shell protocol (wayland-info lists\n"
                  "zwlr_layer_shell_v1 where the compositor has it); there it starts at login with\n"
                  "  %s\n",
                  label.c_str(), l.show.c_str(), l.wallpaper.c_str());
      break;
    case Desktop::Unknown:
      std::printf("%s: no Wayland desktop found (XDG_CURRENT_DESKTOP, SWAYSOCK and\n"
                  "HYPRLAND_INSTANCE_SIGNATURE are not set). Other wlroots compositors run the same\n"
                  "commands at login. For sway, ",
                  label.c_str());
      PrintWlroots(l, "~/.config/sway/config", "exec ", "reload sway (swaymsg reload)");
      break;
  }
  return 0;
}

}  // namespace cvtool
