// Building a screensaver: the content package (settings pack, name list, files pack, form
// definition file) appended to a copy of the engine, or written alone. cvtool pack and the
// studio's "Make screensaver..." both call PackScreensaver, so they write the same files.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Error.h"
#include "shell/ScreensaverProject.h"

namespace cv {

struct PackRequest {
  // Picture projects (.cvp) and plain pictures, in show order; at least one.
  std::vector<std::string> pictures;
  // Further files carried but not shown: music, water sounds.
  std::vector<std::string> extras;
  // The settings INI ([General] [Default] [Advance] [Build]) exactly as it is to be stored;
  // SettingsText makes one from ProductSettings.
  std::string settingsText;
  // The form definition file of the configuration windows; empty: the standard windows
  // (StandardForms), with the publisher and web site of settingsText.
  std::string formFile;
  // The file to write; replaced as a whole, never left half written.
  std::string output;
  // The engine (cvsaver) that OUT copies, made executable, with the package appended.
  std::string engine;
  // Write the bare content package instead (run it with cvsaver --package OUT).
  bool packageOnly = false;
};

// How far PackScreensaver has got: bytes written out of all it will write (the engine copy and
// the package). Called on the packing thread after each block of a few hundred kilobytes and
// once at the end (done == total); returning false stops the pack.
using PackProgress = std::function<bool(uint64_t done, uint64_t total)>;

// Thrown by PackScreensaver when its progress callback stopped it.
class PackCancelled : public Error {
 public:
  PackCancelled() : Error("making the screensaver was cancelled") {}
};

// Builds request.output. Files are stored under their bare names, which must be distinct
// (without regard to letter case) and storable. Throws cv::Error naming the file or the
// setting at fault, or PackCancelled; nothing is left at the output path then.
void PackScreensaver(const PackRequest& request, const PackProgress& progress = {});

// Why the plain picture or picture project at path does not decode (the decoder's or the
// project reader's message), or "" when it decodes. Files of other kinds are not checked.
std::string WhyNotDecodable(const std::string& path);
// The first name of a sanitizer or fuzzing runtime found in the engine file ("__asan_init",
// ...), or "" for a release build. Read from the bytes, so it works on stripped engines.
std::string EngineInstrumentation(const std::string& engine);
// Throws cv::Error "the default engine ENGINE is a sanitizer or fuzzing build (it holds NAME);
// screensavers are made from a release build's cvsaver. " + howToUseIt when the engine found
// by default is one: it is many times larger and slower than a release engine and would end
// up in every screensaver. An engine the author names explicitly is not checked.
void RefuseInstrumentedEngine(const std::string& engine, const std::string& howToUseIt);

// The settings INI of `settings`: every key in its section, flags as 1 or 0, CR LF lines.
std::string SettingsText(const ProductSettings& settings);

// The name a file is stored under in a package: its bare file name. Throws cv::Error for a
// name the runtime would skip or misread (a fixed package name, "=", a line break, a leading
// "[" or ";", leading or trailing blanks).
std::string StoredName(const std::string& path);

// Music files as the show plays them: WAV, OGG, MP3, MIDI and FLAC, by extension.
bool IsMusicFile(const std::string& path);
// Files the show can display: picture projects (.cvp) and plain pictures of the picture
// format table.
bool IsShowable(const std::string& path);

// "Natural" name order: runs of digits compare by their value ("IMG_2" before "IMG_10"), other
// characters without regard to ASCII letter case; names equal that way fall back to byte
// order, so the order is total and the same on every machine.
bool NaturalLess(const std::string& a, const std::string& b);

// What a folder offers a screensaver: its pictures and projects, the music files of its
// subfolder "music" (full paths, each in natural order of their names) and a product name,
// the folder's own name. Other subfolders, hidden files and files of other kinds, sounds
// beside the pictures included, are left out (a project's water sound travels with it).
struct FolderContents {
  std::string name;
  std::vector<std::string> pictures;
  std::vector<std::string> music;
};
// Throws cv::Error when `folder` is not a readable folder.
FolderContents ScanFolder(const std::string& folder);

// Settings for a slideshow of `contents`: its name as the product name, pictures kept in
// proportion and shown in list order for ten seconds each with transitions, the music (when
// there is any) played in list order, the first plain picture as the preview picture.
ProductSettings SlideshowSettings(const FolderContents& contents);
// Sets the music files of `settings` (MusicFile lists the bare names, each followed by ";")
// and switches music on when there are any.
void SetMusicFiles(ProductSettings& settings, const std::vector<std::string>& music);

}  // namespace cv
