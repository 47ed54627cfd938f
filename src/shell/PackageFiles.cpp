#include "shell/PackageFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>

#include "platform/Error.h"
#include "platform/Platform.h"
#include "shell/ContentPackage.h"
#include "shell/ResourcePack.h"

namespace cv {
namespace {

bool IsFixedName(const std::string& name) {
  for (const char* fixed : {kSettingsPackName, kFileNamesName, kFilesPackName, kFormFileName, kFinalName})
    if (name == fixed) return true;
  return false;
}

bool DiskFull(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

std::mutex gCurrentMutex;
std::shared_ptr<PackageFiles> gCurrent;

}  // namespace

PackageFiles::PackageFiles(const std::string& packagePath, const std::string& folder,
                           const std::vector<std::string>& lines, const std::vector<Span>& spans)
    : fd_(open(packagePath.c_str(), O_RDONLY | O_CLOEXEC)), folder_(folder) {
  if (fd_ < 0) throw Error("Cannot open " + packagePath);
  const size_t n = std::min(lines.size(), spans.size());
  for (size_t k = 0; k < n; ++k) {
    const std::string name = FileNamePart(lines[k]);
    if (name.empty() || IsFixedName(name)) continue;
    spans_[folder + name] = spans[k];
  }
}

PackageFiles::~PackageFiles() {
  if (fd_ >= 0) close(fd_);
}

std::string PackageFiles::Materialize(const std::string& path) {
  const auto it = spans_.find(path);
  if (it == spans_.end()) return path;
  // One lock for all files: a writer holds it for one file's copy, which the kernel makes
  // at the speed of the disk; the readers that wait want that file or one after it.
  std::lock_guard<std::mutex> lock(mutex_);
  if (closed_ || written_.count(path)) return path;
  // Written under a temporary name and renamed: a reader that opens the path by itself (a
  // thread that did not ask first) finds the whole file or none. The name is one of the fixed
  // names, which no content file takes, and the lock makes one copy at a time.
  const std::string partial = folder_ + kFinalName;
  const int out = open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  int error = 0;
  if (out < 0) {
    error = errno;
  } else {
    // The spans were measured against this file: one cut since gives what is there.
    std::unique_ptr<char[]> buffer;
    CopyRange(fd_, it->second.Offset, it->second.Size, out, buffer, error);
    if (close(out) != 0 && error == 0) error = errno;
    if (error == 0 && std::rename(partial.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) unlink(partial.c_str());
  }
  if (error != 0) {
    if (!DiskFull(error)) throw WriteFailure(path, error);
    std::string where = folder_;
    while (where.size() > 1 && where.back() == '/') where.pop_back();
    where = where.substr(0, std::max<size_t>(where.rfind('/'), 1));
    const uint64_t megabytes = (it->second.Size + (1u << 20) - 1) >> 20;
    throw Error("Not enough space in " + where + " to unpack " + FileNamePart(path) + " (" +
                std::to_string(megabytes) + " MB needed)");
  }
  written_.insert(path);
  return path;
}

std::optional<std::vector<uint8_t>> PackageFiles::Read(const std::string& path) const {
  const auto it = spans_.find(path);
  if (it == spans_.end()) return std::nullopt;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) return std::nullopt;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(it->second.Size));
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = pread(fd_, bytes.data() + done, bytes.size() - done,
                              static_cast<off_t>(it->second.Offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return std::nullopt;
    done += static_cast<size_t>(got);
  }
  return bytes;
}

void PackageFiles::Close() {
  std::lock_guard<std::mutex> lock(mutex_);
  closed_ = true;
}

std::string MaterializeContentFile(const std::string& path) {
  std::shared_ptr<PackageFiles> files;
  {
    std::lock_guard<std::mutex> lock(gCurrentMutex);
    files = gCurrent;
  }
  return files ? files->Materialize(path) : path;
}

std::optional<std::vector<uint8_t>> ReadContentFile(const std::string& path) {
  std::shared_ptr<PackageFiles> files;
  {
    std::lock_guard<std::mutex> lock(gCurrentMutex);
    files = gCurrent;
  }
  return files ? files->Read(path) : std::nullopt;
}

void SetContentFiles(std::unique_ptr<PackageFiles> files) {
  std::shared_ptr<PackageFiles> old;
  {
    std::lock_guard<std::mutex> lock(gCurrentMutex);
    old = std::move(gCurrent);
    gCurrent = std::move(files);
  }
  // A copy under way ends before the work folder goes.
  if (old) old->Close();
}

}  // namespace cv
