// Fixtures shared by the shell tests: packs built from parts, and an isolated environment
// (private temporary folder and a program file inside a fresh folder).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "common/ScopedEnv.h"
#include "common/TestUtil.h"
#include "shell/ResourcePack.h"

namespace shelltest {

inline std::string Le32(uint32_t v) {
  return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                     static_cast<char>(v >> 24)};
}

inline std::string MarkerBytes() {
  auto m = cv::ResourcePack::Marker();
  return std::string(m.begin(), m.end());
}

// A well-formed pack of the given entries.
inline std::string Pack(const std::vector<std::string>& entries) {
  cv::ResourcePackWriter writer;
  for (const std::string& e : entries) writer.AddBytes(e);
  std::ostringstream out;
  writer.WriteTo(out);
  return out.str();
}

// Points TMPDIR and XDG_CONFIG_HOME into a fresh folder for the life of the object and
// writes a program file there, whose path the test passes to the functions that derive
// paths from the program.
class IsolatedProgram {
 public:
  explicit IsolatedProgram(const std::string& programName = "saver.scr") {
    env_.Set("TMPDIR", dir.path().string());
    env_.Set("XDG_CONFIG_HOME", dir.file("config"));
    std::filesystem::create_directories(dir.path() / "config" / "cvsaver");
    program = dir.file(programName);
    cvtest::WriteFile(program, std::string("engine"));
  }

  cvtest::TempDir dir;
  std::string program;

 private:
  cvtest::ScopedEnv env_;  // TMPDIR and XDG_CONFIG_HOME, restored when the object ends
};

}  // namespace shelltest
