// The demo's configuration under a German locale on a real X server: the program loads its
// translation at start, so the settings dialog opens captioned "Einstellungen"; the author's
// own window keeps the caption the author wrote.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "common/TestUtil.h"
#include "e2e/E2ESupport.h"

namespace fs = std::filesystem;
using namespace cvtest::e2e;

namespace {

TEST(TranslationE2E, GermanSettingsDialogInTheDemo) {
  if (!OnPath("Xvfb") || !OnPath("xdotool")) GTEST_SKIP() << "Xvfb or xdotool missing";
  if (!fs::exists(DemoScr())) GTEST_SKIP() << "demo not built";
  Xvfb x(1024, 768);
  ASSERT_TRUE(x.Ok()) << x.Error();
  DemoCopy demo;
  // Only LANG decides: the other language variables a caller may have set are emptied.
  Process saver({demo.scr, "/C"},
                demo.Env(x, {"ASAN_OPTIONS=detect_leaks=0", "LANG=de_DE.UTF-8", "LC_ALL=", "LC_MESSAGES=",
                             "LANGUAGE="}),
                demo.dir.file("saver.log"));

  const std::optional<WindowInfo> main = WaitForWindow(x, "^Demo Waters");
  ASSERT_TRUE(main) << "no window Demo Waters: " << saver.Log();
  const Rect m = main->area;
  EXPECT_TRUE(Click(x, m.x + 308 + 48, m.y + 352 + 14));  // the form's settings button
  const std::optional<WindowInfo> settings = WaitForWindow(x, "^Einstellungen$");
  ASSERT_TRUE(settings) << "no window Einstellungen: " << saver.Log();
  EXPECT_TRUE(Click(x, settings->area.x + 293 + 37, settings->area.y + 181 + 12));  // Abbrechen
  EXPECT_TRUE(Eventually([&] { return !WindowArea(x, settings->id); }, 10s));
  EXPECT_TRUE(Click(x, m.x + 508 + 22, m.y + 8 + 12));  // Close
  EXPECT_EQ(saver.WaitExit(20s), 0) << saver.Log();
}

}  // namespace
