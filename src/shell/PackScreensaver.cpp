#include "shell/PackScreensaver.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <streambuf>
#include <string_view>
#include <vector>

#include "image/PictureFormats.h"
#include "picture/PictureProject.h"
#include "platform/Error.h"
#include "platform/Files.h"
#include "platform/Platform.h"
#include "platform/Text.h"
#include "shell/ContentPackage.h"
#include "shell/IniFile.h"
#include "shell/ResourcePack.h"
#include "shell/StandardForms.h"

namespace cv {

namespace {

void CheckReadable(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in || std::filesystem::is_directory(path)) throw Error::Format(CV_TR_NOOP("Error", "cannot read %1"), {path});
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// The stream the screensaver is written through: blocks go to the atomic writer, and after
// each one the progress callback hears how far the pack is. A stop is thrown from here, out
// of the pack writer's copy loop (the stream passes exceptions on), so a cancelled pack reads
// no further file.
class ProgressBuffer : public std::streambuf {
 public:
  ProgressBuffer(AtomicFileWriter& out, const PackProgress& progress, uint64_t total)
      : out_(out), progress_(progress), total_(total), buffer_(kBlock) {
    setp(buffer_.data(), buffer_.data() + buffer_.size());
  }
  // Writes what is buffered and reports it.
  void Flush() {
    const size_t n = static_cast<size_t>(pptr() - pbase());
    if (n > 0) out_.Write(pbase(), n);
    done_ += n;
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    if (progress_ && !progress_(done_, total_)) throw PackCancelled();
  }

 protected:
  int_type overflow(int_type c) override {
    Flush();
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize count) override {
    std::streamsize written = 0;
    while (written < count) {
      if (pptr() == epptr()) Flush();
      const std::streamsize n = std::min<std::streamsize>(count - written, epptr() - pptr());
      std::copy_n(s + written, n, pptr());
      pbump(static_cast<int>(n));
      written += n;
    }
    return written;
  }
  int sync() override {
    Flush();
    return 0;
  }

