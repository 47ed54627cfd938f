// The entry point's work that needs no window: decoding the screensaver switch, extracting
// the content package into the work folder, and removing what was extracted.
#pragma once

#include <string>
#include <vector>

namespace cv {

class ScreensaverProject;

enum class SaverMode { Run, Configure, Preview, ChangePassword, None };

// The mode of the first argument: its first two characters, upper-cased, compared with
// "/S" "-S" "S", "/C" "-C" "C" or nothing, "/P" "-P" "P", "/A" "-A" "A".
SaverMode DecodeMode(const std::string& firstArgument);

// Fixed names of the files the extraction writes into the work folder.
inline constexpr const char* kSettingsPackName = "CVM.res";
inline constexpr const char* kFileNamesName = "CVFilenames.res";
inline constexpr const char* kFilesPackName = "CVFiles.res";
inline constexpr const char* kFormFileName = "CVGUI.cvu";
inline constexpr const char* kFinalName = "CVFinal.res";

// The lines of a text (CR LF, LF or CR ends a line; a final line break adds no empty line).
std::vector<std::string> SplitLines(const std::string& text);

// Extracts the content package of packagePath into folder (ending in "/"): the four fixed
// files, then every content file under its bare name. Lines whose name part is empty, "."
// or ".." are skipped with their entry. Returns the lines of "CVFilenames.res". Throws
// cv::Error "No content package found in <path>." when the file holds no pack, "The content
// package of <shownPath> is damaged: it ends inside ..." when it is cut short, "Not enough
// space in <folder's parent> to unpack the screensaver (<N> MB needed)" on a full disk, and
// "Unable to write to <path>: <reason>" when another write fails. What was extracted stays.
std::vector<std::string> ExtractContentFiles(const std::string& packagePath, const std::string& folder,
                                             const std::string& shownPath = {});

// Throws cv::Error "No content package found in <shownPath>." unless the file at packagePath
// holds a content package. Reads nothing but what finding the package needs, and writes
// nothing: a start-up can check this before anything else and leave the extraction for later.
void RequireContentPackage(const std::string& packagePath, const std::string& shownPath);

// Extracts the settings, the list of file names and the forms of the package read from
// packagePath into the work folder of the program at programPath (this process's own; the
// folders other processes of the program left behind when they died are removed first),
// loads the project from them, and points the file list, PreviewFile and UIFile into the work
// folder. The content files stay in the package: each is written into the work folder when
// MaterializeContentFile first asks for it (PackageFiles.h); a package cut short is reported
// here all the same. What dead processes left (work folders,
// thumbnailer folders, interrupted writes of the user settings) is removed first; a failed
// extraction removes the work folder and throws ExtractContentFiles's errors. packagePath is the program itself, or
// "/proc/self/exe" for the running one, which stays readable after a reinstall replaced its
// file. Throws cv::Error "No content package found in <programPath>." when there is none.
void ExtractContentPackage(ScreensaverProject& project, const std::string& packagePath,
                           const std::string& programPath);
inline void ExtractContentPackage(ScreensaverProject& project, const std::string& packagePath) {
  ExtractContentPackage(project, packagePath, packagePath);
}

// Removes this process's work folder of the program at programPath with everything in it.
// Failures are not reported.
void RemoveExtractedFiles(const std::string& programPath);

// Asks the system to change the screensaver password. No such service exists on Linux, so
// it ends silently, as the original does when the library is missing.
void ChangePassword(const std::string& secondArgument);

}  // namespace cv
