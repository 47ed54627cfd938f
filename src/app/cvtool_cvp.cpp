// cvtool cvp: inspect and make picture project files.
#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/cvtool.h"
#include "image/JpegCodec.h"
#include "image/PictureFormats.h"
#include "picture/MaskSelection.h"
#include "picture/PictureProjectWriter.h"
#include "picture/PictureProject.h"
#include "platform/Error.h"
#include "platform/OptionTable.h"
#include "platform/Text.h"
#include "water/WeatherKinds.h"

namespace {

// Prints, creates and re-masks picture project files. Cvp picks the action from the first argument
// and passes the rest to Info, Make or Mask, whose return value is the exit status; wrong usage
// leaves them as a cv::Error carrying the usage text. Info and Mask read through
// cv::ProjectFileReader, while Make starts from a picture, an optional mask image and a Values
// table filled by ReadIni. Make and mask import both gather a cv::CvpContent and hand it to
// cv::WriteCvpFile as their last step, so bad input is refused before that call.
constexpr cv::OptionRow kMakeRows[] = {
    {"--picture", "FILE", "the still picture; a .jpg is stored as it is, others are encoded"},
    {"--mask", "FILE",
     "mask image (.bmp .gif or .png: lossless), one colour per layer; default:\n"
     "no pixel in any layer. Colours: layer 1 0000FF, 2 FF00FF, 3 FF0000,\n"
     "4 FFFF00; every other colour is no layer (counted in a warning)"},
    {"--layer", "N=RRGGBB", "use colour RRGGBB (hex) for layer N (1..4) in the mask image"},
    {"--ini", "FILE",
     "values; sections and keys (case-insensitive, defaults in brackets):\n"
     "[Project] Title, Description (\\n for a line break), SoundFile\n"
     "[Wave1]..[Wave4] Amplitude, Cycles, PhaseStep [0], Forward [1],\n"
     "  Horizontal, Vertical, Perspective [0], CycleDegrees [360], Jitter [0]\n"
     "[Weather] Kind (none|snow|rain or 0..2) [none], Count [50],\n"
     "  SpeedLevel [1], Angle [90 for rain, else 0], DropLength [0]\n"
     "integers in decimal or 0x hexadecimal"},
    {"--title", "T", "the title, over the INI's"},
    {"--description", "D", "the description, over the INI's"},
    {"--sound", "NAME", "the sound file, over the INI's"},
    {"--quality", "Q", "JPEG quality 1..100 for encoded pictures and the thumbnail [90]"},
    {"--no-tail", "", "leave out the 1000 zero bytes after the weather record"},
    {"-o", "OUT.cvp", "the file to write"},
};

const std::string kUsage =
    "usage: cvtool cvp info FILE [--header]\n"
    "       cvtool cvp make --picture FILE -o OUT.cvp [options]\n"
    "       cvtool cvp mask export FILE.cvp OUT.png\n"
    "       cvtool cvp mask import FILE.cvp IN.png -o OUT.cvp\n"
    "\n"
    "info   reads a picture project as the runtime does (in full, or its header only with\n"
    "       --header) and prints one Key=value a line: Title, Description, SoundFile,\n"
    "       Picture, Thumbnail, RegionMask (WxH), Layer0..Layer4 (mask pixels per layer code),\n"
    "       Wave1..Wave4.<field> and Weather.<field>. Texts are printed with \\\\, \\r and \\n\n"
    "       escaped. On failure prints the error text to stderr and exits 1.\n"
    "\n"
    "make   writes a picture project from a picture (.jpg .bmp .gif .png .webp), an optional\n"
    "       mask image of the same size and an optional INI of texts, wave and weather values.\n" +
    cv::FormatOptionRows(kMakeRows, 22) +
    "\n"
    "mask   export writes the project's region mask as an 8-bit grey PNG whose values are the\n"
    "       layer codes (0 no layer, 1..4 the wave layers); import reads such a PNG (of the\n"
    "       mask's size, values 0..4) and writes the project with it as its mask to -o,\n"
    "       everything else kept as stored.\n";

// Keeps each printed text on one line. The backslash is doubled so the result stays unambiguous: a
// real line feed prints as \n, a typed backslash followed by n prints as \\n.
std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\\') out += "\\\\";
    else if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else out += c;
  }
  return out;
}