 private:
  static constexpr size_t kBlock = 256 * 1024;
  AtomicFileWriter& out_;
  const PackProgress& progress_;
  uint64_t total_;
  uint64_t done_ = 0;
  std::vector<char> buffer_;
};

}  // namespace

std::string StoredName(const std::string& path) {
  std::string name = std::filesystem::path(path).filename().string();
  const bool fixed = name == kSettingsPackName || name == kFileNamesName ||
                     name == kFilesPackName || name == kFormFileName || name == kFinalName;
  if (FileNamePart(name) != name || name.empty() || fixed ||
      name.find_first_of("=\r\n") != std::string::npos || name.front() == '[' ||
      name.front() == ';' || name.front() == ' ' || name.back() == ' ')
    throw Error::Format(CV_TR_NOOP("Error", "cannot store a file named '%1' (%2)"), {name, path});
  return name;
}

std::string SettingsText(const ProductSettings& settings) {
  std::string text;
  // This list fixes the order of the sections; a field whose section is not among the four is left
  // out.
  for (const char* section : {"General", "Default", "Advance", "Build"}) {
    text += std::string("[") + section + "]\r\n";
    for (const ProductSettings::Field& f : ProductSettings::Fields()) {
      if (SameText(f.section, section)) text += std::string(f.key) + "=" + settings.ValueText(f) + "\r\n";
    }
  }
  return text;
}

std::string WhyNotDecodable(const std::string& path) {
  try {
    if (PictureFormatForPath(path)) {
      DecodePicture(path);
    } else if (IsShowable(path)) {
      PictureProject project;
      project.Load(path);
    }
  } catch (const std::exception& e) {
    return e.what();
  }
  return {};
}

void PackScreensaver(const PackRequest& request, const PackProgress& progress) {
  if (request.pictures.empty()) throw Error(CV_TR_NOOP("Error", "a screensaver needs at least one picture"));
  if (request.output.empty()) throw Error(CV_TR_NOOP("Error", "no output file given"));
  if (!request.packageOnly && request.engine.empty()) throw Error(CV_TR_NOOP("Error", "no engine given"));

  // The file list INI names the pictures; the name list and the files pack hold every file.
  std::string fileListIni = "[FileListHeader]\r\nHeader=1\r\n[FileList]\r\n";
  std::string nameList;
  auto files = std::make_shared<ResourcePackWriter>();
  std::set<std::string> seen;
  auto add = [&](const std::string& path, bool picture) {
    CheckReadable(path);
    std::string name = StoredName(path);
    if (!seen.insert(Lower(name)).second) throw Error::Format(CV_TR_NOOP("Error", "two files are named '%1'"), {name});
    if (picture) fileListIni += name + "=1\r\n";
    nameList += name + "\r\n";
    files->AddFile(path);
  };
  for (const std::string& p : request.pictures) add(p, true);
  for (const std::string& p : request.extras) add(p, false);

  auto settings = std::make_shared<ResourcePackWriter>();
  settings->AddBytes(fileListIni);
  settings->AddBytes(request.settingsText);
  settings->AddBytes(std::string(80, '\0'));  // the user-interface block carries no settings
  ResourcePackWriter package;
  package.AddPack(settings);
  package.AddBytes(nameList);
  package.AddPack(files);
  if (request.formFile.empty()) {
    const IniDocument ini(request.settingsText);
    std::string publisher, website;
    ini.Find("General", "Publisher", publisher);
    ini.Find("General", "Website", website);
    package.AddBytes(StandardForms(publisher, website));
  } else {
    CheckReadable(request.formFile);
    package.AddFile(request.formFile);
  }

  if (!request.packageOnly) {
    CheckReadable(request.engine);
    int64_t position = 0;
    int32_t count = 0;
    if (ResourcePack::LocateMarker(request.engine, position, count))
      throw Error::Format(CV_TR_NOOP("Error", "the engine %1 already carries a content package"), {request.engine});
  }
  // Written beside OUT and renamed, so OUT is never half written (and may be the engine). A
  // program is executable; a bare package is a document. Both take the umask as new files do.
  AtomicFileWriter out(request.output, request.packageOnly ? 0666 : 0777);
  const uint64_t engineSize = request.packageOnly ? 0 : std::filesystem::file_size(request.engine);
  ProgressBuffer buffer(out, progress, engineSize + package.Size());
  std::ostream stream(&buffer);
  stream.exceptions(std::ios::badbit);  // a stop or a failed write leaves the copy at once
  if (!request.packageOnly) {
    std::ifstream engine(request.engine, std::ios::binary);
    std::vector<char> block(256 * 1024);
    uint64_t copied = 0;
    while (copied < engineSize && engine.read(block.data(), static_cast<std::streamsize>(block.size())).gcount() > 0) {
      stream.write(block.data(), engine.gcount());
      copied += static_cast<uint64_t>(engine.gcount());
    }
    if (copied != engineSize) throw Error("cannot read " + request.engine);
  }
  package.WriteTo(stream);
  buffer.Flush();
  out.Commit();
}

bool IsMusicFile(const std::string& path) {
  static const char* const kMusic[] = {".WAV", ".OGG", ".MP3", ".MID", ".MIDI", ".FLAC"};
  const std::string ext = UpperExtension(path);
  return std::find(std::begin(kMusic), std::end(kMusic), ext) != std::end(kMusic);
}

bool IsShowable(const std::string& path) {
  return UpperExtension(path) == ".CVP" || PictureFormatForPath(path) != nullptr;
}

bool NaturalLess(const std::string& a, const std::string& b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      // Compare the runs by value: skip leading zeros, then the longer run is larger, then
      // the first differing digit decides.
      size_t ei = i, ej = j;
      while (ei < a.size() && IsDigit(a[ei])) ++ei;
      while (ej < b.size() && IsDigit(b[ej])) ++ej;
      // The bound si + 1 < ei keeps one digit: "007" shrinks to "7" and "000" to "0", so a run of
      // zeros still compares as a number.
      size_t si = i, sj = j;
      while (si + 1 < ei && a[si] == '0') ++si;
      while (sj + 1 < ej && b[sj] == '0') ++sj;
      if (ei - si != ej - sj) return ei - si < ej - sj;
      for (size_t k = 0; k < ei - si; ++k) {
        if (a[si + k] != b[sj + k]) return a[si + k] < b[sj + k];
      }
      // Runs of equal value may differ in length, so each index jumps to its own end: after
      // "img007" and "img7" both names are used up and the byte order below puts "img007" first.
      i = ei;
      j = ej;
      continue;
    }
    const char ca = LowerAscii(a[i]), cb = LowerAscii(b[j]);
    // Comparing as unsigned puts bytes above 127 after ASCII whether or not char is signed.
    if (ca != cb) return static_cast<unsigned char>(ca) < static_cast<unsigned char>(cb);
    ++i;
    ++j;
  }
  if (i < a.size() || j < b.size()) return j < b.size();  // a prefix comes first
  return a < b;
}

