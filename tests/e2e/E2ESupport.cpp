/*
 * Gives end-to-end tests a private X server, child processes, simulated mouse and keyboard input,
 * and ways to measure the screen. A test builds an Xvfb first, since its display name goes into
 * the environment of the programs that Process then starts. WaitForWindow turns a caption into a
 * window id and rectangle, and input goes through short xdotool runs aimed at screen coordinates
 * taken from that rectangle. Screenshots come from the server's frame buffer file, are decoded by
 * DecodeXwd and are compared by functions that share one sampling grid. DemoCopy supplies a copy
 * of the demo with its own temporary and settings folders, so that runs do not share state.
 */
#include "e2e/E2ESupport.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace fs = std::filesystem;

namespace cvtest::e2e {
namespace {

// The variables that choose the language of a program's messages and windows.
bool IsLanguageVariable(const std::string& entry) {
  // The equals sign belongs to each name: "LANG=" does not match "LANGUAGE=de", so that variable
  // needs its own entry.
  for (const char* name : {"LANG=", "LANGUAGE=", "LC_ALL=", "LC_MESSAGES="})
    if (entry.starts_with(name)) return true;
  return false;
}

// The test's environment with `extra` laid over it, as "NAME=value" entries. The language is
// pinned to C (English texts, whatever the caller's locale); a test that wants another sets
// LANG in `extra`.
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& extra) {
  std::vector<std::string> merged;
  for (char** e = environ; *e; ++e)
    if (!IsLanguageVariable(*e)) merged.emplace_back(*e);
  merged.emplace_back("LANG=C");
  // Later entries win: "LANG=de" in `extra` yields the prefix "LANG=", which removes the "LANG=C"
  // added above before the new entry goes in. Entries must have the form NAME=value, because the
  // text up to the equals sign decides what is replaced.
  for (const std::string& entry : extra) {
    const std::string prefix = entry.substr(0, entry.find('=') + 1);
    std::erase_if(merged, [&](const std::string& old) { return old.compare(0, prefix.size(), prefix) == 0; });
    merged.push_back(entry);
  }
  return merged;
}

// The pointers refer to the buffers inside `strings`, so the vector must outlive the result and
// stay unchanged. The closing null pointer is the end mark that exec requires.
std::vector<char*> CStrings(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// Folds both ways of ending into one number: exit code 3 gives 3, death by SIGKILL (signal 9)
// gives -9.
int StatusValue(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status); }

}  // namespace

// ---- Process -----------------------------------------------------------------------------------

