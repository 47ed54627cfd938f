// cvtool pack: assembles a screensaver from a settings INI, content files and a form
// definition file, or from a folder of pictures. The command line becomes a PackRequest; the
// packing itself (shell/PackScreensaver) is shared with the studio.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/cvtool.h"
#include "image/PictureFormats.h"
#include "platform/Error.h"
#include "platform/OptionTable.h"
#include "platform/Platform.h"
#include "platform/Text.h"
#include "shell/IniFile.h"
#include "shell/PackScreensaver.h"
#include "shell/ProjectSounds.h"

namespace cvtool {
namespace {

// The extensions of the picture format table, as "picture (.jpg .bmp ...)" reads them.
std::string PictureExtensions() {
  std::string list;
  for (const cv::PictureFormat& f : cv::PictureFormats()) {
    for (std::string_view e : f.extensions) {
      if (!e.empty()) list += (list.empty() ? "" : " ") + cv::Lower(e);
    }
  }
  return list;
}

std::string Usage() {
  const std::string pictures =
      "picture projects (.cvp) and pictures (" + PictureExtensions() + "),\nin show order";
  const cv::OptionRow rows[] = {
      {"PICTURE...", "", pictures},
      {"--settings", "FILE", "the project settings INI ([General] [Default] [Advance] [Build]);\n"
                             "required without --from-folder"},
      {"--form", "FILE", "the form definition file of the configuration windows (default: the\n"
                         "standard windows: pictures with ticks, preview, buttons, About)"},
      {"--from-folder", "DIR", "show every picture and project of DIR in name order (\"2\" before\n"
                               "\"10\"), play the music files (.wav .ogg .mp3 .mid .midi .flac) of\n"
                               "DIR/music, name the screensaver after DIR; slideshow settings unless\n"
                               "--settings or the options below say otherwise; PICTUREs given too\n"
                               "come after"},
      {"--name", "TEXT", "the product name"},
      {"--publisher", "TEXT", "the publisher"},
      {"--website", "URL", "the publisher's web site"},
      {"--duration", "SECONDS", "how long each picture stays"},
      {"--water", "Q", "the rendering quality of the water: smooth (sub-pixel waves kept to\n"
                       "their layers) or classic (whole-pixel waves, as screensavers made\n"
                       "before smooth water look, and less work for the processor);\n"
                       "default: the settings file's WaterQuality, else smooth"},
      {"--music", "FILE", "a music file to carry and play; repeatable"},
      {"--file", "FILE", "a further file to carry but not show (music, water sounds); repeatable"},
      {"-o, --output", "OUT", "the file to write"},
      {"--engine", "ENGINE", "the engine to copy; OUT is the engine with the package appended,\n"
                             "made executable. Default: the cvsaver beside cvtool, else\n"
                             "../bin/cvsaver from cvtool's folder; a sanitizer build is used\n"
                             "only when --engine names it"},
      {"--package-only", "", "write the bare content package (run it with cvsaver --package OUT)"},
      {"--allow-broken", "", "store pictures and projects that do not decode (each is checked\n"
                             "and a broken one refused otherwise; the show passes over them)"},
  };
  return "usage: cvtool pack [--settings FILE.ini] [--form FILE.cvu] [--from-folder DIR]\n"
         "                   [--name TEXT] [--publisher TEXT] [--website URL] [--duration SECONDS]\n"
         "                   [--water smooth|classic] [--music FILE]... [--file FILE]... -o OUT\n"
         "                   [--engine ENGINE | --package-only] [--allow-broken] PICTURE...\n"
         "\n"
         "Builds a screensaver from your pictures.\n" +
         cv::FormatOptionRows(rows, 20) +
         "The water sound a picture project names travels with it, from where the project\n"
         "stores it or from beside the project. One line for each sound says where it came from.\n"
         "Files are stored under their bare names, which must be distinct.\n";
}

struct Options {
  std::string settings, folder, output, engine;
  bool allowBroken = false;
  std::optional<std::string> name, publisher, website;
  std::optional<int32_t> duration;
  std::optional<int32_t> water;
  std::vector<std::string> music;
  cv::PackRequest request;
};

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in || std::filesystem::is_directory(path)) throw cv::Error("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The water quality a new screensaver gets unless its settings or --water say otherwise: a
// package without the key stays classic, so only the screensavers made from now on are smooth.
constexpr int32_t kNewWaterQuality = 1;

// The settings INI to store: the author's file byte for byte when nothing changes it (with
// WaterQuality set in it when the file lacks the key or --water is given), else the slideshow
// settings of the folder (or the defaults), then the file's keys, then the options, written
// out whole.
std::string SettingsFor(const Options& o, const cv::FolderContents* folder) {
  const bool changed = folder || o.name || o.publisher || o.website || o.duration || !o.music.empty();
  if (!changed) {
    const std::string text = ReadWhole(o.settings);
    cv::IniDocument doc(text);
    std::string value;
    if (!o.water && doc.Find("Default", "WaterQuality", value)) return text;
    doc.Set("Default", "WaterQuality", std::to_string(o.water.value_or(kNewWaterQuality)));
    return doc.Text();
  }
  cv::ProductSettings s = folder ? cv::SlideshowSettings(*folder) : cv::ProductSettings();
  s.WaterQuality = kNewWaterQuality;
  if (!o.settings.empty()) {
    ReadWhole(o.settings);  // a missing file is an error, not an empty one
    s.LoadFromFile(o.settings);
  }
  if (o.name) s.ProductName = *o.name;
  if (o.publisher) s.Publisher = *o.publisher;
  if (o.website) s.Website = *o.website;
  if (o.duration) s.Duration = *o.duration;
  if (o.water) s.WaterQuality = *o.water;
  if (!o.music.empty()) {
    for (const std::string& m : o.music) s.MusicFile += cv::FileNamePart(m) + ";";
    s.Music = true;
  }
  return cv::SettingsText(s);
}

// The engine to copy when --engine is not given: the cvsaver beside cvtool (a build tree, or
// an installed bin/), else the installed one in ../bin. A sanitizer build is refused: it is
// many times larger and slower than a release engine and would end up in every screensaver.
std::string DefaultEngine() {
  const std::filesystem::path folder = ToolFolder();
  const std::filesystem::path candidates[] = {folder / "cvsaver", folder / ".." / "bin" / "cvsaver"};
  std::string engine;
  for (const std::filesystem::path& c : candidates) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(c, ec)) {
      engine = c.lexically_normal().string();
      break;
    }
  }
  if (engine.empty())
    throw cv::Error("no engine found (looked for " + candidates[0].lexically_normal().string() +
                    " and " + candidates[1].lexically_normal().string() +
                    "); name one with --engine ENGINE");
  cv::RefuseInstrumentedEngine(engine, "Name this one with --engine ENGINE to use it all the same");
  return engine;
}

