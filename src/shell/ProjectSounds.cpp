/*
 * Works out which sound files go along with the pictures and reports on each. CarrySounds drives
 * it: WaterSoundsOf loads each project for the sound name it stores, FindWaterSound turns that
 * name into a path, and the result is merged into the request's extras. It changes request.extras
 * in place, so it has to run before the extras are packed.
 */
#include "shell/ProjectSounds.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>

#include "picture/PictureProject.h"
#include "platform/Platform.h"
#include "platform/Text.h"

namespace cv {
namespace {

// The error_code overload keeps a path that cannot be examined from throwing; it counts as no
// file.
bool IsFile(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

bool IsProject(const std::string& path) {
  if (IsPictureProjectPath(path)) return true;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  // The array leaves out the literal's terminating zero, so exactly the signature bytes are
  // compared; a shorter file fails the fread count and is no project.
  char head[sizeof(kCvpSignature) - 1] = {};
  const bool signed_ = std::fread(head, 1, sizeof head, f) == sizeof head &&
                       std::string(head, sizeof head) == kCvpSignature;
  std::fclose(f);
  return signed_;
}

}  // namespace

std::string FindWaterSound(const std::string& project, const std::string& named) {
  if (named.empty()) return {};
  // A relative name is tried against the current directory first. The absolute, normalized form
  // lets CarrySounds compare files as plain strings.
  if (IsFile(named)) return std::filesystem::absolute(named).lexically_normal().string();
  const std::string base = FileNamePart(named);
  if (base.empty()) return {};
  const std::filesystem::path beside =
      std::filesystem::absolute(project).lexically_normal().parent_path() / base;
  return IsFile(beside) ? beside.string() : std::string();
}

std::vector<WaterSound> WaterSoundsOf(const std::vector<std::string>& pictures) {
  std::vector<WaterSound> sounds;
  for (const std::string& p : pictures) {
    if (!IsProject(p)) continue;
    ProjectFileReader reader;
    try {
      reader.LoadAll(p);
    } catch (const std::exception&) {
      continue;  // not a project the show can read; the packer or the show says so
    }
    if (FileNamePart(reader.SoundFile).empty()) continue;
    sounds.push_back({p, reader.SoundFile, FindWaterSound(p, reader.SoundFile)});
  }
  return sounds;
}

std::vector<std::string> CarrySounds(PackRequest& request, const std::vector<std::string>& music) {
  std::vector<std::string> lines;
  for (const std::string& m : music) lines.push_back("music \"" + FileNamePart(m) + "\" from " + m);

  // Bare names already carried, in any letter case, as the packer compares them.
  std::map<std::string, std::string> carried;
  for (const std::string& e : request.extras) carried[Lower(FileNamePart(e))] = e;
  // One line per sound file: the projects that share it are named together.
  struct Line {
    std::string name, file;
    std::vector<std::string> projects;
  };
  std::vector<Line> found;
  for (const WaterSound& s : WaterSoundsOf(request.pictures)) {
    const std::string name = FileNamePart(s.named);
    const std::string project = FileNamePart(s.project);
    // Missing sounds have an empty file, so two projects lacking the same name also share one
    // line. Equal names with different files stay apart: /x/lake.wav and /y/Lake.wav give two
    // lines, and only the first is carried.
    auto same = std::find_if(found.begin(), found.end(), [&](const Line& l) {
      return Lower(l.name) == Lower(name) && l.file == s.file;
    });
    if (same != found.end()) {
      same->projects.push_back(project);
      continue;
    }
    found.push_back({name, s.file, {project}});
    if (s.file.empty()) continue;
    const auto there = carried.find(Lower(name));
    if (there == carried.end()) {
      request.extras.push_back(s.file);
      carried[Lower(name)] = s.file;
    }
  }
  for (const Line& l : found) {
    std::string projects;
    for (const std::string& p : l.projects) projects += (projects.empty() ? "" : ", ") + p;
    const std::string head = "water sound \"" + l.name + "\" of " + projects;
    if (l.file.empty()) {
      lines.push_back(head + " not found (looked beside the project): no sound there");
      continue;
    }
    // The loop above left an entry for every sound that was found, so this lookup never inserts an
    // empty one.
    const std::string& stored = carried[Lower(l.name)];
    lines.push_back(stored == l.file ? head + " from " + l.file
                                     : head + " not carried: " + stored + " has its name");
  }
  return lines;
}

}  // namespace cv
