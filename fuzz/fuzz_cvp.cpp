// Picture project reader: full, header-only and fitted loads of arbitrary bytes. The reader works on
// files, so the input is served from an in-memory file.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "picture/PictureProject.h"
#include "platform/Error.h"
#include "water/PictureFitting.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  static int fd = memfd_create("fuzz_cvp", 0);
  if (fd < 0) return 0;
  if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  cv::PictureProject project;
  try {
    project.LoadHeader(path);
  } catch (const cv::Error&) {
  }
  try {
    project.Load(path);
  } catch (const cv::Error&) {
  }
  // The saver's load into a small screen: the picture decoded row by row, the mask as codes.
  try {
    cv::LoadProjectFitted(project, path, size % 2 == 0, 24, 16);
  } catch (const cv::Error&) {
  }
  // Smooth water's: a picture reduced beyond 2:1 area averaged row by row, the mask majority
  // reduced from its own size.
  try {
    cv::LoadProjectFitted(project, path, size % 2 == 0, 24, 16, nullptr, cv::WaterQuality::Smooth);
  } catch (const cv::Error&) {
  }
  return 0;
}
