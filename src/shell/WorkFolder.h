// Paths derived from the program a run belongs to (the file its content package is read
// from): its canonical path and the work folder into which the content package is extracted.
//
// Each process has a work folder of its own, $TMPDIR/cvsaver-<uid>/<name>-<pid>/: several
// processes of one screensaver run at once (one per monitor, a preview beside a
// configuration), and the first to end must not delete the files the others still read.
#pragma once

#include <string>
#include <sys/types.h>

namespace cv {

// The canonical absolute path of an existing file or folder (symlinks and "." / ".."
// resolved); the empty text when it does not exist. Never throws.
std::string ExpandLongPath(const std::string& path);

// The name the work folders of the program at programPath start with: its file name
// (canonical when the file exists, else as given, without a " (deleted)" the system appends
// to a replaced running program) cut before its first ".".
std::string WorkFolderName(const std::string& programPath);

// The private temporary folder followed by WorkFolderName(programPath), "-" and the pid
// (this process's by default), created (one level) when missing; a failed creation is not
// reported, it surfaces when a file in it is opened. Throws cv::Error only when the
// temporary folder is unsafe.
std::string GetWorkFolder(const std::string& programPath);
std::string GetWorkFolder(const std::string& programPath, pid_t pid);

// Removes, with everything in them, the work folders of the program whose process no longer
// runs (what a crash or a dead X server left behind), in every private temporary folder of
// the user (PrivateTempFolders). Returns how many were removed; never throws.
int RemoveStaleWorkFolders(const std::string& programPath);

// A thumbnailer folder this old belongs to no running thumbnailer: thumbnails take seconds.
inline constexpr int kStaleThumbnailSeconds = 15 * 60;

// Removes the thumbnailer's folders (thumbnail-XXXXXX) that a killed run left in the private
// temporary folders, those untouched for kStaleThumbnailSeconds. Returns how many were
// removed; never throws.
int RemoveStaleThumbnailFolders();

}  // namespace cv
