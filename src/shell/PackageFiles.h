// The content files of a package, read where they lie in it. A start extracts only the
// settings, the list of file names and the forms; each content file is written into the work
// folder the first time something asks for it, so a package of a thousand pictures starts as
// fast as one of ten, and a show writes only what it shows.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace cv {

class PackageFiles {
 public:
  struct Span {
    uint64_t Offset = 0;
    uint64_t Size = 0;
  };

  // Keeps packagePath open and learns where each content file lies in its files pack: the
  // file of lines[k] is entry k, known under folder + its bare name (a later line of the same
  // name wins, as it overwrites an extracted one; names the extraction skips are left out).
  // Throws cv::Error "Cannot open <packagePath>" when the file cannot be opened.
  PackageFiles(const std::string& packagePath, const std::string& folder,
               const std::vector<std::string>& lines, const std::vector<Span>& spans);
  ~PackageFiles();
  PackageFiles(const PackageFiles&) = delete;
  PackageFiles& operator=(const PackageFiles&) = delete;

  // Writes the content file at path on its first call and returns path; any other path is
  // returned as it is. Safe to call from several threads: a file is written once, and a
  // caller never sees it half-written. Throws cv::Error "Not enough space in <folder's
  // parent> to unpack <name> (<N> MB needed)" on a full disk, WriteFailure on another failed
  // write. After Close, nothing is written any more.
  std::string Materialize(const std::string& path);
  // The bytes of the content file at path, read where they lie in the package (nothing is
  // written); nullopt for any other path, after Close, or when the read fails.
  std::optional<std::vector<uint8_t>> Read(const std::string& path) const;
  // Stops writing files: the work folder is about to go.
  void Close();

 private:
  int fd_ = -1;
  std::string folder_;
  std::map<std::string, Span> spans_;
  mutable std::mutex mutex_;
  std::set<std::string> written_;
  bool closed_ = false;
};

// The package files of this process's start: set by the extraction of the content package,
// closed by the removal of the extracted files. Materializes path through them (see
// PackageFiles::Materialize); without them, or for any other file, returns path.
std::string MaterializeContentFile(const std::string& path);
// The bytes of a content file of the process's package files, read in place (see
// PackageFiles::Read); nullopt without them or for any other file.
std::optional<std::vector<uint8_t>> ReadContentFile(const std::string& path);
// Replaces the process's package files (nullptr: none).
void SetContentFiles(std::unique_ptr<PackageFiles> files);

}  // namespace cv
