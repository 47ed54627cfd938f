#include <gtest/gtest.h>
#include <fstream>

#include <filesystem>

#include "ShellTestUtil.h"
#include "common/TestUtil.h"
#include "platform/Error.h"
#include "shell/ResourcePack.h"

namespace fs = std::filesystem;
using shelltest::Le32;
using shelltest::MarkerBytes;
using shelltest::Pack;

namespace {

// A row for LocateMarker. position is the offset just behind the 13-byte marker, where the count
// starts: 5000 bytes in front give 5013. For rows that are not found, position and count are not
// compared.
struct LocateCase {
  const char* name;
  std::string bytes;
  bool found;
  int64_t position;
  int32_t count;
};

TEST(ResourcePackTest, LocateMarker) {
  const std::string m = MarkerBytes();
  const std::string marker2 = m.substr(0, 4);  // a partial match that breaks off
  // A search in blocks can miss a marker that spans two reads, hence the prefixes of 995 and 65530
  // bytes: the latter puts the marker at 65530 to 65542, across 65536. A broken partial match must
  // not swallow the start of the real marker. An incomplete count reads as 0, but the marker still
  // counts as found.
  const LocateCase cases[] = {
      {"at start", m + Le32(3), true, 13, 3},
      {"after other data", std::string(5000, 'x') + m + Le32(2), true, 5013, 2},
      // Bytes 995..1007: the marker straddles the first 1001-byte chunk boundary.
      {"across chunk boundary", std::string(995, '\0') + m + Le32(1), true, 1008, 1},
      // The reader's own buffer is larger; a marker across its boundary must be found too.
      {"across 64 KiB boundary", std::string(65530, 'y') + m + Le32(6), true, 65543, 6},
      {"directly after a first byte", "ab|" + m + Le32(4), true, 16, 4},
      {"after a broken partial match", marker2 + m + Le32(5), true, 17, 5},
      {"first of two packs", m + Le32(1) + Le32(0) + m + Le32(9), true, 13, 1},
      {"negative count", m + Le32(0xFFFFFFFFu), true, 13, -1},
      {"count cut short", m + "\x01\x00", true, 13, 0},
      {"plain tag never matches", "xx{CVRESROURCE}" + Le32(1), false, 0, 0},
      {"marker cut short", m.substr(0, 12), false, 0, 0},
      {"empty file", "", false, 0, 0},
  };
  cvtest::TempDir dir;
  for (const LocateCase& c : cases) {
    const std::string path = dir.file("pack");
    cvtest::WriteFile(path, c.bytes);
    // -7 appears in no row, so it shows whether the call wrote to the output arguments.
    int64_t position = -7;
    int32_t count = -7;
    EXPECT_EQ(cv::ResourcePack::LocateMarker(path, position, count), c.found) << c.name;
    if (c.found) {
      EXPECT_EQ(position, c.position) << c.name;
      EXPECT_EQ(count, c.count) << c.name;
    } else {
      EXPECT_EQ(position, -7) << c.name;  // untouched when not found
    }
  }
  int64_t position = 0;
  int32_t count = 0;
  EXPECT_FALSE(cv::ResourcePack::LocateMarker(dir.file("missing"), position, count));
}

// A row for ExtractEntries: the file's bytes, how many destinations to offer, and what should be
// found at each, by index.
struct ExtractCase {
  const char* name;
  std::string pack;
  int destinations;
  // Expected content per destination; nullopt-like "<absent>" means not created.
  std::vector<std::string> expected;
  // What ExtractEntries answers: whether the file holds a pack at all.
  bool found = true;
};

// Tells a file that was not created from one created empty, which an empty string could not.
const std::string kAbsent = "<absent>";

TEST(ResourcePackTest, ExtractEntries) {
  const std::string m = MarkerBytes();
  // 1001 and 1002 bytes lie at and just over the copy step, and 300000 needs many steps, so an
  // error at the edge of a step would show in the content.
  const std::string e1001(1001, 'a'), e1002(1002, 'b'), big(300000, 'c');
  // A count of 0 or below creates no file, yet the pack counts as found. Otherwise the smaller of
  // count and destinations sets how many files appear, so a count of 0x7FFFFFFF with two
  // destinations stops after two. In "header cut inside a size" only two of the four size bytes
  // exist, so the second file is created empty.
  const ExtractCase cases[] = {
      {"sizes around the copy step", "prefix" + Pack({"", e1001, e1002, big}), 4,
       {"", e1001, e1002, big}},
      {"count zero", m + Le32(0) + Le32(3) + "abc", 2, {kAbsent, kAbsent}},
      {"negative count", m + Le32(0x80000000u) + Le32(3) + "abc", 2, {kAbsent, kAbsent}},
      {"no marker", "{CVRESROURCE}" + Le32(1) + Le32(1) + "x", 1, {kAbsent}, false},
      // A 2 GB size in a short file copies what is there; later entries come out empty.
      {"truncated entry", m + Le32(3) + Le32(0x80000000u) + "only this", 3,
       {"only this", "", ""}},
      {"header cut inside a size", m + Le32(2) + Le32(1) + "x" + "\x05\x00", 2, {"x", ""}},
      {"huge count, few destinations", m + Le32(0x7FFFFFFFu) + Le32(2) + "hi", 2, {"hi", ""}},
      {"more entries than destinations", Pack({"one", "two", "three"}), 2, {"one", "two"}},
  };
  for (const ExtractCase& c : cases) {
    cvtest::TempDir dir;
    cvtest::WriteFile(dir.file("pack"), c.pack);
    std::vector<std::string> destinations;
    for (int i = 0; i < c.destinations; ++i) destinations.push_back(dir.file("out" + std::to_string(i)));
    EXPECT_EQ(cv::ResourcePack::ExtractEntries(dir.file("pack"), destinations), c.found) << c.name;
    for (size_t i = 0; i < destinations.size(); ++i) {
      // An absent file is tested for existence, since reading it could not tell it from an empty
      // one.
      if (c.expected[i] == kAbsent)
        EXPECT_FALSE(fs::exists(destinations[i])) << c.name << " #" << i;
      else
        EXPECT_EQ(cvtest::ReadFile(destinations[i]), c.expected[i]) << c.name << " #" << i;
    }
  }
}

TEST(ResourcePackTest, SkippedDestinationKeepsLaterEntriesAndUncreatableOneFails) {
  cvtest::TempDir dir;
  EXPECT_FALSE(cv::ResourcePack::ExtractEntries(dir.file("missing"), {dir.file("x")}));
  EXPECT_FALSE(fs::exists(dir.file("x")));
  cvtest::WriteFile(dir.file("pack"), Pack({"first", "second", "third", "fourth"}));
  cvtest::WriteFile(dir.file("old"), std::string("stale content"));
  cv::ResourcePack::ExtractEntries(dir.file("pack"), {"", "", dir.file("c"), dir.file("old")});
  EXPECT_EQ(cvtest::ReadFile(dir.file("c")), "third");
  EXPECT_EQ(cvtest::ReadFile(dir.file("old")), "fourth");  // replaced, not appended

  // A destination that cannot be created is a failed write, named with its reason.
  const std::string lost = dir.file("no-such-folder/a");
  try {
    cv::ResourcePack::ExtractEntries(dir.file("pack"), {dir.file("b"), lost});
    ADD_FAILURE() << "no error";
  } catch (const cv::WriteFailure& e) {
    EXPECT_EQ(std::string(e.what()), "Unable to write to " + lost + ": No such file or directory");
    EXPECT_EQ(e.ErrorNumber(), ENOENT);
  }
}

TEST(ResourcePackTest, ReadEntriesReadsAPackInMemoryAndReportsTruncation) {
  cvtest::TempDir dir;
  const std::string pack = Pack({"first", "second", "third"});
  cvtest::WriteFile(dir.file("pack"), pack);
  EXPECT_EQ(cv::ResourcePack::ReadEntries(dir.file("pack"), 2), (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(cv::ResourcePack::ReadEntries(dir.file("pack"), 5),
            (std::vector<std::string>{"first", "second", "third"}));
  EXPECT_TRUE(cv::ResourcePack::ReadEntries(dir.file("missing"), 3).empty());

  // Cut inside "second": the entry keeps what is there, the next one is empty, and the
  // extraction says which entry was cut.
  cvtest::WriteFile(dir.file("cut"), pack.substr(0, pack.find("second") + 3));
  EXPECT_EQ(cv::ResourcePack::ReadEntries(dir.file("cut"), 3), (std::vector<std::string>{"first", "sec", ""}));
  int truncated = 7;
  cv::ResourcePack::ExtractEntries(dir.file("cut"), {dir.file("0"), dir.file("1"), dir.file("2")}, &truncated);
  EXPECT_EQ(truncated, 1);
  cv::ResourcePack::ExtractEntries(dir.file("pack"), {dir.file("0"), dir.file("1"), dir.file("2")}, &truncated);
  EXPECT_EQ(truncated, -1);
}

TEST(ResourcePackTest, NestedPacksRoundTripThroughTheWriter) {
  cvtest::TempDir dir;
  // The length is given because the text starts with a zero byte, which would otherwise end it at
  // once.
  cvtest::WriteFile(dir.file("content.bin"), std::string("\x00\x01|\xff", 4));
  auto inner = std::make_shared<cv::ResourcePackWriter>();
  inner->AddBytes("inner text");
  inner->AddFile(dir.file("content.bin"));
  cv::ResourcePackWriter outer;
  // The outer pack stores the inner one as a single entry, size and all.
  outer.AddPack(inner);
  outer.AddBytes("tail");
  cvtest::WriteFile(dir.file("engine"), std::string(2000, 'E'));
  {
    // Append mode keeps the 2000 bytes in front. The block closes the stream, so the data is
    // flushed before the size is read.
    std::ofstream out(dir.file("engine"), std::ios::binary | std::ios::app);
    outer.WriteTo(out);
  }
  // Size() has to match the bytes really written, including those of the nested pack.
  EXPECT_EQ(fs::file_size(dir.file("engine")), 2000 + outer.Size());

  cv::ResourcePack::ExtractEntries(dir.file("engine"), {dir.file("nested"), dir.file("tail")});
  EXPECT_EQ(cvtest::ReadFile(dir.file("tail")), "tail");
  int64_t position = 0;
  int32_t count = 0;
  ASSERT_TRUE(cv::ResourcePack::LocateMarker(dir.file("nested"), position, count));
  // The extracted entry starts with the inner marker itself, so the count follows at 13 and the
  // file can be read as a pack of its own.
  EXPECT_EQ(position, 13);
  EXPECT_EQ(count, 2);
  cv::ResourcePack::ExtractEntries(dir.file("nested"), {dir.file("n0"), dir.file("n1")});
  EXPECT_EQ(cvtest::ReadFile(dir.file("n0")), "inner text");
  EXPECT_EQ(cvtest::ReadFile(dir.file("n1")), std::string("\x00\x01|\xff", 4));
}

// Reading one entry in place must give exactly what extracting it (level by level, as the
// runtime does) writes, for whole, cut and damaged packs; the extraction is the reference.
TEST(ResourcePackTest, ReadEntryEqualsTheExtractedFile) {
  const std::string m = MarkerBytes();
  const std::string inner = Pack({"zero", "one", std::string(3000, 'i')});
  const std::string big(300000, 'c');
  struct Case {
    const char* name;
    std::string pack;
  };
  const Case cases[] = {
      {"nested packs after a program", std::string(3000, 'E') + Pack({inner, "names", Pack({"a", big})})},
      // The outer entry ends inside the nested pack: the nested reading stops there too.
      {"nested pack cut by its entry", m + Le32(2) + Le32(40) + inner + Le32(4) + "tail"},
      // A marker after the entry's end belongs to the outer pack, not to the entry.
      {"marker only past the entry", m + Le32(2) + Le32(5) + "plain" + Le32(30) + Pack({"later"})},
      {"junk before the nested marker", Pack({"junk" + inner, "x"})},
      {"truncated entry", m + Le32(3) + Le32(0x80000000u) + "only this"},
      {"header cut inside a size", m + Le32(2) + Le32(1) + "x" + "\x05\x00"},
      {"count zero", m + Le32(0) + Le32(3) + "abc"},
      {"negative count", m + Le32(0x80000000u) + Le32(3) + "abc"},
      {"no marker", "{CVRESROURCE}" + Le32(1) + Le32(1) + "x"},
      {"empty file", ""},
  };
  const std::vector<std::vector<size_t>> paths = {{0}, {1}, {2}, {5}, {0, 0}, {0, 1}, {0, 2}, {0, 3}, {2, 1}};
  for (const Case& c : cases) {
    cvtest::TempDir dir;
    cvtest::WriteFile(dir.file("pack"), c.pack);
    for (const std::vector<size_t>& path : paths) {
      std::string file = dir.file("pack"), trace = c.name;
      for (size_t level = 0; level < path.size(); ++level) {
        const std::string next = dir.file("level" + std::to_string(level));
        std::vector<std::string> destinations(path[level] + 1);
        destinations[path[level]] = next;
        cv::ResourcePack::ExtractEntries(file, destinations);
        file = next;
        trace += " " + std::to_string(path[level]);
      }
      const std::optional<std::vector<uint8_t>> got = cv::ResourcePack::ReadEntry(dir.file("pack"), path);
      if (!fs::exists(file)) {
        EXPECT_FALSE(got) << trace;
      } else {
        ASSERT_TRUE(got) << trace;
        EXPECT_EQ(std::string(got->begin(), got->end()), cvtest::ReadFile(file)) << trace;
      }
      for (size_t level = 0; level < path.size(); ++level) fs::remove(dir.file("level" + std::to_string(level)));
    }
  }
  EXPECT_FALSE(cv::ResourcePack::ReadEntry(cvtest::TempDir().file("missing"), {0}));
}

// The spans of a pack's entries point at the bytes ExtractEntries writes for them, at every
// level, and the first incomplete one is the entry the extraction reports as cut short.
TEST(ResourcePackTest, EntrySpansPointAtTheExtractedBytes) {
  const std::string m = MarkerBytes();
  const std::string inner = Pack({"zero", "one", std::string(3000, 'i')});
  const struct {
    const char* name;
    std::string pack;
  } cases[] = {
      {"nested packs after a program", std::string(3000, 'E') + Pack({inner, "names", Pack({"a", "bb"})})},
      {"nested pack cut by its entry", m + Le32(2) + Le32(40) + inner + Le32(4) + "tail"},
      {"file cut inside the nested pack", (std::string(20, 'E') + Pack({inner})).substr(0, 60)},
      {"truncated entry", m + Le32(3) + Le32(0x80000000u) + "only this"},
      {"header cut inside a size", m + Le32(2) + Le32(1) + "x" + "\x05\x00"},
      {"count zero", m + Le32(0) + Le32(3) + "abc"},
  };
  const std::vector<std::vector<size_t>> levels = {{}, {0}, {2}};
  for (const auto& c : cases) {
    cvtest::TempDir dir;
    cvtest::WriteFile(dir.file("pack"), c.pack);
    const std::string whole = c.pack;
    for (const std::vector<size_t>& level : levels) {
      const std::string trace = std::string(c.name) + " level " + std::to_string(level.size() ? level[0] : 9);
      std::string file = dir.file("pack");
      fs::remove(dir.file("level"));
      if (!level.empty()) {
        std::vector<std::string> destinations(level[0] + 1);
        destinations[level[0]] = file = dir.file("level");
        cv::ResourcePack::ExtractEntries(dir.file("pack"), destinations);
      }
      const auto spans = cv::ResourcePack::EntrySpans(dir.file("pack"), level, 4);
      int64_t position = 0;
      int32_t count = 0;
      if (!fs::exists(file) || !cv::ResourcePack::LocateMarker(file, position, count)) {
        EXPECT_FALSE(spans) << trace;
        continue;
      }
      ASSERT_TRUE(spans) << trace;
      std::vector<std::string> destinations;
      for (int k = 0; k < 4; ++k) destinations.push_back(dir.file("entry" + std::to_string(k)));
      int truncated = -1;
      cv::ResourcePack::ExtractEntries(file, destinations, &truncated);
      int firstIncomplete = -1;
      for (size_t k = 0; k < spans->size(); ++k) {
        const auto& span = (*spans)[k];
        EXPECT_EQ(whole.substr(span.Offset, span.Size), cvtest::ReadFile(destinations[k])) << trace << " " << k;
        if (!span.Complete && firstIncomplete < 0) firstIncomplete = static_cast<int>(k);
      }
      EXPECT_EQ(spans->size(), std::min<size_t>(4, std::max(count, 0))) << trace;
      EXPECT_EQ(firstIncomplete, truncated) << trace;
      for (const std::string& d : destinations) fs::remove(d);
    }
  }
}

TEST(ResourcePackTest, WriterRefusesUnreadableFiles) {
  cvtest::TempDir dir;
  cv::ResourcePackWriter writer;
  // Adding a missing file must not raise yet; the error belongs to WriteTo, which is where the
  // file is needed.
  writer.AddFile(dir.file("missing"));
  std::ostringstream out;
  EXPECT_THROW(writer.WriteTo(out), cv::Error);
}

}  // namespace
