// Reading a whole file, and replacing a file so that no reader ever sees it half written: the
// new bytes go to a temporary file beside the target, which is renamed over the target once
// complete and on disk.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

namespace cv {

// The whole regular file at path, its bytes in a string. Throws cv::Error "Cannot read
// <path>: <reason>" when it cannot be opened or read, or is not a regular file; a FIFO or
// a device is refused at once, without waiting for a writer.
std::string ReadFile(const std::string& path);

// How the permission bits of a written file are chosen.
enum class FileModeRule {
  MaskedByUmask,  // the requested bits less the process's umask, as a newly created file gets
  Exact,          // the requested bits as they are (a replaced file keeping its own mode)
};

// The umask of the process, read without changing it where the system allows (it is only
// set back and forth when /proc cannot tell it).
mode_t CurrentUmask();

// A file written through a temporary file in the target's folder (an unpredictable name:
// the target's name plus "." and six random characters), made the target by Commit. When the
// writer goes without a Commit, or a step fails, the temporary file is removed and the
// target stays as it was. Every failure throws cv::Error "Unable to write to <path>: <reason>"
// (the system's text of the error, "No space left on device" for a full disk).
class AtomicFileWriter {
 public:
  // Creates the temporary file; mode and rule give the final file's permission bits.
  AtomicFileWriter(std::string path, mode_t mode, FileModeRule rule = FileModeRule::MaskedByUmask);
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  void Write(const void* data, size_t size);
  void Write(std::string_view bytes) { Write(bytes.data(), bytes.size()); }
  // A buffered stream into the same file, for writers that produce a stream (a failed write
  // through it surfaces at Commit).
  std::ostream& Stream();
  // Flushes to disk, sets the mode, renames over the target and syncs the folder.
  void Commit();

  const std::string& Path() const { return path_; }
  // The temporary file's path (empty once committed or removed).
  const std::string& TemporaryPath() const { return temp_; }

 private:
  class Buffer;
  void WriteAll(const char* data, size_t size);
  // Removes the temporary file and throws "Unable to write to <path>: <reason of error>".
  [[noreturn]] void Fail(int error);
  void Discard();

  std::string path_;
  std::string temp_;
  mode_t mode_;
  FileModeRule rule_;
  int fd_ = -1;
  int error_ = 0;  // of the last failure
  std::unique_ptr<Buffer> buffer_;
  std::unique_ptr<std::ostream> stream_;
};

// Replaces (or creates) the file at path with bytes through an AtomicFileWriter. Throws
// cv::Error "Unable to write to <path>".
void WriteFileAtomically(const std::string& path, std::string_view bytes, mode_t mode,
                         FileModeRule rule = FileModeRule::MaskedByUmask);
void WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes, mode_t mode,
                         FileModeRule rule = FileModeRule::MaskedByUmask);

}  // namespace cv
