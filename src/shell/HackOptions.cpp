#include "shell/HackOptions.h"

#include <charconv>

#include "platform/Error.h"
#include "shell/ContentPackage.h"

namespace cv {

const char* const kHackUsage =
    "XScreenSaver options:\n"
    "  -root               draw into $XSCREENSAVER_WINDOW (hex id), else the root window\n"
    "  -window-id ID       draw into the window ID (decimal or 0x hex); also --window-id\n"
    "  -window             show in a 1280 x 720 window of its own (q or Escape quits)\n"
    "  -fps                report frames per second and processor load on stderr\n"
    "  -install, -noinstall, -visual ID, -mono, -no-fps   accepted and ignored\n"
    "  -help               this text\n"
    "Settings options (--duration N, --speed-position N, --order MODE, --size MODE,\n"
    "--[no-]music, --[no-]sound, --[no-]transition) may be given as well.\n";

bool IsHackCommandLine(const std::vector<std::string>& args) {
  if (args.empty() || args[0].size() < 2 || args[0][0] != '-' || DecodeMode(args[0]) != SaverMode::None)
    return false;
  // One option of the framework's makes it hack mode; a lone unknown switch ("-Z") stays an
  // unrecognised screensaver switch, which ends quietly.
  static constexpr const char* kOptions[] = {"-root", "-window-id", "--window-id", "-window",
                                             "-fps", "-help", "--help", "-install",
                                             "-noinstall", "-visual", "-mono", "-no-fps"};
  for (const std::string& a : args)
    for (const char* o : kOptions)
      if (a == o) return true;
  return false;
}

bool ParseWindowIdText(const std::string& text, bool forceHex, uint64_t& id) {
  std::string digits = text;
  int base = forceHex ? 16 : 10;
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    digits = digits.substr(2);
    base = 16;
  }
  uint64_t v = 0;
  const char* end = digits.data() + digits.size();
  const auto [ptr, ec] = std::from_chars(digits.data(), end, v, base);
  if (digits.empty() || ec != std::errc() || ptr != end || v == 0) return false;
  id = v;
  return true;
}

HackOptions ParseHackOptions(const std::vector<std::string>& args) {
  HackOptions o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "-root") {
      o.target = HackOptions::Target::Root;
    } else if (a == "-window-id" || a == "--window-id") {
      if (i + 1 >= args.size()) throw Error("Missing value for " + a);
      if (!ParseWindowIdText(args[++i], false, o.windowId))
        throw Error("Invalid window id \"" + args[i] + "\"");
      o.target = HackOptions::Target::WindowId;
    } else if (a == "-window") {
      o.target = HackOptions::Target::Window;
    } else if (a == "-fps") {
      o.showFps = true;
    } else if (a == "-help" || a == "--help") {
      o.help = true;
    } else if (a == "-visual") {
      if (i + 1 >= args.size()) throw Error("Missing value for -visual");
      ++i;
    } else if (a == "-install" || a == "-noinstall" || a == "-mono" || a == "-no-fps") {
      // The framework passes these to every program; nothing here depends on them.
    } else {
      throw Error("Unknown option " + a);
    }
  }
  return o;
}

}  // namespace cv
