// Small helpers shared by the test suites: a temporary folder that removes itself,
// and whole-file reads and writes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace cvtest {

// A fresh folder under the system temporary folder, removed with its contents on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // path() / name as a string.
  std::string file(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

void WriteFile(const std::filesystem::path& path, const std::string& bytes);
void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
std::string ReadFile(const std::filesystem::path& path);

// Build tree and source tree roots, as configured by CMake.
std::filesystem::path BinaryDir();
std::filesystem::path SourceDir();

// Runs argv (no shell) with an optional environment addition, captures stdout and stderr,
// and returns the exit code (or -signal when killed).
struct RunResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};
RunResult Run(const std::vector<std::string>& argv,
              const std::vector<std::string>& extraEnv = {},
              const std::filesystem::path& workdir = {});

}  // namespace cvtest
