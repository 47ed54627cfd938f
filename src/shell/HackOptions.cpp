/*
 * Recognises and reads the command line a screensaver framework uses to start a show in a given
 * window, the root window or a window of its own. IsHackCommandLine decides whether the arguments
 * are of this kind, and ParseHackOptions turns them into HackOptions. Both strip the dashes
 * through OptionName, so one dash or two mean the same. Settings options are unknown to
 * ParseHackOptions and must be taken out before it runs.
 */
#include "shell/HackOptions.h"

#include <charconv>

#include "platform/Error.h"
#include "shell/ContentPackage.h"

namespace cv {

namespace {

// IsHackCommandLine also matches against these names, so a new row is enough to switch hack mode
// on; ParseHackOptions needs a branch for it too, or it throws "Unknown option".
constexpr OptionRow kHackRows[] = {
    {"--root", "", "draw into $XSCREENSAVER_WINDOW (0x hex or decimal id), else the root window"},
    {"--window-id", "ID", "draw into the window ID (decimal or 0x hex); wins over --root"},
    {"--window", "", "show in a 1280 x 720 window of its own (q or Escape quits)"},
    {"--fps", "", "draw the frame rate on the picture, bottom left"},
    {"--no-fps", "", "no frame rate (the default)"},
    {"--verbose", "", "show the sound system's and the toolkit's warnings on stderr"},
    {"--install, --noinstall", "", "accepted and ignored"},
    {"--visual", "ID", "accepted and ignored"},
    {"--mono", "", "accepted and ignored"},
    {"--help", "", "this text"},
};

}  // namespace

const std::span<const OptionRow> kHackOptions = kHackRows;

std::string HackUsage() {
  return "XScreenSaver options, each with one dash or two (-root or --root):\n" +
         FormatOptionRows(kHackRows, 22) +
         "Settings options (--duration N, --speed-position N, --order MODE, --size MODE,\n"
         "--[no-]music, --[no-]sound, --[no-]transition) may be given as well.\n";
}

namespace {

// The option's name without its one or two leading dashes; empty for anything else.
std::string OptionName(const std::string& arg) {
  // "-root" and "--root" both give "root"; "-", "--" and "---root" give nothing.
  if (arg.size() > 2 && arg[0] == '-' && arg[1] == '-' && arg[2] != '-') return arg.substr(2);
  if (arg.size() > 1 && arg[0] == '-' && arg[1] != '-') return arg.substr(1);
  return {};
}

}  // namespace

bool IsHackCommandLine(const std::vector<std::string>& args) {
  // DecodeMode looks at two characters only, so a first argument such as "-size" counts as the
  // switch "-S". For the one-dash form to work in first place, an option's name must not begin
  // with S, C, P or A.
  if (args.empty() || args[0].size() < 2 || args[0][0] != '-' || DecodeMode(args[0]) != SaverMode::None)
    return false;
  // One option of the framework's makes it hack mode; a lone unknown switch ("-Z") stays an
  // unrecognised screensaver switch, which ends quietly.
  for (const std::string& a : args) {
    const std::string name = OptionName(a);
    for (const OptionRow& row : kHackRows)
      if (!name.empty() && RowNames(row, "--" + name)) return true;
  }
  return false;
}

bool ParseWindowIdText(const std::string& text, uint64_t& id) {
  // As the framework's own programs read it: blanks around, "0x" hex, else decimal (the
  // daemons write hex, xsecurelock writes decimal).
  const size_t first = text.find_first_not_of(" \t\n");
  if (first == std::string::npos) return false;
  std::string digits = text.substr(first, text.find_last_not_of(" \t\n") + 1 - first);
  int base = 10;
  // from_chars takes no "0x" itself, so the prefix is cut off: " 0x2A " becomes "2A" and then 42.
  // A bare "0x" stays decimal and fails at the x.
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    digits = digits.substr(2);
    base = 16;
  }
  uint64_t v = 0;
  const char* end = digits.data() + digits.size();
  const auto [ptr, ec] = std::from_chars(digits.data(), end, v, base);
  // Zero is refused as an id, and the caller's id is written only on success.
  if (digits.empty() || ec != std::errc() || ptr != end || v == 0) return false;
  id = v;
  return true;
}

HackOptions ParseHackOptions(const std::vector<std::string>& args) {
  HackOptions o;
  // Set once a window id was read, so that a later --root or --window cannot replace the target;
  // an earlier one is overwritten.
  bool haveId = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const std::string name = OptionName(a);
    if (name == "root") {
      if (!haveId) o.target = HackOptions::Target::Root;
    } else if (name == "window-id") {
      if (i + 1 >= args.size()) throw Error::Format(CV_TR_NOOP("Error", "Missing value for %1"), {a});
      if (!ParseWindowIdText(args[++i], o.windowId))
        throw Error::Format(CV_TR_NOOP("Error", "Invalid window id \"%1\""), {args[i]});
      o.target = HackOptions::Target::WindowId;
      haveId = true;
    } else if (name == "window") {
      if (!haveId) o.target = HackOptions::Target::Window;
    } else if (name == "fps") {
      o.showFps = true;
    } else if (name == "no-fps") {
      o.showFps = false;
    } else if (name == "verbose") {
      o.verbose = true;
    } else if (name == "help") {
      o.help = true;
    } else if (name == "visual") {
      // The value is stepped over so that it is not read as an option itself.
      if (i + 1 >= args.size()) throw Error::Format(CV_TR_NOOP("Error", "Missing value for %1"), {a});
      ++i;
    } else if (name == "install" || name == "noinstall" || name == "mono") {
      // The framework passes these to every program; nothing here depends on them.
    } else {
      throw Error::Format(CV_TR_NOOP("Error", "Unknown option %1"), {a});
    }
  }
  return o;
}

}  // namespace cv
