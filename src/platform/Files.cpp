#include "platform/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <streambuf>

#include "platform/Error.h"

namespace cv {
namespace {

Error CannotRead(const std::string& path, const char* reason) {
  return Error::Format(CV_TR_NOOP("Error", "Cannot read %1: %2"), {path, reason});
}

// Closes a descriptor when it goes out of scope.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) close(fd);
  }
};

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::string ReadFile(const std::string& path) {
  // Opened without blocking: a FIFO would otherwise wait for a writer, forever perhaps. The
  // flag goes once the descriptor is known to be a regular file.
  Descriptor file{open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
  if (file.fd < 0) throw CannotRead(path, std::strerror(errno));
  struct stat st {};
  if (fstat(file.fd, &st) != 0) throw CannotRead(path, std::strerror(errno));
  if (!S_ISREG(st.st_mode)) throw CannotRead(path, S_ISDIR(st.st_mode) ? CV_TR_NOOP("Error", "it is a folder") : CV_TR_NOOP("Error", "not a regular file"));
  const int flags = fcntl(file.fd, F_GETFL);
  if (flags < 0 || fcntl(file.fd, F_SETFL, flags & ~O_NONBLOCK) != 0) throw CannotRead(path, std::strerror(errno));

  std::string bytes;
  bytes.resize(static_cast<size_t>(st.st_size));
  size_t done = 0;
  for (;;) {
    // The file may have grown since fstat: read on until the end.
    if (done == bytes.size()) bytes.resize(bytes.size() + 64 * 1024);
    const ssize_t n = read(file.fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw CannotRead(path, std::strerror(errno));
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  bytes.resize(done);
  return bytes;
}

mode_t CurrentUmask() {
  // The kernel reports the umask in /proc (Linux 4.7 and later) without the set-and-restore
  // that would leave a window in which another thread creates a file under a wrong mask.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) != 0) continue;
    char* end = nullptr;
    const unsigned long mask = std::strtoul(line.c_str() + 6, &end, 8);
    if (end != line.c_str() + 6) return static_cast<mode_t>(mask & 0777);
  }
  const mode_t mask = umask(022);
  umask(mask);
  return mask;
}

// The stream buffer of AtomicFileWriter::Stream(): fills a block and hands it to the
// writer's WriteAll; a failed write turns the stream bad.
class AtomicFileWriter::Buffer : public std::streambuf {
 public:
  explicit Buffer(AtomicFileWriter& owner) : owner_(owner), block_(new char[kSize]) {
    setp(block_.get(), block_.get() + kSize);
  }
  bool Failed() const { return failed_; }
  // The system's error number of the failed write (0 when none is known).
  int Error() const { return error_; }

 protected:
  int_type overflow(int_type c) override {
    if (!Drain()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override { return Drain() ? 0 : -1; }

 private:
  static constexpr size_t kSize = 256 * 1024;
  bool Drain() {
    if (failed_) return false;
    try {
      owner_.WriteAll(pbase(), static_cast<size_t>(pptr() - pbase()));
    } catch (const cv::Error&) {
      error_ = owner_.error_;
      failed_ = true;
      return false;
    }
    setp(block_.get(), block_.get() + kSize);
    return true;
  }
  AtomicFileWriter& owner_;
  std::unique_ptr<char[]> block_;
  bool failed_ = false;
  int error_ = 0;
};

AtomicFileWriter::AtomicFileWriter(std::string path, mode_t mode, FileModeRule rule)
    : path_(std::move(path)), temp_(path_ + ".XXXXXX"), mode_(mode), rule_(rule) {
  fd_ = mkostemp(temp_.data(), O_CLOEXEC);
  if (fd_ < 0) {
    const int error = errno;
    temp_.clear();
    throw UnableToWrite(path_, std::strerror(error));
  }
}

AtomicFileWriter::~AtomicFileWriter() { Discard(); }

void AtomicFileWriter::Discard() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (!temp_.empty()) unlink(temp_.c_str());
  temp_.clear();
}

void AtomicFileWriter::Fail(int error) {
  error_ = error;
  Discard();
  throw UnableToWrite(path_, error != 0 ? std::strerror(error) : "");
}

void AtomicFileWriter::WriteAll(const char* data, size_t size) {
  if (fd_ < 0) throw UnableToWrite(path_);
  while (size > 0) {
    const ssize_t n = write(fd_, data, size);
    if (n < 0 && errno == EINTR) continue;
    // A write that puts nothing and reports no error would loop forever: the disk is full.
    if (n <= 0) Fail(n < 0 ? errno : ENOSPC);
    data += n;
    size -= static_cast<size_t>(n);
  }
}

void AtomicFileWriter::Write(const void* data, size_t size) {
  // Bytes already in the stream's buffer go first, so both ways of writing keep their order.
  if (stream_ && !stream_->flush()) Fail(buffer_->Error());
  WriteAll(static_cast<const char*>(data), size);
}

std::ostream& AtomicFileWriter::Stream() {
  if (!stream_) {
    buffer_ = std::make_unique<Buffer>(*this);
    stream_ = std::make_unique<std::ostream>(buffer_.get());
  }
  return *stream_;
}

void AtomicFileWriter::Commit() {
  if (stream_ && (!stream_->flush() || buffer_->Failed())) Fail(buffer_->Error());
  if (fd_ < 0) throw UnableToWrite(path_);
  // mkstemp made the file private; the target gets the mode a file created in its place
  // would get, or the exact mode asked for.
  const mode_t mode = rule_ == FileModeRule::Exact ? (mode_ & 07777) : (mode_ & 0777 & ~CurrentUmask());
  if (fsync(fd_) != 0 || fchmod(fd_, mode) != 0) Fail(errno);
  const int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0) Fail(errno);
  if (std::rename(temp_.c_str(), path_.c_str()) != 0) Fail(errno);
  temp_.clear();
  // The rename is durable once the folder is on disk too; a folder that cannot be opened
  // or synced (some file systems refuse) leaves it to the system.
  Descriptor folder{open(FolderOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (folder.fd >= 0) fsync(folder.fd);
}

void WriteFileAtomically(const std::string& path, std::string_view bytes, mode_t mode, FileModeRule rule) {
  AtomicFileWriter writer(path, mode, rule);
  writer.Write(bytes);
  writer.Commit();
}

void WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes, mode_t mode, FileModeRule rule) {
  WriteFileAtomically(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), mode, rule);
}

}  // namespace cv
