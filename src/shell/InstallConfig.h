// Reader of the authoring tool's configuration file "Corvane.ini", which tells where the
// tool's "sounds" folder is.
#pragma once

#include <memory>
#include <string>

namespace cv {

class IniFile;

// The authoring tool's configuration file: ProgramConfigFolder() + "Corvane.ini", or the one
// directly in ConfigFolder() where earlier versions kept it, while only that one exists.
std::string InstallConfigPath();

class InstallConfig {
 public:
  // Reads InstallConfigPath().
  InstallConfig();
  // Reads the given file instead (for tests and tools).
  explicit InstallConfig(const std::string& iniPath);
  ~InstallConfig();

  // [CONFIG] "PATH", backslashes turned into "/", or the tool's default installation folder.
  std::string ReadInstallPath() const;

 private:
  std::unique_ptr<IniFile> ini_;
};

}  // namespace cv
