// The desktop entry of cvstudio: desktop-file-validate accepts it, it
// starts cvstudio with the chosen file, and offers it for picture projects, a type the
// project's own file type definitions declare.
#include <gtest/gtest.h>

#include <string>

#include "common/TestUtil.h"

namespace {

TEST(StudioDesktopEntry, ValidatesAndOpensProjects) {
  const std::string entry = (cvtest::SourceDir() / "data" / "cvstudio.desktop").string();
  if (cvtest::Run({"sh", "-c", "command -v desktop-file-validate"}).exitCode != 0)
    GTEST_SKIP() << "desktop-file-validate missing (desktop-file-utils)";
  const cvtest::RunResult r = cvtest::Run({"desktop-file-validate", entry});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(r.out + r.err, "") << "warnings or hints";

  const std::string text = cvtest::ReadFile(entry);
  EXPECT_NE(text.find("\nExec=cvstudio %f\n"), std::string::npos);
  EXPECT_NE(text.find("application/x-cvsaver-project;"), std::string::npos);
  const std::string types = cvtest::ReadFile(cvtest::SourceDir() / "data" / "cvsaver.xml");
  EXPECT_NE(types.find("type=\"application/x-cvsaver-project\""), std::string::npos);
}

}  // namespace
