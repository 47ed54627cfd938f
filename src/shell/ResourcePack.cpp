#include "shell/ResourcePack.h"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <ostream>

#include "image/ByteStream.h"
#include "platform/Error.h"

namespace cv {
namespace {

// The plain tag; only the derived marker (every byte plus one) occurs in packs.
const char kTag[] = "{CVRESROURCE}";
static_assert(sizeof kTag - 1 == ResourcePack::kMarkerLength);

// Buffer sizes are free: results do not depend on them. Large buffers keep the system call
// count low for big packages.
constexpr size_t kScanBuffer = 64 * 1024;
constexpr size_t kCopyBuffer = 256 * 1024;

class FileHandle {
 public:
  explicit FileHandle(int fd) : fd_(fd) {}
  ~FileHandle() {
    if (fd_ >= 0) close(fd_);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }
  // Closes now and tells whether everything written reached the file system.
  bool Close() {
    int fd = fd_;
    fd_ = -1;
    return fd < 0 || close(fd) == 0;
  }

 private:
  int fd_;
};

// Reads up to n bytes at offset; fewer only at the end of the file or on an error.
size_t ReadAt(int fd, void* buffer, size_t n, uint64_t offset) {
  size_t done = 0;
  while (done < n) {
    ssize_t got = pread(fd, static_cast<char*>(buffer) + done, n - done,
                        static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

bool WriteAll(int fd, const char* data, size_t n) {
  while (n > 0) {
    ssize_t put = write(fd, data, n);
    if (put < 0 && errno == EINTR) continue;
    // A write that puts nothing and reports no error: the disk is full.
    if (put == 0) errno = ENOSPC;
    if (put <= 0) return false;
    data += put;
    n -= static_cast<size_t>(put);
  }
  return true;
}

// The 32-bit little-endian number at offset; false when the file ends before its four bytes.
bool ReadU32At(int fd, uint64_t offset, uint32_t& value) {
  uint8_t bytes[4];
  const size_t got = ReadAt(fd, bytes, sizeof bytes, offset);
  ByteStream in(std::span<const uint8_t>(bytes, got), "Read beyond end of file");
  if (in.Remaining() < 4) return false;
  value = in.U32();
  return true;
}

void PutLittleEndian32(std::ostream& out, uint32_t v) {
  const char bytes[4] = {static_cast<char>(v), static_cast<char>(v >> 8),
                         static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
  out.write(bytes, 4);
}

// The first marker in the open file at or after start and ending before end: the offset
// just past it, or -1.
int64_t FindMarker(int fd, uint64_t start = 0, uint64_t end = UINT64_MAX) {
  const auto marker = ResourcePack::Marker();
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[kScanBuffer]);
  uint64_t examined = start;
  size_t matched = 0;  // marker bytes matched so far; carries over from chunk to chunk
  for (;;) {
    if (examined >= end) return -1;
    size_t n = ReadAt(fd, buffer.get(), static_cast<size_t>(std::min<uint64_t>(kScanBuffer, end - examined)),
                      examined);
    if (n == 0) return -1;
    size_t i = 0;
    while (i < n) {
      if (matched == 0) {
        // Nothing matched yet: jump to the next possible first byte.
        const void* hit = std::memchr(buffer.get() + i, marker[0], n - i);
        if (!hit) break;
        i = static_cast<size_t>(static_cast<const uint8_t*>(hit) - buffer.get()) + 1;
        matched = 1;
        continue;
      }
      uint8_t b = buffer[i++];
      if (b == marker[matched]) {
        if (++matched == marker.size()) return static_cast<int64_t>(examined + i);
      } else {
        // The byte that broke a partial match may itself start the marker; as the first
        // marker byte occurs nowhere else in the marker, this is all a restart needs.
        matched = b == marker[0] ? 1 : 0;
      }
    }
    examined += n;
  }
}

}  // namespace

// The kernel copies from file to file where it can: no user-space buffer, whose fresh pages
// cost more than the copying itself on some machines.
uint64_t CopyRange(int in, uint64_t offset, uint64_t size, int out, std::unique_ptr<char[]>& buffer,
                   int& writeError) {
  writeError = 0;
  uint64_t copied = 0;
  while (copied < size) {
    off_t from = static_cast<off_t>(offset + copied);
    const size_t want = static_cast<size_t>(std::min<uint64_t>(size - copied, uint64_t{1} << 30));
    const ssize_t n = sendfile(out, in, &from, want);
    if (n > 0) {
      copied += static_cast<uint64_t>(n);
      continue;
    }
    if (n == 0) {
      // The file ends inside the range, or the destination took nothing (a full disk
      // reports so only on the next write): the next copy step tells which.
      break;
    }
    if (errno == EINTR) continue;
    if (errno != EINVAL && errno != ENOSYS) {  // the write failed
      writeError = errno;
      return copied;
    }
    break;  // no copying between these files: through the buffer
  }
  if (copied < size && !buffer) buffer.reset(new char[kCopyBuffer]);
  while (copied < size) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(kCopyBuffer, size - copied));
    const size_t got = ReadAt(in, buffer.get(), want, offset + copied);
    if (got == 0) break;
    if (!WriteAll(out, buffer.get(), got)) {
      writeError = errno;
      break;
    }
    copied += got;
    if (got < want) break;
  }
  return copied;
}


std::array<uint8_t, ResourcePack::kMarkerLength> ResourcePack::Marker() {
  std::array<uint8_t, kMarkerLength> marker{};
  // Read through a volatile pointer so the compiler cannot fold the marker into a constant
  // that would then sit in the program image.
  const volatile char* tag = kTag;
  for (size_t i = 0; i < kMarkerLength; ++i)
    marker[i] = static_cast<uint8_t>(static_cast<uint8_t>(tag[i]) + 1);
  return marker;
}

bool ResourcePack::LocateMarker(const std::string& fileName, int64_t& position, int32_t& count) {
  FileHandle file(open(fileName.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.ok()) return false;
  int64_t found = FindMarker(file.get());
  if (found < 0) return false;
  uint32_t stored = 0;
  position = found;
  count = ReadU32At(file.get(), static_cast<uint64_t>(found), stored) ? static_cast<int32_t>(stored) : 0;
  return true;
}

WriteFailure::WriteFailure(std::string path, int error)
    : Error(UnableToWriteMessage(path, std::strerror(error))), path_(std::move(path)), error_(error) {}

std::vector<uint64_t> ResourcePack::EntrySizes(const std::string& fileName) {
  std::vector<uint64_t> sizes;
  FileHandle pack(open(fileName.c_str(), O_RDONLY | O_CLOEXEC));
  if (!pack.ok()) return sizes;
  const int64_t found = FindMarker(pack.get());
  uint32_t stored = 0;
  if (found < 0 || !ReadU32At(pack.get(), static_cast<uint64_t>(found), stored)) return sizes;
  uint64_t offset = static_cast<uint64_t>(found) + 4;
  for (int32_t k = 0; k < static_cast<int32_t>(stored); ++k) {
    uint32_t size = 0;
    if (!ReadU32At(pack.get(), offset, size)) break;
    sizes.push_back(size);
    offset += 4 + uint64_t{size};
  }
  return sizes;
}

std::vector<std::string> ResourcePack::ReadEntries(const std::string& fileName, size_t maxEntries) {
  std::vector<std::string> entries;
  FileHandle pack(open(fileName.c_str(), O_RDONLY | O_CLOEXEC));
  if (!pack.ok()) return entries;
  struct stat st {};
  if (fstat(pack.get(), &st) != 0) return entries;
  const uint64_t fileSize = static_cast<uint64_t>(st.st_size);
  const int64_t found = FindMarker(pack.get());
  uint32_t stored = 0;
  if (found < 0 || !ReadU32At(pack.get(), static_cast<uint64_t>(found), stored)) return entries;
  uint64_t offset = static_cast<uint64_t>(found) + 4;
  const int32_t count = static_cast<int32_t>(stored);
  const size_t wanted = count <= 0 ? 0 : std::min(static_cast<size_t>(count), maxEntries);
  for (size_t k = 0; k < wanted; ++k) {
    uint32_t size = 0;
    if (ReadU32At(pack.get(), offset, size)) offset += 4;
    // The buffer is sized by what the file holds, not by the stored size.
    const uint64_t available = offset < fileSize ? fileSize - offset : 0;
    std::string bytes(static_cast<size_t>(std::min<uint64_t>(size, available)), '\0');
    bytes.resize(ReadAt(pack.get(), bytes.data(), bytes.size(), offset));
    entries.push_back(std::move(bytes));
    offset += size;
  }
  return entries;
}

bool ResourcePack::ExtractEntries(const std::string& fileName,
                                  const std::vector<std::string>& destinations, int* truncated) {
  if (truncated) *truncated = -1;
  FileHandle pack(open(fileName.c_str(), O_RDONLY | O_CLOEXEC));
  if (!pack.ok()) return false;
  int64_t found = FindMarker(pack.get());
  if (found < 0) return false;
  uint64_t offset = static_cast<uint64_t>(found);
  uint32_t stored = 0;
  if (!ReadU32At(pack.get(), offset, stored)) return true;
  offset += 4;
  const int32_t count = static_cast<int32_t>(stored);
  // The count is only a bound on the loop: nothing is allocated from it, and the list of
  // destinations the caller supplied caps it.
  const size_t entries =
      count <= 0 ? 0 : std::min(static_cast<size_t>(count), destinations.size());
  std::unique_ptr<char[]> buffer;
  for (size_t k = 0; k < entries; ++k) {
    // Past the end of the pack a size reads as 0: later destinations are created empty.
    uint64_t size = 0;
    if (uint32_t stored32 = 0; ReadU32At(pack.get(), offset, stored32)) {
      size = stored32;
      offset += 4;
    } else if (truncated && *truncated < 0) {
      *truncated = static_cast<int>(k);
    }
    const uint64_t entryStart = offset;
    offset += size;  // the next entry starts there whatever happens to this one
    if (destinations[k].empty()) continue;
    FileHandle out(open(destinations[k].c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!out.ok()) throw WriteFailure(destinations[k], errno);
    // An entry the pack ends inside keeps what is there.
    int writeError = 0;
    const uint64_t copied = CopyRange(pack.get(), entryStart, size, out.get(), buffer, writeError);
    if (writeError == 0 && !out.Close()) writeError = errno;
    if (writeError != 0) {
      unlink(destinations[k].c_str());
      throw WriteFailure(destinations[k], writeError);
    }
    if (copied < size && truncated && *truncated < 0) *truncated = static_cast<int>(k);
  }
  return true;
}

namespace {

// Narrows [begin, end) of the open file to the entry that path names, level by level, each
// pack found as ExtractEntries would find it in the file it extracted: an entry cut short
// keeps what is there, one past the end of its pack is empty. False when a level has no
// marker or fewer entries than the index.
bool NarrowToEntry(int fd, const std::vector<size_t>& path, uint64_t& begin, uint64_t& end) {
  auto readU32 = [&](uint64_t offset, uint32_t& value) {
    return offset + 4 <= end && ReadU32At(fd, offset, value);
  };
  for (const size_t index : path) {
    const int64_t found = FindMarker(fd, begin, end);
    if (found < 0) return false;
    uint64_t offset = static_cast<uint64_t>(found);
    uint32_t stored = 0;
    if (!readU32(offset, stored)) return false;  // no count: no entries
    offset += 4;
    const int32_t count = static_cast<int32_t>(stored);
    if (count <= 0 || index >= static_cast<size_t>(count)) return false;
    uint64_t size = 0;
    for (size_t k = 0; k <= index; ++k) {
      size = 0;
      if (uint32_t stored32 = 0; readU32(offset, stored32)) {
        size = stored32;
        offset += 4;
      }
      if (k < index) offset += size;
      if (offset >= end) {
        size = 0;  // past the end of the pack: empty from here on
        if (k < index) offset = end;
      }
    }
    begin = std::min(offset, end);
    end = std::min(end, begin + size);
  }
  return true;
}

}  // namespace

std::optional<std::vector<uint8_t>> ResourcePack::ReadEntry(const std::string& fileName,
                                                            const std::vector<size_t>& path) {
  FileHandle pack(open(fileName.c_str(), O_RDONLY | O_CLOEXEC));
  if (!pack.ok() || path.empty()) return std::nullopt;
  struct stat st {};
  if (fstat(pack.get(), &st) != 0) return std::nullopt;
  // The bytes [begin, end) of the file that the current level's pack lies in: the whole file,
  // then the entry that holds the next level, as if it had been extracted.
  uint64_t begin = 0, end = static_cast<uint64_t>(st.st_size);
  if (!NarrowToEntry(pack.get(), path, begin, end)) return std::nullopt;
  std::vector<uint8_t> bytes(static_cast<size_t>(end - begin));
  bytes.resize(ReadAt(pack.get(), bytes.data(), bytes.size(), begin));
  return bytes;
}

std::optional<std::vector<ResourcePack::Span>> ResourcePack::EntrySpans(const std::string& fileName,
                                                                       const std::vector<size_t>& path,
                                                                       size_t maxEntries) {
  FileHandle pack(open(fileName.c_str(), O_RDONLY | O_CLOEXEC));
  if (!pack.ok()) return std::nullopt;
  struct stat st {};
  if (fstat(pack.get(), &st) != 0) return std::nullopt;
  uint64_t begin = 0, end = static_cast<uint64_t>(st.st_size);
  if (!NarrowToEntry(pack.get(), path, begin, end)) return std::nullopt;
  const int64_t found = FindMarker(pack.get(), begin, end);
  if (found < 0) return std::nullopt;
  std::vector<Span> spans;
  uint64_t offset = static_cast<uint64_t>(found);
  uint32_t stored = 0;
  if (offset + 4 > end || !ReadU32At(pack.get(), offset, stored)) return spans;
  offset += 4;
  const int32_t count = static_cast<int32_t>(stored);
  const size_t entries = count <= 0 ? 0 : std::min(static_cast<size_t>(count), maxEntries);
  spans.reserve(std::min<size_t>(entries, 1 << 16));
  for (size_t k = 0; k < entries; ++k) {
    // As ExtractEntries reads the pack extracted to a file of its own: past its end a size
    // reads as 0, and an entry keeps what lies before the end.
    Span span;
    uint32_t size = 0;
    if (offset + 4 <= end && ReadU32At(pack.get(), offset, size)) {
      offset += 4;
    } else {
      span.Complete = false;
    }
    span.Offset = std::min(offset, end);
    span.Size = std::min<uint64_t>(size, end - span.Offset);
    if (span.Size < size) span.Complete = false;
    offset += size;
    spans.push_back(span);
  }
  return spans;
}

void ResourcePackWriter::AddBytes(std::string bytes) {
  entries_.push_back({Entry::Kind::Bytes, std::move(bytes), nullptr});
}

void ResourcePackWriter::AddFile(std::string path) {
  entries_.push_back({Entry::Kind::File, std::move(path), nullptr});
}

void ResourcePackWriter::AddPack(std::shared_ptr<const ResourcePackWriter> nested) {
  entries_.push_back({Entry::Kind::Pack, {}, std::move(nested)});
}

uint64_t ResourcePackWriter::EntrySize(const Entry& entry) const {
  switch (entry.kind) {
    case Entry::Kind::Bytes:
      return entry.data.size();
    case Entry::Kind::File: {
      struct stat st {};
      if (stat(entry.data.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        throw Error::Format(CV_TR_NOOP("Error", "Cannot read %1"), {entry.data});
      return static_cast<uint64_t>(st.st_size);
    }
    case Entry::Kind::Pack:
      return entry.nested->Size();
  }
  return 0;
}

uint64_t ResourcePackWriter::Size() const {
  uint64_t size = ResourcePack::kMarkerLength + 4;
  for (const Entry& e : entries_) size += 4 + EntrySize(e);
  return size;
}

void ResourcePackWriter::WriteTo(std::ostream& out) const {
  const auto marker = ResourcePack::Marker();
  out.write(reinterpret_cast<const char*>(marker.data()), marker.size());
  PutLittleEndian32(out, static_cast<uint32_t>(entries_.size()));
  for (const Entry& e : entries_) {
    const uint64_t size = EntrySize(e);
    if (size > UINT32_MAX) throw Error::Format(CV_TR_NOOP("Error", "Entry too large for a pack (over 4 GB): %1"), {e.data});
    PutLittleEndian32(out, static_cast<uint32_t>(size));
    switch (e.kind) {
      case Entry::Kind::Bytes:
        out.write(e.data.data(), static_cast<std::streamsize>(e.data.size()));
        break;
      case Entry::Kind::File: {
        std::ifstream in(e.data, std::ios::binary);
        if (!in) throw Error::Format(CV_TR_NOOP("Error", "Cannot read %1"), {e.data});
        std::unique_ptr<char[]> buffer(new char[kCopyBuffer]);
        uint64_t copied = 0;
        while (copied < size) {
          in.read(buffer.get(), static_cast<std::streamsize>(std::min<uint64_t>(kCopyBuffer, size - copied)));
          std::streamsize got = in.gcount();
          if (got <= 0) throw Error::Format(CV_TR_NOOP("Error", "Cannot read %1"), {e.data});
          out.write(buffer.get(), got);
          copied += static_cast<uint64_t>(got);
        }
        break;
      }
      case Entry::Kind::Pack:
        e.nested->WriteTo(out);
        break;
    }
  }
  if (!out) throw Error(CV_TR_NOOP("Error", "Cannot write the pack"));
}

void ResourcePackWriter::WriteToFile(const std::string& path) const {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw UnableToWrite(path);
  WriteTo(out);
  out.close();
  if (!out) throw UnableToWrite(path);
}

}  // namespace cv
