#include "shell/ContentPackage.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <filesystem>
#include <fstream>
#include <system_error>
#include <sstream>

#include "platform/Error.h"
#include "platform/Platform.h"
#include "platform/Text.h"
#include "shell/PackageFiles.h"
#include "shell/ScreensaverProject.h"
#include "shell/ResourcePack.h"
#include "shell/UserSettings.h"
#include "shell/WorkFolder.h"

namespace cv {
namespace {

const char* const kFixedNames[] = {kSettingsPackName, kFileNamesName, kFilesPackName,
                                   kFormFileName, kFinalName};

bool IsFixedName(const std::string& name) {
  for (const char* fixed : kFixedNames)
    if (name == fixed) return true;
  return false;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Error::Format(CV_TR_NOOP("Error", "Cannot open %1"), {path});
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Where a content file named by a line of the file-name list goes: the folder plus the
// line's bare name, or nothing when that name could leave the folder or would overwrite one
// of the fixed files while they are still being read.
std::string ContentDestination(const std::string& folder, const std::string& line) {
  std::string name = FileNamePart(line);
  if (name.empty() || IsFixedName(name)) return {};
  return folder + name;
}

}  // namespace

void RequireContentPackage(const std::string& packagePath, const std::string& shownPath) {
  int64_t position = 0;
  int32_t count = 0;
  if (!ResourcePack::LocateMarker(packagePath, position, count))
    throw Error::Format(CV_TR_NOOP("Error", "No content package found in %1."), {shownPath});
}

SaverMode DecodeMode(const std::string& firstArgument) {
  const std::string s = Upper(firstArgument.substr(0, 2));
  if (s == "/S" || s == "-S" || s == "S") return SaverMode::Run;
  if (s == "/C" || s == "-C" || s == "C" || s.empty()) return SaverMode::Configure;
  if (s == "/P" || s == "-P" || s == "P") return SaverMode::Preview;
  if (s == "/A" || s == "-A" || s == "A") return SaverMode::ChangePassword;
  return SaverMode::None;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return lines;
}

namespace {

// Megabytes, rounded up.
uint64_t Megabytes(uint64_t bytes) { return (bytes + (1u << 20) - 1) >> 20; }

// The room an extraction of the package takes: every entry, and the files pack a second
// time, as its files are extracted beside it.
uint64_t UnpackedSize(const std::string& packagePath) {
  const std::vector<uint64_t> sizes = ResourcePack::EntrySizes(packagePath);
  uint64_t total = 0;
  for (uint64_t size : sizes) total += size;
  return sizes.size() > 2 ? total + sizes[2] : total;
}

bool DiskFull(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

const char* const kEntryNames[] = {CV_TR_NOOP("Error", "its settings"), CV_TR_NOOP("Error", "its list of files"),
                                   CV_TR_NOOP("Error", "its files"), CV_TR_NOOP("Error", "its form definition")};

}  // namespace

std::vector<std::string> ExtractContentFiles(const std::string& packagePath, const std::string& folder,
                                             const std::string& shownPath) {
  const std::string shown = shownPath.empty() ? packagePath : shownPath;
  try {
    int truncated = -1;
    if (!ResourcePack::ExtractEntries(packagePath, {folder + kSettingsPackName, folder + kFileNamesName,
                                                    folder + kFilesPackName, folder + kFormFileName},
                                      &truncated)) {
      throw Error::Format(CV_TR_NOOP("Error", "No content package found in %1."), {packagePath});
    }
    if (truncated >= 0)
      throw Error::Format(CV_TR_NOOP("Error", "The content package of %1 is damaged: it ends inside %2"),
                          {shown, kEntryNames[truncated]});
    std::vector<std::string> lines = SplitLines(ReadText(folder + kFileNamesName));
    std::vector<std::string> destinations;
    destinations.reserve(lines.size());
    for (const std::string& line : lines) destinations.push_back(ContentDestination(folder, line));
    ResourcePack::ExtractEntries(folder + kFilesPackName, destinations, &truncated);
    if (truncated >= 0)
      throw Error::Format(CV_TR_NOOP("Error", "The content package of %1 is damaged: it ends inside the file %2"),
                          {shown, FileNamePart(lines[static_cast<size_t>(truncated)])});
    return lines;
  } catch (const WriteFailure& e) {
    if (!DiskFull(e.ErrorNumber())) throw;
    std::string where = folder;
    while (where.size() > 1 && where.back() == '/') where.pop_back();
    where = where.substr(0, std::max<size_t>(where.rfind('/'), 1));
    throw Error::Format(CV_TR_NOOP("Error", "Not enough space in %1 to unpack the screensaver (%2 MB needed)"),
                        {where, std::to_string(Megabytes(UnpackedSize(packagePath)))});
  }
}

namespace {

// Extracts what a start reads (the settings, the list of file names, the forms) into folder
// and learns where every content file lies in the package, to be written when first asked
// for. Throws ExtractContentFiles's errors.
std::vector<std::string> ExtractStartFiles(const std::string& packagePath, const std::string& folder,
                                           const std::string& shown) {
  try {
    int truncated = -1;
    if (!ResourcePack::ExtractEntries(packagePath, {folder + kSettingsPackName, folder + kFileNamesName,
                                                    std::string(), folder + kFormFileName},
                                      &truncated)) {
      throw Error("No content package found in " + packagePath + ".");
    }
    // The files pack is not extracted: whether the package ends inside it is told by its size.
    const auto top = ResourcePack::EntrySpans(packagePath, {}, 4);
    if (top && top->size() > 2 && !(*top)[2].Complete && (truncated < 0 || truncated > 2)) truncated = 2;
    if (truncated >= 0)
      throw Error("The content package of " + shown + " is damaged: it ends inside " + kEntryNames[truncated]);
    std::vector<std::string> lines = SplitLines(ReadText(folder + kFileNamesName));
    const std::vector<ResourcePack::Span> found =
        ResourcePack::EntrySpans(packagePath, {2}, lines.size()).value_or(std::vector<ResourcePack::Span>{});
    std::vector<PackageFiles::Span> spans;
    spans.reserve(found.size());
    for (size_t k = 0; k < found.size(); ++k) {
      if (!found[k].Complete)
        throw Error("The content package of " + shown + " is damaged: it ends inside the file " +
                    FileNamePart(lines[k]));
      spans.push_back({found[k].Offset, found[k].Size});
    }
    SetContentFiles(std::make_unique<PackageFiles>(packagePath, folder, lines, spans));
    return lines;
  } catch (const WriteFailure& e) {
    if (!DiskFull(e.ErrorNumber())) throw;
    std::string where = folder;
    while (where.size() > 1 && where.back() == '/') where.pop_back();
    where = where.substr(0, std::max<size_t>(where.rfind('/'), 1));
    const std::vector<uint64_t> sizes = ResourcePack::EntrySizes(packagePath);
    uint64_t needed = 0;
    for (size_t k = 0; k < sizes.size() && k < 4; ++k)
      if (k != 2) needed += sizes[k];
    throw Error("Not enough space in " + where + " to unpack the screensaver (" +
                std::to_string(Megabytes(needed)) + " MB needed)");
  }
}

}  // namespace

void ExtractContentPackage(ScreensaverProject& project, const std::string& packagePath,
                           const std::string& programPath) {
  // Before the work folder is made, so nothing is left behind.
  RequireContentPackage(packagePath, programPath);
  RemoveStaleWorkFolders(programPath);
  RemoveStaleSettingsTemporaries(programPath);
  RemoveStaleThumbnailFolders();
  const std::string folder = GetWorkFolder(programPath);
  try {
    ExtractStartFiles(packagePath, folder, programPath);
  } catch (const Error&) {
    // A partial extraction is of no use to anybody, and may fill the disk.
    std::error_code ec;
    std::filesystem::remove_all(folder.substr(0, folder.size() - 1), ec);
    throw;
  }
  project.LoadFromPack(folder + kSettingsPackName);

  // The stored names come from the package: only their bare names are used, and a name
  // that could leave the work folder drops out of the list.
  PictureList& files = project.FileList;
  PictureList rewritten;
  for (int i = 0; i < files.Count(); ++i) {
    std::string name = FileNamePart(files.Names[static_cast<size_t>(i)]);
    if (!name.empty()) rewritten.Add(folder + name, files.IsEnabled(i));
  }
  files = std::move(rewritten);
  std::string& preview = project.Setting.PreviewFile;
  if (!preview.empty()) {
    std::string name = FileNamePart(preview);
    preview = name.empty() ? std::string() : folder + name;
  }
  project.UISetting.UIFile = folder + kFormFileName;
}

void RemoveExtractedFiles(const std::string& programPath) {
  // No content file is written from here on (a copy under way ends first).
  SetContentFiles(nullptr);
  try {
    // The folder is this process's alone, so everything in it goes.
    std::string folder = GetWorkFolder(programPath);
    folder.pop_back();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    RemoveEmptyTempFolder();
  } catch (const Error&) {
    // An unsafe temporary folder was refused: there is nothing of ours to remove.
  }
}

void ChangePassword(const std::string& secondArgument) {
  // There is no system password dialog to call on Linux; like a missing library on the
  // original platform, the mode ends without a message.
  (void)secondArgument;
}

}  // namespace cv