Process::Process(const std::vector<std::string>& argv, ProcessOptions options) : log_(options.log) {
  // Everything the child needs is built before fork: between fork and exec a child of a
  // threaded program may only make plain system calls.
  std::vector<std::string> args = argv;
  std::vector<std::string> env = MergedEnvironment(options.env);
  std::vector<char*> argp = CStrings(args), envp = CStrings(env);
  const std::string logPath = options.log.empty() ? "/dev/null" : options.log;
  const std::string workdir = options.workdir.string();

  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed for " + argv.at(0));
  if (pid_ == 0) {
    // A group of its own, so that the end of the test also ends what the program started.
    setpgid(0, 0);
    // Both files are opened before the change of folder and user below. A relative log path
    // therefore counts from the test's own folder, and the log may lie where the target user
    // cannot write.
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // _exit leaves without running the exit handlers and stdio flushes inherited from the test.
    // Code 126 stands for a failed preparation, 127 further down for a failed exec.
    if (in < 0 || out < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    if (!workdir.empty() && chdir(workdir.c_str()) != 0) _exit(126);
    // Groups go first: once setuid has given up root, the process may no longer change them.
    if (options.gid && (setgroups(0, nullptr) != 0 || setgid(*options.gid) != 0)) _exit(126);
    if (options.uid && setuid(*options.uid) != 0) _exit(126);
    // A bare program name is looked up in the PATH of the test itself, not in the one inside
    // `envp`. The call returns only when it fails.
    execvpe(argp[0], argp.data(), envp.data());
    _exit(127);
  }
  if (pid_ > 0) setpgid(pid_, pid_);  // also here, so that no kill can come before the child's
}

Process::Process(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                 const std::string& log)
    : Process(argv, ProcessOptions{.env = env, .log = log}) {}

// Kills the whole group, then the child itself in case the group does not exist yet, and reaps it
// so that no zombie remains. Once WaitExit has collected a status nothing is signalled, because
// the system may have given the pid to another process.
Process::~Process() {
  if (pid_ > 0 && !status_) {
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

// Polls without blocking, every 20 ms. A child can be reaped only once, so the status is stored
// and later calls return it at once. A limit of zero still checks one time.
int Process::WaitExit(std::chrono::milliseconds limit) {
  if (status_) return *status_;
  if (pid_ <= 0) return kStillRunning;
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      status_ = StatusValue(status);
      return *status_;
    }
    if (std::chrono::steady_clock::now() >= end) return kStillRunning;
    std::this_thread::sleep_for(20ms);
  }
}

// Reaches the program alone, not its group, and does nothing once the exit status has been
// collected.
void Process::Signal(int sig) {
  if (pid_ > 0 && !status_) kill(pid_, sig);
}

std::string Process::Log() const {
  if (log_.empty()) return "";
  try {
    return ReadFile(log_);
  } catch (const std::exception&) {
    return "";
  }
}

// The name is passed as $0 instead of being pasted into the script, so special characters in it
// need no quoting.
bool OnPath(const std::string& program) {
  return Run({"sh", "-c", "command -v \"$0\" >/dev/null", program}).exitCode == 0;
}

// The condition is tested once more after the limit, so a change during the last sleep still
// counts, and a zero limit means exactly one test.
bool Eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(50ms);
  }
  return condition();
}

// ---- Xvfb --------------------------------------------------------------------------------------

Xvfb::Xvfb(int width, int height, std::vector<std::string> extraArguments) : width_(width), height_(height) {
  // Xvfb writes the display number it took, and a line break, to this pipe once it accepts
  // connections. Only the write end may reach Xvfb.
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    error_ = "pipe failed";
    return;
  }
  // Takes close-on-exec off the write end alone. A descriptor keeps its number across fork and
  // exec, so it can be handed over as text in the arguments.
  fcntl(fds[1], F_SETFD, 0);
  std::vector<std::string> argv = {"Xvfb", "-displayfd", std::to_string(fds[1]),
                                   "-screen", "0", std::to_string(width) + "x" + std::to_string(height) + "x24",
                                   "-nolisten", "tcp", "-noreset", "-fbdir", fbdir_.path().string()};
  argv.insert(argv.end(), extraArguments.begin(), extraArguments.end());
  const std::string log = fbdir_.file("xvfb.log");
  server_ = std::make_unique<Process>(argv, ProcessOptions{.log = log});
  // While the test held a write end of its own, the read below would never see end of file if Xvfb
  // died, and the loop would wait out its full 20 seconds.
  close(fds[1]);

  std::string number;
  const auto end = std::chrono::steady_clock::now() + 20s;
  // The number may arrive in pieces, for example "9" and then "9\n", so reading goes on until the
  // line break. The time left is worked out anew in each round, which keeps the 20 seconds a limit
  // for the whole wait.
  for (bool done = false; !done;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    pollfd p{fds[0], POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[16];
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;  // Xvfb ended without a display
    number.append(buffer, static_cast<size_t>(n));
    done = number.find('\n') != std::string::npos;
  }
  close(fds[0]);
  if (number.empty() || number.find_first_not_of("0123456789\n") != std::string::npos) {
    // The log is fetched through server_, so the message must be built before the reset, which
    // also ends the process if it still runs.
    error_ = "Xvfb did not start: " + server_->Log();
    server_.reset();
    return;
  }
  // "99\n" becomes ":99", the form in which X clients name a local display.
  name_ = ":" + number.substr(0, number.find('\n'));
  display_ = XOpenDisplay(name_.c_str());
  if (!display_) {
    error_ = "cannot connect to Xvfb " + name_ + ": " + server_->Log();
    server_.reset();
  }
}