std::string Size(const cv::Bitmap32& b) {
  return std::to_string(b.Width()) + "x" + std::to_string(b.Height());
}

// Reads everything first and prints after, so a file that fails to load leaves stdout empty. Read
// errors are caught here and give the bare message with status 1; wrong arguments throw instead,
// with the usage text.
int Info(const std::vector<std::string>& args) {
  std::string file;
  bool header = false;
  for (const std::string& a : args) {
    // Only the first argument without a leading '-' becomes FILE; a second one falls through to
    // the error. An empty argument leaves file empty and so ends at "missing FILE".
    if (a == "--header") header = true;
    else if (file.empty() && (a.empty() || a[0] != '-')) file = a;
    else throw cv::Error("unexpected argument '" + a + "'\n" + kUsage);
  }
  if (file.empty()) throw cv::Error(std::string("missing FILE\n") + kUsage);

  // The reader is used directly so the mask is counted from its runs, never made: a few
  // bytes of runs can stand for hundreds of megabytes of mask.
  cv::ProjectFileReader reader;
  cv::Bitmap32 picture, thumbnail;
  std::array<cv::WaveParams, 4> waves{};
  cv::WeatherParams weatherRecord{};
  // Layers and mask size stay 0 with --header, which never reads the mask; the output then still
  // has the same keys in the same order.
  std::array<int64_t, 5> layers{};
  int maskWidth = 0, maskHeight = 0;
  try {
    if (header) {
      reader.LoadHeader(file);
    } else {
      reader.LoadAll(file);
      const std::vector<int32_t>& runs = reader.RegionRuns();
      // The first two run values are the mask's width and height. Unless both are positive the
      // mask is reported as 0x0.
      if (runs[0] > 0 && runs[1] > 0) maskWidth = runs[0], maskHeight = runs[1];
      layers = reader.RegionLayerPixels();
      reader.GetPicture(picture);
    }
    // Outside the branch because the thumbnail, waves and weather are available after LoadHeader
    // as well as after LoadAll; the picture itself needs LoadAll.
    reader.GetThumbnail(thumbnail);
    reader.GetWaves(waves);
    reader.GetWeather(weatherRecord);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  std::printf("Title=%s\n", Escape(reader.Title).c_str());
  std::printf("Description=%s\n", Escape(reader.Description).c_str());
  std::printf("SoundFile=%s\n", Escape(reader.SoundFile).c_str());
  std::printf("Picture=%s\n", Size(picture).c_str());
  std::printf("Thumbnail=%s\n", Size(thumbnail).c_str());
  std::printf("RegionMask=%dx%d\n", maskWidth, maskHeight);
  for (int i = 0; i < 5; ++i) std::printf("Layer%d=%lld\n", i, static_cast<long long>(layers[static_cast<size_t>(i)]));
  for (int i = 0; i < 4; ++i) {
    const cv::WaveParams& w = waves[static_cast<size_t>(i)];
    // Widened to long so that one format fits the flags and the integers alike. The names match
    // the INI keys that Make reads, so keep the two in step.
    const std::pair<const char*, long> fields[] = {
        {"Amplitude", w.Amplitude}, {"Cycles", w.Cycles}, {"PhaseStep", w.PhaseStep},
        {"Forward", w.Forward}, {"Horizontal", w.Horizontal}, {"Vertical", w.Vertical},
        {"Perspective", w.Perspective}, {"CycleDegrees", w.CycleDegrees}, {"Jitter", w.Jitter}};
    for (const auto& [name, value] : fields) std::printf("Wave%d.%s=%ld\n", i + 1, name, value);
  }
  const cv::WeatherParams& we = weatherRecord;
  // Kind is printed as its number, not its keyword; Make accepts that number in [Weather] as well.
  const std::pair<const char*, long> weather[] = {{"Kind", we.Kind}, {"Count", we.Count},
                                                  {"SpeedLevel", we.SpeedLevel}, {"Angle", we.Angle},
                                                  {"DropLength", we.DropLength}};
  for (const auto& [name, value] : weather) std::printf("Weather.%s=%ld\n", name, value);
  return 0;
}

// ---- make ---------------------------------------------------------------------------------

using cv::Lower;
using cv::Trim;

// A small INI reader: "section.key" (lower case) -> value. Later duplicates win.
std::map<std::string, std::string> ReadIni(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw cv::Error("cannot read " + path);
  std::map<std::string, std::string> values;
  std::string line, section;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    // A lone '[' fails the second test, so a line that gets here has at least two characters and
    // the substr length cannot wrap below zero.
    if (line.front() == '[' && line.back() == ']') {
      section = Lower(Trim(line.substr(1, line.size() - 2)));
      continue;
    }
    // The first '=' splits the line, so "Title = a=b" gives the value "a=b". Comments count only
    // at the start of a line: in "Count=5 ; few" the value is "5 ; few", which ParseInt then
    // refuses.
    size_t eq = line.find('=');
    if (eq == std::string::npos) throw cv::Error(path + ": line without '=': " + line);
    // A key above the first section header is stored as ".key", which no lookup asks for. Unknown
    // sections and keys are kept without complaint and never read.
    values[section + "." + Lower(Trim(line.substr(0, eq)))] = Trim(line.substr(eq + 1));
  }
  return values;
}

