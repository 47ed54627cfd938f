// Reader of the authoring tool's configuration file "Corvane.ini", which tells where the
// tool's "sounds" folder is.
#pragma once

#include <memory>
#include <string>

namespace cv {

class TIniFile;

class TConfig {
 public:
  // Reads "Corvane.ini" in the configuration folder (ConfigFolder()).
  TConfig();
  // Reads the given file instead (for tests and tools).
  explicit TConfig(const std::string& iniPath);
  ~TConfig();

  // [CONFIG] "PATH", backslashes turned into "/", or the tool's default installation folder.
  std::string ReadInstallPath() const;

 private:
  std::unique_ptr<TIniFile> ini_;
};

}  // namespace cv
