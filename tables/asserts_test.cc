// The sanitized build is where a broken assert should show: it keeps them,
// whatever the build type's flags say.
#include <gtest/gtest.h>

#include <cassert>

namespace vellorin {
namespace {

#if defined(__SANITIZE_ADDRESS__)
TEST(SanitizedBuild, KeepsTheAsserts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(assert(false && "a kept assert"), "a kept assert");
}
#endif

}  // namespace
}  // namespace vellorin
