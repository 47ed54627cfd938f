/*
 * Keeps one TIniFile for the object's whole life, on Corvane.ini or a given file, and returns its
 * install path with forward slashes, the fallback path included.
 */
#include "shell/uConfig.h"

#include <algorithm>

#include "platform/Platform.h"
#include "shell/IniFile.h"

namespace cv {

TConfig::TConfig() : TConfig(ConfigFolder() + "Corvane.ini") {}

TConfig::TConfig(const std::string& iniPath) : ini_(std::make_unique<TIniFile>(iniPath)) {}

TConfig::~TConfig() = default;

std::string TConfig::ReadInstallPath() const {
  std::string path = ini_->ReadString("CONFIG", "PATH", "c:\\program files\\Ombrel\\Corvane\\");
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

}  // namespace cv
