// The tests' environment guard: whatever it changes comes back as it was, set or unset.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "common/ScopedEnv.h"

namespace {

const char* Get(const char* name) { return std::getenv(name); }

TEST(ScopedEnv, RestoresTheFirstValueOfEachVariable) {
  setenv("CV_ENV_A", "a0", 1);
  unsetenv("CV_ENV_B");
  setenv("CV_ENV_C", "", 1);
  {
    cvtest::ScopedEnv env("CV_ENV_A", "a1");
    env.Set("CV_ENV_A", "a2");  // a second change still restores a0
    env.Set("CV_ENV_B", "b1");
    env.Unset("CV_ENV_C");
    env.Put("CV_ENV_B", nullptr);
    EXPECT_STREQ(Get("CV_ENV_A"), "a2");
    EXPECT_EQ(Get("CV_ENV_B"), nullptr);
    EXPECT_EQ(Get("CV_ENV_C"), nullptr);

    env.Restore();
    EXPECT_STREQ(Get("CV_ENV_A"), "a0");
    env.Put("CV_ENV_A", "a3");  // usable again after Restore
    EXPECT_STREQ(Get("CV_ENV_A"), "a3");
  }
  EXPECT_STREQ(Get("CV_ENV_A"), "a0");
  EXPECT_EQ(Get("CV_ENV_B"), nullptr) << "a variable that was not set is removed again";
  EXPECT_STREQ(Get("CV_ENV_C"), "") << "an empty value is a value";
  unsetenv("CV_ENV_A");
  unsetenv("CV_ENV_C");
}

}  // namespace