// The connection closes in the body, before the members are destroyed and the server is killed
// with them. Xlib's default reaction to a lost connection is to end the whole process.
Xvfb::~Xvfb() {
  if (display_) XCloseDisplay(display_);
}

// An unreadable file and an undecodable one both give an empty bitmap, on which the counting
// functions return 0.
cv::Bitmap32 Xvfb::Screenshot() const {
  try {
    return DecodeXwd(ReadFile(FramebufferFile()));
  } catch (const std::exception&) {
    return cv::Bitmap32();
  }
}

// Copies the raw frame buffer file without decoding it; unlike Screenshot it throws when the copy
// fails.
void Xvfb::SaveScreenshot(const fs::path& path) const {
  fs::copy_file(FramebufferFile(), path, fs::copy_options::overwrite_existing);
}

// Accepts only 32-bit ZPixmap images of version 7 and returns an empty bitmap for anything else.
// All sizes are checked against the length of `bytes` before a pixel is read.
cv::Bitmap32 DecodeXwd(const std::string& bytes) {
  // The header is a row of big-endian 32-bit fields, then the window name, then
  // `ncolors` 12-byte colour entries, then the pixel rows.
  enum Field {
    kHeaderSize = 0, kVersion = 1, kFormat = 2, kWidth = 4, kHeight = 5, kByteOrder = 7,
    kBitsPerPixel = 11, kBytesPerLine = 12, kRedMask = 14, kGreenMask = 15, kBlueMask = 16,
    kColours = 19, kFieldCount = 25
  };
  constexpr uint32_t kZPixmap = 2, kXwdVersion = 7, kMsbFirst = 1;
  // 25 fields of 4 bytes: the first 100 bytes must exist before any field is read.
  if (bytes.size() < kFieldCount * 4) return {};
  // The step through uint8_t matters where char is signed: a byte 0xFF would otherwise widen to
  // 0xFFFFFFFF and spoil the higher bits.
  const auto be32 = [&](size_t at) {
    return (uint32_t(uint8_t(bytes[at])) << 24) | (uint32_t(uint8_t(bytes[at + 1])) << 16) |
           (uint32_t(uint8_t(bytes[at + 2])) << 8) | uint32_t(uint8_t(bytes[at + 3]));
  };
  const auto field = [&](Field f) { return be32(size_t{f} * 4); };
  const uint64_t width = field(kWidth), height = field(kHeight), stride = field(kBytesPerLine);
  // With a header of 160 bytes and 256 colour entries the pixels start at 160 + 256 * 12 = 3232.
  const uint64_t base = uint64_t{field(kHeaderSize)} + uint64_t{field(kColours)} * 12;
  // The sums are done in 64 bits: a stride below 2^32 times a height of at most 2^14 stays below
  // 2^46, so the comparison with the file size cannot wrap.
  if (field(kVersion) != kXwdVersion || field(kFormat) != kZPixmap || field(kBitsPerPixel) != 32 ||
      width == 0 || height == 0 || width > 16384 || height > 16384 || stride < width * 4 ||
      field(kHeaderSize) < kFieldCount * 4 || base + stride * height > bytes.size())
    return {};
  const bool msbFirst = field(kByteOrder) == kMsbFirst;
  // Each channel's mask gives its place in the pixel; 8 bits each in a 24-bit visual.
  const auto shiftOf = [](uint32_t mask) {
    // Counts the zero bits below the mask: 0x00FF0000 gives 16. The test for zero ends the loop
    // for an empty mask, which gives 0.
    int shift = 0;
    while (mask && !(mask & 1)) mask >>= 1, ++shift;
    return shift;
  };
  const uint32_t redMask = field(kRedMask), greenMask = field(kGreenMask), blueMask = field(kBlueMask);
  const int redShift = shiftOf(redMask), greenShift = shiftOf(greenMask), blueShift = shiftOf(blueMask);

  cv::Bitmap32 out(static_cast<int>(width), static_cast<int>(height));
  for (uint64_t y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const uint8_t*>(bytes.data() + base + y * stride);
    uint32_t* dst = out.Row(static_cast<int>(y));
    for (uint64_t x = 0; x < width; ++x) {
      const uint8_t* p = row + x * 4;
      // Puts the bytes together in the file's order, whatever the order of the machine. With the
      // least significant byte first, 33 22 11 00 (hex) becomes 0x00112233, and a red mask of
      // 0x00FF0000 then yields 0x11.
      const uint32_t v = msbFirst ? (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3]
                                  : (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
      // The colour alone, 0x00RRGGBB: a screen has no alpha.
      dst[x] = cv::Rgb(static_cast<uint8_t>((v & redMask) >> redShift), static_cast<uint8_t>((v & greenMask) >> greenShift),
                       static_cast<uint8_t>((v & blueMask) >> blueShift)) & 0x00FFFFFFu;
    }
  }
  return out;
}

// ---- comparing regions -------------------------------------------------------------------------

namespace {

// Calls visit(x, y) for every grid pixel of `area` that lies on a width x height screen.
template <typename Visit>
void ForEachSample(int width, int height, Rect area, int step, Visit visit) {
  step = std::max(step, 1);
  // Rounds up to the next multiple of `step`, counted from the screen's corner and not from the
  // area's: with step 3, 7 becomes (7 + 2) / 3 * 3 = 9. Negative starts are moved to 0.
  const auto firstOnGrid = [&](int v) { return (std::max(v, 0) + step - 1) / step * step; };
  // The right and bottom edges are exclusive and cut to the screen; an area wholly outside gets no
  // visits.
  const int x1 = std::min(area.x + area.width, width), y1 = std::min(area.y + area.height, height);
  for (int y = firstOnGrid(area.y); y < y1; y += step)
    for (int x = firstOnGrid(area.x); x < x1; x += step) visit(x, y);
}

}  // namespace

Rect Whole(const cv::Bitmap32& shot) { return {0, 0, shot.Width(), shot.Height()}; }

// The number of pixels the other counters visit for the same area, step and screen size, and so
// the total to set their results against.
int CountSampled(const cv::Bitmap32& shot, Rect area, int step) {
  int n = 0;
  ForEachSample(shot.Width(), shot.Height(), area, step, [&](int, int) { ++n; });
  return n;
}

// Bitmaps of different sizes are compared only where both have pixels, so an empty one gives 0
// differences.
int CountDifferent(const cv::Bitmap32& a, const cv::Bitmap32& b, Rect area, int step) {
  int n = 0;
  ForEachSample(std::min(a.Width(), b.Width()), std::min(a.Height(), b.Height()), area, step,
                [&](int x, int y) { n += a.Pixel(x, y) != b.Pixel(x, y); });
  return n;
}

// The mask drops the alpha byte, so opaque black counts as black too.
int CountNonBlack(const cv::Bitmap32& shot, Rect area, int step) {
  int n = 0;
  ForEachSample(shot.Width(), shot.Height(), area, step, [&](int x, int y) { n += (shot.Pixel(x, y) & 0xFFFFFF) != 0; });
  return n;
}

int CountNonBlackOutside(const cv::Bitmap32& shot, Rect area, int step) {
  int n = 0;
  ForEachSample(shot.Width(), shot.Height(), Whole(shot), step,
                [&](int x, int y) { n += !area.Contains(x, y) && (shot.Pixel(x, y) & 0xFFFFFF) != 0; });
  return n;
}

int CountColours(const cv::Bitmap32& shot, Rect area, int step) {
  std::set<uint32_t> colours;
  ForEachSample(shot.Width(), shot.Height(), area, step, [&](int x, int y) { colours.insert(shot.Pixel(x, y)); });
  return static_cast<int>(colours.size());
}

// ---- xdotool -----------------------------------------------------------------------------------

RunResult XdoTool(const Xvfb& x, std::vector<std::string> args) {
  // A hanging xdotool is stopped after 20 seconds; `timeout` then exits with 124, which the
  // callers see as an ordinary failure.
  args.insert(args.begin(), {"timeout", "20", "xdotool"});
  return Run(args, {x.DisplayEnv()});
}

bool MouseMove(const Xvfb& x, int px, int py) {
  return XdoTool(x, {"mousemove", std::to_string(px), std::to_string(py)}).exitCode == 0;
}

bool MouseMoveRelative(const Xvfb& x, int dx, int dy) {
  // The "--" ends the options, so that a negative distance such as -5 is not taken for one.
  return XdoTool(x, {"mousemove_relative", "--", std::to_string(dx), std::to_string(dy)}).exitCode == 0;
}

// Moves and clicks in a single xdotool run. True means that xdotool succeeded, not that a window
// reacted.
bool Click(const Xvfb& x, int px, int py, int button) {
  return XdoTool(x, {"mousemove", std::to_string(px), std::to_string(py), "click", std::to_string(button)})
             .exitCode == 0;
}

bool Key(const Xvfb& x, const std::string& keys) { return XdoTool(x, {"key", keys}).exitCode == 0; }

// Also serves as a test of existence: the result is empty when xdotool fails for the id, as it
// does for a window that has closed.
std::optional<Rect> WindowArea(const Xvfb& x, const std::string& id) {
  const RunResult r = XdoTool(x, {"getwindowgeometry", "--shell", id});
  if (r.exitCode != 0) return std::nullopt;
  std::map<std::string, int> values;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    // Each line has the form NAME=number, so "WIDTH=560" stores 560 under WIDTH; lines without an
    // equals sign are passed over.
    const size_t eq = line.find('=');
    if (eq != std::string::npos) values[line.substr(0, eq)] = std::atoi(line.c_str() + eq + 1);
  }
  // Checked first because operator[] would quietly supply 0 for a missing name.
  for (const char* key : {"X", "Y", "WIDTH", "HEIGHT"})
    if (!values.count(key)) return std::nullopt;
  return Rect{values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]};
}

