// The resource pack: the container of numbered byte blobs that carries all content of a
// screensaver. A pack starts at a 13-byte marker, followed by a signed 32-bit entry count and
// per entry a 32-bit size and that many bytes (little-endian). Whatever precedes the marker
// (the program image) is ignored. An entry may itself be a pack.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Error.h"

namespace cv {

class ResourcePack {
 public:
  static constexpr size_t kMarkerLength = 13;

  // The marker, derived at run time from the plain tag "{CVRESROURCE}" (each byte plus one),
  // so that the program image holds only the tag and a search of it never stops early.
  static std::array<uint8_t, kMarkerLength> Marker();

  // Finds the first marker in the file. On success sets position (the offset just past the
  // marker) and count (the entry count; 0 when the file ends inside it). Returns false when
  // the file cannot be read or holds no marker. Never throws.
  static bool LocateMarker(const std::string& fileName, int64_t& position, int32_t& count);

  // Writes entry k of the pack in the file to destinations[k], replacing existing files.
  // An empty destination skips that entry's bytes; entries past the last destination are
  // not read; an entry cut short by the end of the file keeps what is there and later
  // destinations are created empty. No marker (or a file that cannot be read): nothing is
  // created and the result is false.
  // Every write is checked: a destination that cannot be created or written throws
  // WriteFailure, with the destination's path and the system's error. The destination being
  // written is removed; earlier ones stay. Reports through truncated (when given) the index
  // of the first entry the file ends inside, or -1.
  static bool ExtractEntries(const std::string& fileName,
                             const std::vector<std::string>& destinations,
                             int* truncated = nullptr);

  // The stored size of every entry of the pack in the file, in order (an entry the file ends
  // inside counts with its stored size); empty without a pack. Never throws.
  static std::vector<uint64_t> EntrySizes(const std::string& fileName);

  // The first maxEntries entries of the pack in the file, in memory (fewer when the pack has
  // fewer; an entry the file ends inside holds what is there). Empty when the file cannot
  // be read or holds no marker. For small packs only: nothing bounds an entry but the size
  // of the file. Never throws.
  static std::vector<std::string> ReadEntries(const std::string& fileName, size_t maxEntries);

  // The bytes of one entry, read straight from the file: path holds the entry's index in the
  // pack of the file, then its index in the pack that entry holds, and so on ({2, 7}: entry
  // 7 of the pack in entry 2). Each level is found as ExtractEntries would find it in the
  // file it extracted, so the result equals that file's content: an entry cut short keeps
  // what is there, one past the end of its pack is empty. nullopt when a level has no marker
  // or fewer entries than the index. Allocates no more than the file holds; never throws.
  static std::optional<std::vector<uint8_t>> ReadEntry(const std::string& fileName,
                                                       const std::vector<size_t>& path);

  // Where an entry's bytes lie in the file: what ExtractEntries would write for it.
  struct Span {
    uint64_t Offset = 0;
    uint64_t Size = 0;     // what the file holds of the entry
    bool Complete = true;  // false when the file (or the enclosing entry) ends inside it
  };

  // The first maxEntries entries of the pack in the entry that path names (found as ReadEntry
  // finds it; an empty path: the pack in the file itself), without reading them. nullopt
  // when a level has no marker or fewer entries than the index. Never throws.
  static std::optional<std::vector<Span>> EntrySpans(const std::string& fileName,
                                                     const std::vector<size_t>& path,
                                                     size_t maxEntries);
};

// Copies size bytes at offset of the file in to the file out; returns how many it copied,
// fewer when in ends first. A failed write sets writeError to the system's error (0 else).
// buffer is allocated only for a system that cannot copy from file to file, and kept for the
// next call.
uint64_t CopyRange(int in, uint64_t offset, uint64_t size, int out, std::unique_ptr<char[]>& buffer,
                   int& writeError);

// A write of the extraction that failed: the destination and the system's error number.
class WriteFailure : public Error {
 public:
  WriteFailure(std::string path, int error);
  const std::string& Path() const { return path_; }
  int ErrorNumber() const { return error_; }

 private:
  std::string path_;
  int error_;
};

// Builds a pack from bytes, files and nested packs, for cvtool and tests.
class ResourcePackWriter {
 public:
  void AddBytes(std::string bytes);
  // The file is read when the pack is written.
  void AddFile(std::string path);
  void AddPack(std::shared_ptr<const ResourcePackWriter> nested);

  size_t Count() const { return entries_.size(); }
  // Bytes WriteTo will write. Throws cv::Error when a file cannot be inspected.
  uint64_t Size() const;
  // Throws cv::Error when a file cannot be read, an entry exceeds 4 GB, or out fails.
  void WriteTo(std::ostream& out) const;
  // Creates or replaces path with the pack (throws "Unable to write to <path>").
  void WriteToFile(const std::string& path) const;

 private:
  struct Entry {
    enum class Kind { Bytes, File, Pack } kind;
    std::string data;  // the bytes, or the file path
    std::shared_ptr<const ResourcePackWriter> nested;
  };
  uint64_t EntrySize(const Entry& entry) const;

  std::vector<Entry> entries_;
};

}  // namespace cv
