/*
 * Works out the first argument, the package's path and the saver's options from the run's fields
 * afresh at each call, keeping no result.
 */
#include "app/RunContext.h"

#include "saver/SaverWindow.h"
#include "shell/WorkFolder.h"

namespace cvapp {

std::string RunContext::FirstArgument() const { return Arguments.empty() ? std::string() : Arguments[0]; }

std::string RunContext::ResolvedProgramPath() const {
  std::string package = cv::ExpandLongPath(ProgramPath);
  return package.empty() ? ProgramPath : package;
}

std::string RunContext::PackagePath() const { return PackageSource.empty() ? ResolvedProgramPath() : PackageSource; }

// A snapshot: TakeSoundLock must set Silenced before this call, or the saver gets the old value.
cv::SaverOptions RunContext::ForSaver() const {
  cv::SaverOptions options;
  options.ProgramPath = ProgramPath;
  options.MaxFps = MaxFps;
  options.ShowFps = ShowFps;
  options.Settings = Settings;
  options.Silenced = Silenced;
  return options;
}

}  // namespace cvapp
