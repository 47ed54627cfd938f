// The sounds a screensaver carries and where each comes from: the water sound every picture
// project names, found where the author picked it or beside the project, and the music. The
// packer stores each under its bare name, where the runtime looks a water sound up (by the
// file name part of the name the project stores) and finds the music list's names.
#pragma once

#include <string>
#include <vector>

#include "shell/PackScreensaver.h"

namespace cv {

// The water sound a picture project names.
struct WaterSound {
  std::string project;  // the project's path
  std::string named;    // the name it stores (a bare name, or the path the author picked)
  std::string file;     // the file found; empty when there is none
};

// The file of a sound a project stores as `named`: the name itself when it is a file (the
// path the author picked in the editor), else the file of its bare name beside the project;
// empty when neither is there.
std::string FindWaterSound(const std::string& project, const std::string& named);

// The water sounds of the picture projects among pictures, in their order; projects that name
// none, and files that are not readable projects, are left out.
std::vector<WaterSound> WaterSoundsOf(const std::vector<std::string>& pictures);

// Adds the water sounds of request.pictures' projects to request.extras, each file once (two
// projects may share one; a file of the same bare name already carried is not added again),
// and returns one line for each sound the screensaver carries or misses, saying where it
// went: music first (the music files among extras, as the caller lists them in `music`),
// then the water sounds. For example
//   music "tune.ogg" from /photos/music/tune.ogg
//   water sound "lake.wav" of lake.cvp from /sounds/lake.wav
//   water sound "reeds.wav" of reeds.cvp not found (looked beside the project): no sound there
std::vector<std::string> CarrySounds(PackRequest& request, const std::vector<std::string>& music);

}  // namespace cv
