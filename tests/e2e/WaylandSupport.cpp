/*
 * Starts a private headless sway and wraps the command-line tools that act on it. The constructor
 * writes a configuration, launches the compositor and polls until its two sockets exist and
 * swaymsg gets an answer; the queries, screenshots and key presses rely on the socket paths found
 * there, so a caller checks Ok() first. Each of these runs a short-lived client with ClientEnv()
 * and reports failure through its return value. Windows and outputs are read afresh from sway's
 * JSON on each call, which is why the waiting methods simply ask again.
 */
#include "e2e/WaylandSupport.h"

#include <signal.h>
#include <unistd.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cctype>
#include <regex>
#include <set>
#include <thread>

namespace fs = std::filesystem;

namespace cvtest::e2e {
namespace {

// sway will not run as root; a test run as root runs it as nobody.
constexpr uid_t kNobody = 65534;

// The uid doubles as the group id, matching the process options below, which set uid and gid to
// the same number.
void Chown(const fs::path& path, uid_t uid) {
  if (chown(path.c_str(), uid, uid) != 0) throw std::runtime_error("chown failed for " + path.string());
}

// The first entry of `folder` whose name starts with `prefix` and is a socket.
std::string FindSocket(const fs::path& folder, const std::string& prefix) {
  std::error_code ec;
  // With the error code, a folder that cannot be opened gives an empty loop, and the empty result
  // means "not yet" to the polling caller. The socket test matters because libwayland puts a lock
  // file beside its socket: wayland-1.lock has the prefix too.
  for (const auto& e : fs::directory_iterator(folder, ec))
    if (e.path().filename().string().starts_with(prefix) && e.is_socket(ec)) return e.path().string();
  return {};
}

Rect RectOf(const QJsonObject& r) {
  return {r.value("x").toInt(), r.value("y").toInt(), r.value("width").toInt(), r.value("height").toInt()};
}

// Every node of the tree that has a surface (a pid), with the output it lies on.
void CollectWindows(const QJsonObject& node, const std::string& output, std::vector<SwayWindow>& out) {
  const std::string type = node.value("type").toString().toStdString();
  // An output node replaces the name handed down and other nodes pass it on, so a window under
  // HEADLESS-2 gets that name however deeply its containers are nested.
  const std::string here = type == "output" ? node.value("name").toString().toStdString() : output;
  if ((type == "con" || type == "floating_con") && node.contains("pid")) {
    SwayWindow w;
    w.name = node.value("name").toString().toStdString();
    w.appId = node.value("app_id").toString().toStdString();
    w.pid = static_cast<pid_t>(node.value("pid").toInt());
    w.area = RectOf(node.value("rect").toObject());
    // fullscreen_mode is a number, not a flag: 1 fills the workspace and 2 all outputs, and both
    // count as full screen.
    w.fullscreen = node.value("fullscreen_mode").toInt() != 0;
    w.visible = node.value("visible").toBool();
    w.focused = node.value("focused").toBool();
    w.output = here;
    out.push_back(std::move(w));
  }
  // Floating windows hang in a list of their own, so following "nodes" alone would miss them. A
  // missing list reads as an empty array, which ends the recursion.
  for (const char* children : {"nodes", "floating_nodes"})
    for (const QJsonValue& child : node.value(children).toArray()) CollectWindows(child.toObject(), here, out);
}

}  // namespace

// A missing or failing sway leaves ok_ false with the reason in error_, so a test can skip;
// trouble preparing the folders or the configuration throws instead.
Sway::Sway(int width, int height, std::vector<std::string> configLines) : width_(width), height_(height) {
  if (!OnPath("sway")) {
    error_ = "sway is not installed (Debian package sway; scripts/deps installs it)";
    return;
  }
  const bool root = geteuid() == 0;
  home_ = dir_.path() / "sway";
  runtime_ = home_ / "run";
  clientRuntime_ = dir_.path() / "client-run";
  fs::create_directories(runtime_);
  fs::create_directories(clientRuntime_);
  fs::permissions(runtime_, fs::perms::owner_all);
  fs::permissions(clientRuntime_, fs::perms::owner_all);
  std::string config = "xwayland disable\n"
                       "default_border none\n"
                       "focus_follows_mouse no\n"
                       "output HEADLESS-1 resolution " + std::to_string(width) + "x" + std::to_string(height) +
                       " position 0 0 bg #404040 solid_color\n";
  for (const std::string& line : configLines) config += line + "\n";
  const fs::path configFile = home_ / "config";
  WriteFile(configFile, config);
  if (root) {
    // nobody must reach its folders through the test's own (mode 0700, owned by root).
    fs::permissions(dir_.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    // clientRuntime_ is left out on purpose of ownership: the clients run as the test's own user
    // and write there. The configuration is handed over after it is written.
    for (const fs::path& p : {home_, runtime_, configFile}) Chown(p, kNobody);
  }
  ProcessOptions options;
  options.env = {"HOME=" + home_.string(),
                 "XDG_RUNTIME_DIR=" + runtime_.string(),
                 "XDG_CONFIG_HOME=" + (home_ / "config-home").string(),
                 "WLR_BACKENDS=headless",
                 "WLR_RENDERER=pixman",
                 "WLR_LIBINPUT_NO_DEVICES=1",
                 "WAYLAND_DISPLAY=",
                 "DISPLAY=",
                 // Taken as the IPC socket's path when no file is there yet.
                 "SWAYSOCK=" + (runtime_ / "sway-ipc.sock").string()};
  options.log = dir_.file("sway.log");
  if (root) options.uid = options.gid = kNobody;
  server_ = std::make_unique<Process>(std::vector<std::string>{"sway", "-c", configFile.string()}, options);

  // Ready once both sockets exist and the IPC answers.
  const bool ready = Eventually(
      [&] {
        // A dead server ends the wait at once instead of using up the 20 s; the check after the
        // wait tells this apart from success.
        if (!server_->Running()) return true;
        if (socket_.empty()) socket_ = FindSocket(runtime_, "wayland-");
        if (ipcSocket_.empty()) ipcSocket_ = FindSocket(runtime_, "sway-ipc.");
        // The order counts: Msg() passes ipcSocket_ to swaymsg, so it may run only once that path
        // is known.
        return !socket_.empty() && !ipcSocket_.empty() && Msg({"-t", "get_outputs"}).exitCode == 0;
      },
      20s);
  if (!ready || !server_->Running()) {
    error_ = "sway did not start (headless, pixman): " + Log();
    server_.reset();
    return;
  }
  ok_ = true;
}

Sway::~Sway() {
  // sway gets 5 s to end by itself. server_ is declared after dir_ and so is destroyed before it,
  // which keeps the folder in place while the process may still use it.
  if (server_) {
    server_->Signal(SIGTERM);
    if (server_->WaitExit(5s) == kStillRunning) server_.reset();  // killed with its group
  }
}

pid_t Sway::Pid() const { return server_ ? server_->Pid() : 0; }

std::string Sway::Log() const {
  try {
    return ReadFile(dir_.file("sway.log"));
  } catch (const std::exception&) {
    return "";
  }
}

std::vector<std::string> Sway::ClientEnv() const {
  return {WaylandDisplayEnv(), "XDG_RUNTIME_DIR=" + clientRuntime_.string(), "SWAYSOCK=" + ipcSocket_, "DISPLAY="};
}

RunResult Sway::Msg(const std::vector<std::string>& args) const {
  // timeout ends a hung swaymsg after 20 s and exits with 124, so callers see a stuck compositor
  // as an ordinary non-zero exit code.
  std::vector<std::string> argv = {"timeout", "20", "swaymsg", "-s", ipcSocket_};
  argv.insert(argv.end(), args.begin(), args.end());
  return Run(argv, ClientEnv());
}

std::vector<SwayWindow> Sway::Windows() const {
  const RunResult r = Msg({"-r", "-t", "get_tree"});
  std::vector<SwayWindow> windows;
  // An empty list stands for a failed query as well as for no windows; WaitForWindow() treats both
  // as a reason to ask again.
  if (r.exitCode != 0) return windows;
  const QJsonDocument tree = QJsonDocument::fromJson(QByteArray::fromStdString(r.out));
  CollectWindows(tree.object(), "", windows);
  return windows;
}

std::vector<SwayOutput> Sway::Outputs() const {
  const RunResult r = Msg({"-r", "-t", "get_outputs"});
  std::vector<SwayOutput> outputs;
  if (r.exitCode != 0) return outputs;
  for (const QJsonValue& v : QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).array()) {
    const QJsonObject o = v.toObject();
    outputs.push_back({o.value("name").toString().toStdString(), RectOf(o.value("rect").toObject()),
                       o.value("scale").toDouble(1), o.value("active").toBool()});
  }
  return outputs;
}

std::optional<SwayWindow> Sway::WaitForWindow(const std::string& name, std::chrono::milliseconds limit) const {
  // The pattern is searched for anywhere in the title, so "Waters" finds "Demo Waters"; anchor it
  // with ^ and $ for an exact match. A malformed pattern throws before any waiting.
  const std::regex pattern(name);
  std::optional<SwayWindow> found;
  Eventually(
      [&] {
        for (const SwayWindow& w : Windows())
          if (w.visible && std::regex_search(w.name, pattern)) {
            found = w;
            return true;
          }
        return false;
      },
      limit);
  return found;
}

std::optional<std::string> Sway::CreateOutput(int width, int height) {
  // create_output's reply is not used for the name. The new output is the one absent from this
  // earlier list, so the list must be taken before the command.
  std::set<std::string> before;
  for (const SwayOutput& o : Outputs()) before.insert(o.name);
  if (Msg({"create_output"}).exitCode != 0) return std::nullopt;
  std::optional<std::string> added;
  Eventually([&] {
    for (const SwayOutput& o : Outputs())
      if (!before.count(o.name)) added = o.name;
    return added.has_value();
  });
  if (!added) return std::nullopt;
  if (Msg({"output", *added, "resolution", std::to_string(width) + "x" + std::to_string(height)}).exitCode != 0)
    return std::nullopt;
  return added;
}

cv::Bitmap32 Sway::Screenshot(const std::string& output) const {
  // Each call overwrites the same file, so screenshots of one Sway must not be taken at the same
  // time.
  const std::string file = (clientRuntime_ / "shot.ppm").string();
  std::vector<std::string> argv = {"timeout", "20", "grim", "-t", "ppm"};
  if (!output.empty()) argv.insert(argv.end(), {"-o", output});
  argv.push_back(file);
  if (Run(argv, ClientEnv()).exitCode != 0) return cv::Bitmap32();
  try {
    return DecodePpm(ReadFile(file));
  } catch (const std::exception&) {
    return cv::Bitmap32();
  }
}

bool Sway::SaveScreenshot(const fs::path& path, const std::string& output) const {
  std::vector<std::string> argv = {"timeout", "20", "grim", "-t", "png"};
  if (!output.empty()) argv.insert(argv.end(), {"-o", output});
  argv.push_back(path.string());
  return Run(argv, ClientEnv()).exitCode == 0;
}

bool Sway::Type(const std::string& text) const {
  return Run({"timeout", "20", "wtype", "-s", "1500", text}, ClientEnv()).exitCode == 0;
}

bool Sway::Key(const std::string& keyName) const {
  return Run({"timeout", "20", "wtype", "-s", "1500", "-k", keyName}, ClientEnv()).exitCode == 0;
}

cv::Bitmap32 DecodePpm(const std::string& bytes) {
  // "P6", whitespace, width, height and maxval as decimal text (comments start with #), one
  // whitespace character, then the rows of RGB bytes.
  size_t at = 0;
  const auto skipSpace = [&] {
    while (at < bytes.size()) {
      // The comment is skipped up to its newline, which the next round takes as whitespace.
      if (bytes[at] == '#') {
        while (at < bytes.size() && bytes[at] != '\n') ++at;
      } else if (std::isspace(static_cast<unsigned char>(bytes[at]))) {
        ++at;
      } else {
        break;
      }
    }
  };
  const auto number = [&]() -> long {
    skipSpace();
    long v = 0;
    size_t digits = 0;
    // Seven digits keep the value below 10,000,000, so it cannot overflow a long. A longer number
    // is cut, yet still exceeds the 16384 limit unless it has leading zeros.
    while (at < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[at])) && digits < 7) {
      v = v * 10 + (bytes[at++] - '0');
      ++digits;
    }
    // -1 marks a missing number and fails the checks on size and maxval below.
    return digits ? v : -1;
  };
  if (bytes.size() < 2 || bytes[0] != 'P' || bytes[1] != '6') return {};
  at = 2;
  // Declarators are initialised from left to right, so the three calls read the header's fields in
  // file order.
  const long w = number(), h = number(), maxval = number();
  // The limits also bound the size calculation: 16384 x 16384 x 3 is 805,306,368, which fits in 32
  // bits.
  if (w <= 0 || h <= 0 || w > 16384 || h > 16384 || maxval != 255 || at >= bytes.size() ||
      !std::isspace(static_cast<unsigned char>(bytes[at])))
    return {};
  // Exactly one character is skipped. skipSpace() here could swallow pixels, since a byte of 32
  // looks like a space and 35 like a #.
  ++at;
  // at is at most bytes.size() here, so the subtraction cannot wrap. A 2 x 1 picture needs 6
  // bytes; extra ones are ignored.
  if (bytes.size() - at < static_cast<size_t>(w) * static_cast<size_t>(h) * 3) return {};
  cv::Bitmap32 out(static_cast<int>(w), static_cast<int>(h));
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data() + at);
  for (int y = 0; y < h; ++y) {
    // The source rows have no padding, so p runs straight on, while the target row is looked up
    // each time.
    uint32_t* row = out.Row(y);
    for (int x = 0; x < w; ++x, p += 3) row[x] = cv::Rgb(p[0], p[1], p[2]);
  }
  return out;
}

std::vector<std::string> WaylandEnv(const DemoCopy& demo, const Sway& sway, const std::vector<std::string>& extra) {
  std::vector<std::string> env = {sway.WaylandDisplayEnv(),      "DISPLAY=",
                                  "TMPDIR=" + demo.tmp,          "XDG_RUNTIME_DIR=" + demo.tmp,
                                  "XDG_CONFIG_HOME=" + demo.config, "SDL_AUDIODRIVER=dummy",
                                  "QT_QPA_PLATFORM=wayland",     "LANG=C",
                                  // A sanitizer build: the toolkit's Wayland plugin leaks from a
                                  // frame the fast unwinder cannot name (a module unloaded at
                                  // exit); the slow one finds the toolkit's library above it.
                                  "LSAN_OPTIONS=fast_unwind_on_malloc=0:suppressions=" +
                                      (SourceDir() / "tests/lsan.supp").string()};
  // SWAYSOCK is not in this list, unlike in ClientEnv(); a test whose program talks to sway's IPC
  // adds it through extra.
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

}  // namespace cvtest::e2e