// Accepts decimal or 0x hexadecimal that fits a signed 32-bit value, and throws otherwise with
// `what` naming the source. A leading zero does not mean octal: "010" is 10. "0x" alone is read as
// decimal, stops at the x and is refused.
int32_t ParseInt(const std::string& text, const std::string& what) {
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  char* end = nullptr;
  // strtoll sets errno only on failure, so an older value would look like an overflow here.
  errno = 0;
  long long v = std::strtoll(text.c_str() + (hex ? 2 : 0), &end, hex ? 16 : 10);
  // The empty text needs its own test, since strtoll leaves end at the terminator for it and
  // returns 0. The range test applies to hex too: 0x80000000 is 2147483648, one above INT32_MAX,
  // and is refused rather than wrapped to a negative number.
  if (text.empty() || *end != '\0' || errno != 0 || v < INT32_MIN || v > INT32_MAX) {
    throw cv::Error(what + ": not a number: '" + text + "'");
  }
  return static_cast<int32_t>(v);
}

// The INI's values together with the file name that error messages quote. Without --ini the map is
// empty and each lookup falls back to its default.
struct Values {
  std::map<std::string, std::string> ini;
  std::string source;

  // Lowers the key because ReadIni stores lower case, so callers can write keys as the usage text
  // spells them. The pointer leads into ini and holds only while that entry stays; null means the
  // key is absent.
  const std::string* Find(const std::string& key) const {
    auto it = ini.find(Lower(key));
    return it == ini.end() ? nullptr : &it->second;
  }
  // The default stands in only for an absent key. One that is present but empty, as in "Count=",
  // reaches ParseInt and is an error.
  int32_t Int(const std::string& key, int32_t def) const {
    const std::string* v = Find(key);
    return v ? ParseInt(*v, source + " [" + key + "]") : def;
  }
  std::string Text(const std::string& key) const {
    const std::string* v = Find(key);
    return v ? *v : "";
  }
};

