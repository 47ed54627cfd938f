/*
 * Turns the arguments of cvstudio into a StudioOptions and builds the usage text from a table.
 * ParseStudioArguments walks the list once: it skips what ToolkitArguments claims for Qt, then
 * tries its own options, and takes what remains as the file. The first error ends the walk and is
 * returned in Error, with the fields read so far still set. The table feeds the help text alone,
 * so a new option needs a branch in the parser as well.
 */
#include "studio/StudioOptions.h"

namespace cv::studio {
namespace {

constexpr OptionRow kRows[] = {
    {"FILE", "",
     "a picture (.jpg .bmp .gif .png .webp) to start a new project from,\n"
     "or a picture project (.cvp) to edit"},
    {"-o", "OUT.cvp",
     "the project file that Save writes (without it, Save asks for a\n"
     "name when the project is new)"},
    {"--engine", "ENGINE",
     "the engine Make Screensaver copies (default: the cvsaver beside\n"
     "cvstudio; a sanitizer build is used only when named here)"},
    {"--fps", "",
     "print fps=<frames> cpu=<percent of one core> once per second while\n"
     "the live preview runs"},
    {"-h, --help", "", "this text"},
    {"--version", "", "print the program's name and version"},
};

// The options every Qt application takes, with one dash or two; the first group takes a value.
constexpr const char* kToolkitValueOptions[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "qwindowicon",
    "qwindowtitle", "session", "style", "stylesheet", "display", "geometry"};
constexpr const char* kToolkitFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

// How many arguments from args[i] on are the toolkit's (0: none).
int ToolkitArguments(const QStringList& args, qsizetype i) {
  QString name = args[i];
  // Drops one of two dashes, so "--style" and "-style" compare alike from here on.
  if (name.startsWith("--")) name.remove(0, 1);
  if (!name.startsWith('-')) return 0;
  name.remove(0, 1);
  for (const char* o : kToolkitFlags)
    if (name == QLatin1String(o)) return 1;
  for (const char* o : kToolkitValueOptions) {
    if (name.startsWith(QLatin1String(o) + '=')) return 1;
    // A value option at the very end of the list counts as one argument, so the caller is never
    // told to skip more than there is.
    if (name == QLatin1String(o)) return i + 1 < args.size() ? 2 : 1;
  }
  if (name.startsWith("qmljsdebugger=")) return 1;
  return 0;
}

}  // namespace

const std::span<const OptionRow> kStudioOptions = kRows;

std::string StudioUsage() {
  return "usage: cvstudio [-o OUT.cvp] [--engine ENGINE] [--fps] [FILE]\n"
         "       cvstudio --help | --version\n"
         "\n"
         "Edits a water picture project: paint where the water moves, set the waves and the\n"
         "weather, watch the live preview and make a screensaver.\n" +
         FormatOptionRows(kRows, 18);
}

StudioOptions ParseStudioArguments(const QStringList& args) {
  StudioOptions o;
  bool onlyFiles = false;
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    if (const int toolkit = onlyFiles ? 0 : ToolkitArguments(args, i)) {
      // The loop adds one itself: "-style fusion" gives 2, i moves on by one here, and the ++i
      // lands on the argument after the value.
      i += toolkit - 1;
    } else if (!onlyFiles && a == "--") {
      onlyFiles = true;
    } else if (!onlyFiles && (a == "-o" || a == "--output")) {
      if (i + 1 >= args.size()) {
        o.Error = a.toStdString() + " needs a file name";
        return o;
      }
      // The next argument is taken as it stands, even when it begins with a dash.
      o.Output = args[++i].toStdString();
    } else if (!onlyFiles && a.startsWith("--output=")) {
      // 9 is the length of "--output=".
      o.Output = a.mid(9).toStdString();
    } else if (!onlyFiles && a == "--engine") {
      if (i + 1 >= args.size()) {
        o.Error = "--engine needs a file name";
        return o;
      }
      o.Engine = args[++i].toStdString();
    } else if (!onlyFiles && a == "--fps") {
      o.Fps = true;
    } else if (!onlyFiles && (a == "-h" || a == "--help")) {
      o.Help = true;
    } else if (!onlyFiles && a == "--version") {
      // A lone "-" has size 1 and falls through to the file name.
      o.Version = true;
    } else if (!onlyFiles && a.size() > 1 && a.startsWith('-')) {
      o.Error = "unknown option " + a.toStdString();
      return o;
    } else if (o.File.empty()) {
      o.File = a.toStdString();
    } else {
      o.Error = "only one file can be opened";
      return o;
    }
  }
  return o;
}

}  // namespace cv::studio