FolderContents ScanFolder(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) throw Error::Format(CV_TR_NOOP("Error", "not a folder: %1"), {folder});
  FolderContents contents;
  fs::path path = fs::weakly_canonical(fs::absolute(folder, ec), ec);
  if (ec) path = fs::path(folder);
  if (!path.has_filename()) path = path.parent_path();  // "photos/" names "photos"
  contents.name = path.filename().string();
  fs::directory_iterator it(folder, ec);
  if (ec) throw Error::Format(CV_TR_NOOP("Error", "cannot read the folder %1: %2"), {folder, ec.message()});
  for (const fs::directory_entry& entry : it) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.front() == '.' || !entry.is_regular_file(ec)) continue;
    if (IsShowable(name)) contents.pictures.push_back(entry.path().string());
  }
  // Music lies in a folder of its own: a sound beside the pictures is a project's water
  // sound, which travels with its project, not a track.
  const fs::path musicFolder = fs::path(folder) / "music";
  if (fs::is_directory(musicFolder, ec)) {
    for (const fs::directory_entry& entry : fs::directory_iterator(musicFolder, ec)) {
      const std::string name = entry.path().filename().string();
      if (name.empty() || name.front() == '.' || !entry.is_regular_file(ec)) continue;
      if (IsMusicFile(name)) contents.music.push_back(entry.path().string());
    }
  }
  auto byName = [](const std::string& x, const std::string& y) {
    return NaturalLess(FileNamePart(x), FileNamePart(y));
  };
  std::sort(contents.pictures.begin(), contents.pictures.end(), byName);
  std::sort(contents.music.begin(), contents.music.end(), byName);
  return contents;
}

// An empty list clears MusicFile but leaves the Music flag as it was, so callers wanting silence
// must reset it themselves. Two files give "a.mp3;b.ogg;".
void SetMusicFiles(ProductSettings& settings, const std::vector<std::string>& music) {
  settings.MusicFile.clear();
  for (const std::string& m : music) settings.MusicFile += FileNamePart(m) + ";";
  if (!music.empty()) settings.Music = true;
}

ProductSettings SlideshowSettings(const FolderContents& contents) {
  ProductSettings s;
  s.ProductName = contents.name;
  s.Stretch = true;
  s.Proportional = true;  // photos keep their shape
  s.Duration = 10;
  s.Transition = true;
  s.Random = true;        // false would stop the show on its first picture
  s.ShowImageMode = 1;    // the order the author gave the files
  s.MusicMode = 1;
  // Must precede SetMusicFiles, which can turn the flag on but not off.
  s.Music = false;
  SetMusicFiles(s, contents.music);
  for (const std::string& p : contents.pictures) {
    // With no plain picture in the list, PreviewFile keeps its default.
    if (PictureFormatForPath(p)) {
      s.PreviewFile = FileNamePart(p);
      break;
    }
  }
  return s;
}

// The sanitizer runtimes export these names (statically linked by clang, imported from
// libasan and friends with gcc), and coverage instrumentation for fuzzing calls the last;
// a release engine holds none of them.
constexpr std::string_view kInstrumentationNames[] = {
    "__asan_init", "__ubsan_handle_", "__tsan_init", "__msan_init", "__hwasan_init",
    "__sanitizer_cov_"};

std::string EngineInstrumentation(const std::string& engine) {
  std::ifstream in(engine, std::ios::binary);
  size_t longest = 0;
  for (std::string_view name : kInstrumentationNames) longest = std::max(longest, name.size());
  std::string window;
  std::vector<char> chunk(1 << 20);
  while (in) {
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    const size_t got = static_cast<size_t>(in.gcount());
    if (got == 0) break;
    // The tail of the previous chunk stays in front, so a name across the seam is found.
    window.append(chunk.data(), got);
    for (std::string_view name : kInstrumentationNames)
      if (window.find(name) != std::string::npos) return std::string(name);
    window.erase(0, window.size() > longest ? window.size() - longest : 0);
  }
  return {};
}

void RefuseInstrumentedEngine(const std::string& engine, const std::string& howToUseIt) {
  const std::string found = EngineInstrumentation(engine);
  if (found.empty()) return;
  throw Error::Format(CV_TR_NOOP("Error", "the default engine %1 is a sanitizer or fuzzing build (it holds %2); "
                                          "screensavers are made from a release build's cvsaver. %3"),
                      {engine, found, howToUseIt});
}

}  // namespace cv
