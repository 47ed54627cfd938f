/*
 * Reads the tool's folder through an IniFile, which goes back to disk on every call.
 */
#include "shell/InstallConfig.h"

#include <algorithm>

#include "platform/Platform.h"
#include "shell/IniFile.h"

namespace cv {

InstallConfig::InstallConfig() : InstallConfig(ConfigFolder() + "Corvane.ini") {}

InstallConfig::InstallConfig(const std::string& iniPath) : ini_(std::make_unique<IniFile>(iniPath)) {}

// Defined here because deleting the unique_ptr needs IniFile complete, not merely declared.
InstallConfig::~InstallConfig() = default;

std::string InstallConfig::ReadInstallPath() const {
  std::string path = ini_->ReadString("CONFIG", "PATH", "c:\\program files\\Ombrel\\Corvane\\");
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

}  // namespace cv
