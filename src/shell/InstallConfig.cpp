/*
 * Chooses the INI path when the object is built and reads the folder from that file on request.
 */
#include "shell/InstallConfig.h"

#include <unistd.h>

#include <algorithm>

#include "platform/Platform.h"
#include "shell/IniFile.h"

namespace cv {

std::string InstallConfigPath() {
  const std::string moved = ProgramConfigFolder() + "Corvane.ini";
  const std::string old = ConfigFolder() + "Corvane.ini";
  // With neither file present the result is the new path.
  return access(moved.c_str(), F_OK) != 0 && access(old.c_str(), F_OK) == 0 ? old : moved;
}

InstallConfig::InstallConfig() : InstallConfig(InstallConfigPath()) {}

InstallConfig::InstallConfig(const std::string& iniPath) : ini_(std::make_unique<IniFile>(iniPath)) {}

// Defined here because unique_ptr needs the complete IniFile to delete it.
InstallConfig::~InstallConfig() = default;

std::string InstallConfig::ReadInstallPath() const {
  std::string path = ini_->ReadString("CONFIG", "PATH", "c:\\program files\\Ombrel\\Corvane\\");
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

}  // namespace cv
