// Which engine cvtool pack copies when --engine is not given: the cvsaver beside cvtool, else
// ../bin/cvsaver, and never a sanitizer build unless --engine names it. cvtool finds its own
// folder through /proc/self/exe, so each layout gets a real copy of the program.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/TestUtil.h"

namespace fs = std::filesystem;

namespace {

fs::path BuiltCvtool() { return cvtest::BinaryDir() / "src/app/cvtool"; }

// A stand-in engine: any bytes serve, pack copies them in front of the package.
std::string PlainEngine() { return std::string("\x7f" "ELF plain engine ") + std::string(3000, 'p'); }

// An engine that holds a sanitizer runtime's name right across the 1 MiB boundary at which
// the search reads the file in pieces.
std::string SanitizerEngine(const std::string& name) {
  std::string bytes(1 << 20, 's');
  bytes.replace(bytes.size() - 5, name.size(), name);
  bytes.resize((1 << 20) + 100, 's');
  return bytes;
}

class CvtoolEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    cvtest::WriteFile(dir.file("s.ini"), std::string("[General]\r\nProductName=E\r\n"));
    cvtest::WriteFile(dir.file("f.cvu"), std::string("form"));
    cvtest::WriteFile(dir.file("a.jpg"), std::string("picture"));
  }
  // Copies cvtool to dir/<toolFolder>/cvtool and writes the engines given (relative paths).
  std::string Layout(const std::string& toolFolder, const std::vector<std::pair<std::string, std::string>>& engines) {
    fs::create_directories(dir.path() / toolFolder);
    const fs::path tool = dir.path() / toolFolder / "cvtool";
    fs::copy_file(BuiltCvtool(), tool, fs::copy_options::overwrite_existing);
    for (const auto& [path, bytes] : engines) {
      fs::create_directories((dir.path() / path).parent_path());
      cvtest::WriteFile(dir.path() / path, bytes);
    }
    return tool.string();
  }
  cvtest::RunResult Pack(const std::string& tool, std::vector<std::string> extra = {}) {
    std::vector<std::string> argv = {tool, "pack", "--settings", dir.file("s.ini"), "--form", dir.file("f.cvu"),
                                     "-o", dir.file("out.scr"), "--allow-broken"};  // a.jpg is a stand-in
    argv.insert(argv.end(), extra.begin(), extra.end());
    argv.push_back(dir.file("a.jpg"));
    return cvtest::Run(argv);
  }
  std::string OutStart(size_t n) { return cvtest::ReadFile(dir.file("out.scr")).substr(0, n); }

  cvtest::TempDir dir;
};

TEST_F(CvtoolEngine, FindsTheEngineBesideItselfOrInBin) {
  struct Case {
    const char* toolFolder;
    std::vector<std::pair<std::string, std::string>> engines;
    std::string expectedStart;
  };
  const std::string beside = PlainEngine(), inBin = "\x7f" "ELF the one in bin";
  const Case cases[] = {
      {"a/bin", {{"a/bin/cvsaver", beside}}, beside},                              // installed
      {"b/libexec", {{"b/bin/cvsaver", inBin}}, inBin},                              // ../bin
      {"c/tool", {{"c/tool/cvsaver", beside}, {"c/bin/cvsaver", inBin}}, beside},    // beside first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.toolFolder);
    const cvtest::RunResult r = Pack(Layout(c.toolFolder, c.engines));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(OutStart(c.expectedStart.size()), c.expectedStart);
  }
}

TEST_F(CvtoolEngine, RefusesASanitizerBuildUnlessNamed) {
  for (const char* runtime : {"__asan_init", "__ubsan_handle_add_overflow", "__sanitizer_cov_trace_pc_guard"}) {
    SCOPED_TRACE(runtime);
    const std::string tool = Layout("s/bin", {{"s/bin/cvsaver", SanitizerEngine(runtime)}});
    const cvtest::RunResult refused = Pack(tool);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("sanitizer"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("--engine"), std::string::npos) << refused.err;
    EXPECT_FALSE(fs::exists(dir.file("out.scr")));
    // Named, it is used.
    const cvtest::RunResult named = Pack(tool, {"--engine", dir.file("s/bin/cvsaver")});
    EXPECT_EQ(named.exitCode, 0) << named.err;
    EXPECT_EQ(OutStart(1 << 20), SanitizerEngine(runtime).substr(0, 1 << 20));
    fs::remove(dir.file("out.scr"));
  }
}

TEST_F(CvtoolEngine, NoEngineNamesTheOption) {
  const cvtest::RunResult r = Pack(Layout("n/bin", {}));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("no engine found"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("--engine"), std::string::npos) << r.err;
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CV_TEST_WITH_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define CV_TEST_WITH_ASAN 1
#endif

#ifdef CV_TEST_WITH_ASAN
// In a sanitizer build tree the cvsaver beside cvtool is that build: the default refuses it.
TEST_F(CvtoolEngine, TheRealSanitizerEngineIsRefused) {
  if (!fs::exists(cvtest::BinaryDir() / "src/app/cvsaver")) GTEST_SKIP() << "cvsaver is not built";
  const cvtest::RunResult r = Pack(BuiltCvtool().string());
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("__asan_init"), std::string::npos) << r.err;
}
#endif

}  // namespace
