// Replays every file of the given folders (or files) through the fuzz target, for builds
// without libFuzzer.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

// Runs the linked fuzz target in this one process, input after input, so an abort ends the replay
// before the count is printed.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

static void RunOne(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  // The extra parentheses keep this from declaring a function. A file that cannot be opened is
  // replayed as empty input.
  std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

int main(int argc, char** argv) {
  int count = 0;
  for (int i = 1; i < argc; ++i) {
    std::filesystem::path p = argv[i];
    if (std::filesystem::is_directory(p)) {
      for (const auto& e : std::filesystem::recursive_directory_iterator(p))
        if (e.is_regular_file()) RunOne(e.path()), ++count;
    } else {
      // A path that does not exist also lands here and is counted.
      RunOne(p), ++count;
    }
  }
  std::printf("replayed %d inputs\n", count);
  return 0;
}
