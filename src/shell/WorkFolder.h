// Paths derived from the program a run belongs to (the file its content package is read
// from): its canonical path and the work folder into which the content package is extracted.
#pragma once

#include <string>

namespace cv {

// The canonical absolute path of an existing file or folder (symlinks and "." / ".."
// resolved); the empty text when it does not exist. Never throws.
std::string ExpandLongPath(const std::string& path);

// The private temporary folder followed by the file name of the program at programPath
// (canonical) cut before its first "." and "/", created (one level) when missing; a failed
// creation is not reported, it surfaces when a file in it is opened. Throws cv::Error only
// when the temporary folder is unsafe.
std::string GetWorkFolder(const std::string& programPath);

}  // namespace cv