std::string UnescapeLines(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size() && (s[i + 1] == 'n' || s[i + 1] == '\\')) {
      out += s[i + 1] == 'n' ? "\r\n" : "\\";
      ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Works in the order arguments, INI, picture, mask, waves, weather, then the write. When an option
// is repeated the later one wins.
int Make(const std::vector<std::string>& args) {
  std::string picturePath, maskPath, iniPath, out;
  std::string title, description, sound;
  // These flags tell an option given with an empty text from one not given: --title "" overrides
  // the INI's title with nothing.
  bool hasTitle = false, hasDescription = false, hasSound = false, tail = true;
  int quality = 90;
  // Indexed by layer code. Entry 0 is the colour of "no layer", which --layer cannot change as it
  // takes only 1..4.
  std::array<uint32_t, 5> layerColour{cv::kRegionPixels[0], cv::kRegionPixels[1], cv::kRegionPixels[2],
                                      cv::kRegionPixels[3], cv::kRegionPixels[4]};
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Moves i past the value, so the loop never reads it as an option and a value may begin with
    // '-'. The reference a is bound to the option itself and still names it in the error.
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw cv::Error(a + " needs a value\n" + kUsage);
      return args[++i];
    };
    if (a == "--picture") picturePath = value();
    else if (a == "--mask") maskPath = value();
    else if (a == "--ini") iniPath = value();
    else if (a == "-o" || a == "--out") out = value();
    else if (a == "--title") { title = value(); hasTitle = true; }
    else if (a == "--description") { description = value(); hasDescription = true; }
    else if (a == "--sound") { sound = value(); hasSound = true; }
    else if (a == "--quality") quality = ParseInt(value(), "--quality");
    else if (a == "--no-tail") tail = false;
    else if (a == "--layer") {
      const std::string& v = value();
      // Eight characters are the digit, '=' and six hex digits, as in "2=00FF00".
      if (v.size() != 8 || v[1] != '=' || v[0] < '1' || v[0] > '4') {
        throw cv::Error("--layer wants N=RRGGBB with N in 1..4, not '" + v + "'");
      }
      // The prefix makes ParseInt read hexadecimal. "2=00FF00" becomes "0x00FF00" and sets entry 2
      // to 0x00FF00; six digits always fit the signed range.
      layerColour[static_cast<size_t>(v[0] - '0')] = static_cast<uint32_t>(ParseInt("0x" + v.substr(2), "--layer"));
    } else {
      throw cv::Error("unexpected argument '" + a + "'\n" + kUsage);
    }
  }
  if (picturePath.empty() || out.empty()) throw cv::Error(std::string("--picture and -o are required\n") + kUsage);
  if (quality < 1 || quality > 100) throw cv::Error("--quality must be 1..100");

  Values v;
  if (!iniPath.empty()) {
    v.ini = ReadIni(iniPath);
    v.source = iniPath;
  }

  const cv::Bitmap32 picture = cv::DecodePicture(picturePath);
  // A JPEG picture is stored as it is, not encoded again.
  std::vector<uint8_t> pictureJpeg;
  // Stays empty for the other formats, which are encoded at `quality`.
  if (cv::PictureFormatForPath(picturePath)->name == "JPEG") pictureJpeg = cv::ReadFileBytes(picturePath);

  // Without --mask this zero-filled mask of the picture's size is what gets stored.
  cv::Bitmap32 mask(picture.Width(), picture.Height(), 0);
  if (!maskPath.empty()) {
    const cv::Bitmap32 image = cv::DecodePicture(maskPath);
    if (image.Width() != picture.Width() || image.Height() != picture.Height()) {
      throw cv::Error("the mask is " + Size(image) + ", the picture " + Size(picture));
    }
    long long stray = 0;
    for (size_t i = 0; i < image.PixelCount(); ++i) {
      // Drops the top byte, so only the colour is compared and alpha plays no part.
      const uint32_t c = image.Data()[i] & 0x00FFFFFF;
      int code = 0;
      // Runs through all four layers without stopping, so when two share a colour the higher
      // number wins: with --layer 1=FF0000 and layer 3 left at FF0000, red pixels go to layer 3.
      for (int l = 1; l <= 4; ++l) {
        if (c == layerColour[static_cast<size_t>(l)]) code = l;
      }
      if (code == 0 && c != layerColour[0]) ++stray;
      // Stores the fixed pixel value of the layer code, whatever colour --layer chose for the
      // input image.
      mask.Data()[i] = cv::RegionPixelOf(code);
    }
    if (stray) std::fprintf(stderr, "warning: %lld mask pixels have no layer colour; they are in no layer\n", stray);
  }

  std::array<cv::WaveParams, 4> waves{};
  for (int i = 0; i < 4; ++i) {
    const std::string s = "wave" + std::to_string(i + 1) + ".";
    cv::WaveParams& w = waves[static_cast<size_t>(i)];
    w.Amplitude = v.Int(s + "Amplitude", 0);
    w.Cycles = v.Int(s + "Cycles", 0);
    w.PhaseStep = v.Int(s + "PhaseStep", 0);
    w.Forward = v.Int(s + "Forward", 1);
    // Compared with 0 before the cast, since a plain narrowing to 8 bits would turn 256 into 0;
    // here it gives 1.
    w.Horizontal = static_cast<uint8_t>(v.Int(s + "Horizontal", 0) != 0);
    w.Vertical = static_cast<uint8_t>(v.Int(s + "Vertical", 0) != 0);
    w.Perspective = static_cast<uint8_t>(v.Int(s + "Perspective", 0) != 0);
    w.CycleDegrees = v.Int(s + "CycleDegrees", 360);
    w.Jitter = v.Int(s + "Jitter", 0);
    // The default is 360, so a 0 can only come from an INI and v.source names a real file.
    if (w.CycleDegrees == 0) throw cv::Error(v.source + " [" + s + "CycleDegrees] must not be 0");
  }
  // Kind none, Count 50 and SpeedLevel 1 are the defaults the usage text promises; the lookups
  // below pass these fields back in as their fallbacks.
  cv::WeatherParams weather{0, 50, 1, 0, 0, 0};
  if (const std::string* kind = v.Find("weather.Kind")) {
    const std::string k = Lower(*kind);
    const auto kinds = cv::WeatherKinds();
    const auto named = std::find_if(kinds.begin(), kinds.end(), [&](const cv::WeatherKind& w) { return k == w.Keyword; });
    // Tries "none", then the keywords, then a number. A misspelt keyword therefore ends in
    // ParseInt's "not a number" error instead of passing as no weather.
    weather.Kind = k == "none" ? cv::kWeatherNone : named != kinds.end() ? named->Code : v.Int("weather.Kind", 0);
  }
  weather.Count = v.Int("weather.Count", weather.Count);
  weather.SpeedLevel = v.Int("weather.SpeedLevel", weather.SpeedLevel);
  // Must follow the choice of Kind, because the default angle depends on it. With no matching kind
  // the angle falls back to 0.
  const cv::WeatherKind* kind = cv::FindWeatherKind(weather.Kind);
  weather.Angle = v.Int("weather.Angle", kind ? kind->DefaultAngle : 0);
  weather.DropLength = v.Int("weather.DropLength", weather.DropLength);

  cv::CvpContent c = cv::MakeCvpContent(picture, mask, waves, weather, quality, std::move(pictureJpeg));
  c.Title = hasTitle ? title : v.Text("project.Title");
  // Only the description is unescaped, from the INI or the command line alike; title and sound
  // name are taken literally.
  c.Description = UnescapeLines(hasDescription ? description : v.Text("project.Description"));
  c.SoundFile = hasSound ? sound : v.Text("project.SoundFile");
  c.WithTail = tail;
  cv::WriteCvpFile(out, c);
  return 0;
}