int Pack(const std::vector<std::string>& args) {
  Options o;
  std::vector<std::string> pictures, extras;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= args.size()) throw cv::Error("option " + a + " needs a value");
      return args[++i];
    };
    if (a == "--help" || a == "-h") {
      std::fputs(Usage().c_str(), stdout);
      return 0;
    } else if (a == "--settings") {
      o.settings = value();
    } else if (a == "--form") {
      o.request.formFile = value();
    } else if (a == "--from-folder") {
      o.folder = value();
    } else if (a == "--name") {
      o.name = value();
    } else if (a == "--publisher") {
      o.publisher = value();
    } else if (a == "--website") {
      o.website = value();
    } else if (a == "--duration") {
      const std::string v = value();
      const int32_t seconds = cv::ParseIniInteger(v, -1);
      if (seconds < 1) throw cv::Error("--duration needs a number of seconds, not '" + v + "'");
      o.duration = seconds;
    } else if (a == "--water") {
      const std::string v = value();
      if (v != "smooth" && v != "classic") throw cv::Error("--water needs smooth or classic, not '" + v + "'");
      o.water = v == "smooth" ? 1 : 0;
    } else if (a == "--music") {
      o.music.push_back(value());
    } else if (a == "--file") {
      extras.push_back(value());
    } else if (a == "-o" || a == "--output") {
      o.request.output = value();
    } else if (a == "--engine") {
      o.request.engine = value();
    } else if (a == "--package-only") {
      o.request.packageOnly = true;
    } else if (a == "--allow-broken") {
      o.allowBroken = true;
    } else if (a.size() > 1 && a[0] == '-') {
      throw cv::Error("unknown option " + a + "\n" + Usage());
    } else {
      pictures.push_back(a);
    }
  }
  if (o.folder.empty() && (o.settings.empty() || pictures.empty()))
    throw cv::Error(std::string("--settings and at least one picture are required without "
                                "--from-folder\n") + Usage());
  if (o.request.output.empty()) throw cv::Error(std::string("-o is required\n") + Usage());
  if (o.request.packageOnly && !o.request.engine.empty())
    throw cv::Error("--engine and --package-only exclude each other");
  if (!o.request.packageOnly && o.request.engine.empty()) o.request.engine = DefaultEngine();

  std::optional<cv::FolderContents> folder;
  if (!o.folder.empty()) {
    folder = cv::ScanFolder(o.folder);
    if (folder->pictures.empty() && pictures.empty())
      throw cv::Error("no pictures or picture projects in " + o.folder);
    o.request.pictures = folder->pictures;
    o.request.extras = folder->music;
  }
  o.request.pictures.insert(o.request.pictures.end(), pictures.begin(), pictures.end());
  o.request.extras.insert(o.request.extras.end(), o.music.begin(), o.music.end());
  o.request.extras.insert(o.request.extras.end(), extras.begin(), extras.end());
  // A picture that does not decode would only be found by the show: each is decoded here, and
  // every one that fails is named.
  if (!o.allowBroken) {
    bool broken = false;
    for (const std::string& picture : o.request.pictures) {
      const std::string why = cv::WhyNotDecodable(picture);
      if (why.empty()) continue;
      std::fprintf(stderr, "cvtool: error: %s: %s\n", picture.c_str(), why.c_str());
      broken = true;
    }
    if (broken) return 1;
  }
  o.request.settingsText = SettingsFor(o, folder ? &*folder : nullptr);
  std::vector<std::string> music = folder ? folder->music : std::vector<std::string>{};
  music.insert(music.end(), o.music.begin(), o.music.end());
  const std::vector<std::string> sounds = cv::CarrySounds(o.request, music);
  cv::PackScreensaver(o.request);
  for (const std::string& line : sounds) std::printf("%s\n", line.c_str());
  return 0;
}

}  // namespace

CVTOOL_COMMAND("pack", "build a screensaver from pictures or a folder of them",
               Pack);

}  // namespace cvtool
