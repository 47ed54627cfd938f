// Fixtures shared by the shell tests: packs built from parts, and an isolated environment
// (private temporary folder and program path inside a fresh folder).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "common/ScopedEnv.h"
#include "common/TestUtil.h"
#include "platform/Platform.h"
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

// Points TMPDIR and the program path into a fresh folder for the life of the object.
class IsolatedProgram {
 public:
  explicit IsolatedProgram(const std::string& programName = "saver.scr") {
    env_.Set("TMPDIR", dir.path().string());
    program = dir.file(programName);
    cvtest::WriteFile(program, std::string("engine"));
    cv::SetProgramPath(program);
  }
  ~IsolatedProgram() {
    cv::SetProgramPath("");
    cv::SetProgramArguments({});
  }

  cvtest::TempDir dir;
  std::string program;

 private:
  cvtest::ScopedEnv env_;  // TMPDIR, restored after the program path is reset
};

}  // namespace shelltest