// ---- mask ---------------------------------------------------------------------------------

int Mask(const std::vector<std::string>& args) {
  // Collects the action word and the two paths in order, so a valid call has exactly three
  // entries; -o may stand anywhere among them.
  std::vector<std::string> files;
  std::string out;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "-o" || a == "--out") {
      if (i + 1 >= args.size()) throw cv::Error(a + " needs a value\n" + kUsage);
      out = args[++i];
    } else if (a.empty() || a[0] != '-') {
      files.push_back(a);
    } else {
      throw cv::Error("unexpected argument '" + a + "'\n" + kUsage);
    }
  }
  const bool exporting = !files.empty() && files[0] == "export";
  const bool importing = !files.empty() && files[0] == "import";
  // The last test demands -o for import and forbids it for export: export with -o compares true
  // with true, import without it false with false, and both are refused.
  if ((!exporting && !importing) || files.size() != 3 || exporting == !out.empty()) {
    throw cv::Error(std::string("usage: cvtool cvp mask export FILE.cvp OUT.png | "
                                "import FILE.cvp IN.png -o OUT.cvp\n") + kUsage);
  }
  cv::ProjectFileReader reader;
  reader.LoadAll(files[1]);
  cv::Bitmap32 mask;
  reader.GetRegionMask(mask);
  if (exporting) {
    const std::vector<uint8_t> png = cv::EncodeMaskPng(mask);
    std::FILE* f = std::fopen(files[2].c_str(), "wb");
    const bool ok = f && std::fwrite(png.data(), 1, png.size(), f) == png.size();
    // Buffered bytes may reach the disk only at the close, so a full disk can show up here. The
    // file is closed before either throw; if it never opened, ok is false and the next line
    // reports it.
    if (f && std::fclose(f) != 0) throw cv::UnableToWrite(files[2]);
    if (!ok) throw cv::UnableToWrite(files[2]);
    return 0;
  }
  // The project's present mask supplies the size the PNG must have.
  const cv::Bitmap32 imported = cv::DecodeMaskPng(cv::ReadFileBytes(files[2]), mask.Width(), mask.Height());
  cv::CvpContent c;
  c.Title = reader.Title;
  c.Description = reader.Description;
  c.SoundFile = reader.SoundFile;
  // Thumbnail and picture are passed on as stored bytes, so an import costs no JPEG quality.
  c.Thumbnail = reader.ThumbnailData();
  c.Picture = reader.PictureData();
  std::array<cv::WaveParams, 4> waves{};
  reader.GetWaves(waves);
  c.Waves.assign(waves.begin(), waves.end());
  reader.GetWeather(c.Weather);
  c.RegionRuns = cv::EncodeRegionRuns(imported);
  cv::WriteCvpFile(out, c);
  return 0;
}

// Missing arguments print the usage to stderr with status 1, a request for help to stdout with
// status 0.
int Cvp(const std::vector<std::string>& args) {
  if (args.empty() || args[0] == "--help" || args[0] == "-h") {
    std::fputs(kUsage.c_str(), args.empty() ? stderr : stdout);
    return args.empty() ? 1 : 0;
  }
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  // Found anywhere after the action, even where an option's value would stand. The short -h works
  // only in place of the action.
  if (std::find(rest.begin(), rest.end(), "--help") != rest.end()) {
    std::fputs(kUsage.c_str(), stdout);
    return 0;
  }
  if (args[0] == "info") return Info(rest);
  if (args[0] == "make") return Make(rest);
  if (args[0] == "mask") return Mask(rest);
  throw cv::Error("unknown cvp command '" + args[0] + "'\n" + kUsage);
}

}  // namespace

// Registered by a static initialiser before main runs. The macro pastes the function's name into a
// variable name, so it must be a plain identifier.
CVTOOL_COMMAND("cvp", "inspect (info) or make (make) a picture project file, or export or import its mask (mask)", Cvp);
