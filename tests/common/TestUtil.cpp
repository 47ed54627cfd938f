#include "common/TestUtil.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace cvtest {

TempDir::TempDir() {
  // mkdtemp replaces the six X in place, so it needs a writable string.
  std::string templ = (std::filesystem::temp_directory_path() / "cvtest-XXXXXX").string();
  if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
  path_ = templ;
}

TempDir::~TempDir() {
  // Errors go into ec, since an exception must not leave a destructor.
  std::error_code ec;
  // Tests may leave read-only folders behind; make them writable so removal succeeds.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  }
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::file(const std::string& name) const { return (path_ / name).string(); }

namespace {

// The programs keep user settings in the user's configuration folder. No suite may read or
// change the real one: each test process, and every program it starts, gets its own, which a
// test may still point elsewhere.
struct OwnConfigFolder {
  OwnConfigFolder() { setenv("XDG_CONFIG_HOME", folder.path().c_str(), 1); }
  TempDir folder;
} ownConfigFolder;

}  // namespace

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f) throw std::runtime_error("cannot write " + path.string());
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

std::filesystem::path BinaryDir() { return CV_BINARY_DIR; }
std::filesystem::path SourceDir() { return CV_SOURCE_DIR; }

namespace {
std::string Slurp(int fd) {
  std::string s;
  char buf[4096];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    // 0 is the end of the file and a negative value an error; both return what was read so far.
    if (n <= 0) break;
    s.append(buf, static_cast<size_t>(n));
  }
  return s;
}
}  // namespace

RunResult Run(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
              const std::filesystem::path& workdir) {
  // Output goes to temporary files so a chatty child can never block on a full pipe.
  TempDir io;
  std::string outPath = io.file("out"), errPath = io.file("err");
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // _exit skips the exit handlers and buffers copied from the parent. 126 marks an unusable
    // workdir, 127 a program that could not be started.
    if (!workdir.empty() && chdir(workdir.c_str()) != 0) _exit(126);
    // putenv keeps the pointer, not a copy; extraEnv stays alive until execvp replaces the
    // process.
    for (const std::string& e : extraEnv) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  RunResult r;
  // A child killed by signal 9 gives -9, which no normal exit can produce.
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  int fdo = open(outPath.c_str(), O_RDONLY), fde = open(errPath.c_str(), O_RDONLY);
  r.out = Slurp(fdo);
  r.err = Slurp(fde);
  close(fdo);
  close(fde);
  return r;
}

}  // namespace cvtest