namespace {

// A text property of a window as its bytes; empty when it is missing (or the window gone).
std::string TextProperty(Display* d, Window w, const char* name) {
  const Atom property = XInternAtom(d, name, False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // A window that is gone makes the request fail: the error is not fatal here.
  XErrorHandler old = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  const int status = XGetWindowProperty(d, w, property, 0, 1 << 16, False, AnyPropertyType, &type, &format,
                                        &count, &after, &data);
  // Makes the server answer everything sent so far, so that any error arrives while the quiet
  // handler is still installed. That handler applies to the whole process and is put back straight
  // after.
  XSync(d, False);
  XSetErrorHandler(old);
  std::string text;
  // Only format 8 holds text bytes; in the other formats `count` counts larger units, not bytes.
  if (status == Success && data && format == 8) text.assign(reinterpret_cast<const char*>(data), count);
  if (data) XFree(data);
  return text;
}

}  // namespace

// The id is the decimal text that xdotool prints. Without a display connection both titles are
// empty.
WindowTitles TitlesOf(const Xvfb& x, const std::string& id) {
  Display* d = x.XDisplay();
  if (!d) return {};
  const Window w = static_cast<Window>(std::strtoul(id.c_str(), nullptr, 10));
  return {TextProperty(d, w, "_NET_WM_NAME"), TextProperty(d, w, "WM_NAME")};
}

// `name` is a regular expression for xdotool: "^Demo Waters$" matches that exact title, while
// "Demo Waters" also matches "Demo Waters - Settings". The call bypasses XdoTool because its 20
// second limit would cut the wait short.
std::optional<WindowInfo> WaitForWindow(const Xvfb& x, const std::string& name) {
  // A window of a sanitizer build can take many seconds to appear on a loaded machine with two
  // cores: the wait is long, and ends as soon as the window is there.
  const RunResult r = Run({"timeout", "60", "xdotool", "search", "--sync", "--onlyvisible", "--name", name},
                          {x.DisplayEnv()});
  if (r.exitCode != 0 || r.out.empty()) return std::nullopt;
  // When several windows match, the first id printed is used.
  const std::string id = r.out.substr(0, r.out.find('\n'));
  const std::optional<Rect> area = WindowArea(x, id);
  // The window can vanish between the search and this query.
  if (!area) return std::nullopt;
  return WindowInfo{id, *area};
}

// ---- the demo ----------------------------------------------------------------------------------

fs::path DemoScr() { return BinaryDir() / "demo" / "Demo.scr"; }

// The paths are built from `dir`, which must therefore be declared before them in the class. The
// settings folder is made only when `userSettings` has text; otherwise the demo starts without a
// settings file.
DemoCopy::DemoCopy(const std::string& fileName, const std::string& userSettings)
    : scr(dir.file(fileName)), tmp(dir.file("tmp")), config(dir.file("config")) {
  fs::copy_file(DemoScr(), scr);
  fs::permissions(scr, fs::perms::owner_all);
  fs::create_directory(tmp);
  // Env also names this folder as XDG_RUNTIME_DIR, which is expected to be open to its owner
  // alone.
  fs::permissions(tmp, fs::perms::owner_all);
  if (!userSettings.empty()) {
    fs::create_directories(UserSettingsFile().parent_path());
    WriteFile(UserSettingsFile(), userSettings);
  }
}

std::vector<std::string> DemoCopy::Env(const Xvfb& x, const std::vector<std::string>& extra) const {
  std::vector<std::string> env = {x.DisplayEnv(),          "TMPDIR=" + tmp,        "XDG_RUNTIME_DIR=" + tmp,
                                  "XDG_CONFIG_HOME=" + config, "SDL_AUDIODRIVER=dummy", "QT_QPA_PLATFORM=xcb",
                                  "LANG=C"};
  // `extra` goes last, so when Process merges the list, its entries replace the defaults of the
  // same name above.
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

// For a copy named Demo.scr, user 1000 and pid 123 this is cvsaver-1000/Demo-123 below `tmp`.
fs::path DemoCopy::WorkFolder(pid_t pid) const {
  return fs::path(tmp) / ("cvsaver-" + std::to_string(getuid())) /
         (fs::path(scr).stem().string() + "-" + std::to_string(pid));
}

std::vector<fs::path> DemoCopy::WorkFolders() const {
  std::vector<fs::path> found;
  const std::string prefix = fs::path(scr).stem().string() + "-";
  // With the error code, a folder that does not exist gives an empty list instead of an exception.
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(fs::path(tmp) / ("cvsaver-" + std::to_string(getuid())), ec))
    if (e.path().filename().string().rfind(prefix, 0) == 0) found.push_back(e.path());
  return found;
}

// Cuts the name at its first dot: both Demo.scr and Demo.v2.scr lead to Demo.ini.
fs::path DemoCopy::UserSettingsFile() const {
  const std::string name = fs::path(scr).filename().string();
  return fs::path(config) / "cvsaver" / (name.substr(0, name.find('.')) + ".ini");
}

// Replaces only the last extension, so here Demo.v2.scr gives Demo.v2.ini.
fs::path DemoCopy::BesideSettingsFile() const { return fs::path(scr).replace_extension(".ini"); }

}  // namespace cvtest::e2e
