// The set-up a new user goes through, on a machine without GoogleTest:
// `make sample` configures and builds the program alone and runs it on the
// bundled sample export (here through a pipe), and `make install` puts it
// on the PATH, where it runs by name. They work in a scratch build folder
// of their own, with GoogleTest hidden from CMake.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/fixture.h"
#include "tests/terminal_session.h"

namespace vellorin {
namespace {

const std::string kSource = VELLORIN_SOURCE_DIR;
// MAIN's introduction, the threshold 0.1, the conversion's introduction,
// and the statistics screen's final key wait.
constexpr const char* kKeys = "k.1kd";
constexpr const char* kHideGTest = "-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON";
constexpr const char* kShowGTest = "-DCMAKE_DISABLE_FIND_PACKAGE_GTest=OFF";

int ExitCode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

// `make TARGET` in the source folder with the build, sample and install
// folders inside dir, the keys on its standard input; its exit code, its
// output in *out. The make that runs the tests passes nothing down to it.
int Make(const TempDir& dir, const std::string& target, const std::string& cmake_flags,
         std::string* out) {
  int status = 0;
  *out = Shell("printf '" + std::string(kKeys) +
                   "' | env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make -C '" + kSource +
                   "' --no-print-directory " + target + " BUILD='" + dir.File("build") +
                   "' SAMPLE='" + dir.File("sample") + "' PREFIX='" + dir.File("prefix") +
                   "' CMAKE_FLAGS=" + cmake_flags + " 2>&1",
               &status);
  return ExitCode(status);
}

std::string ReadSource(const std::string& name) {
  std::ifstream in(kSource + "/" + name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(SetUpWithoutGoogleTest, SampleAndInstallBuildOnlyTheProgram) {
  TempDir dir;
  std::string out;
  ASSERT_EQ(Make(dir, "sample", kHideGTest, &out), 0) << out;
  // The run went through to the statistics screen and left the exports.
  EXPECT_NE(out.find("The mean of the cosine"), std::string::npos) << out;
  EXPECT_EQ(dir.Read("sample/data.txt"), ReadSource("examples/data.txt"));
  const char* exports[] = {"core.dbf",   "core.dbt",   "cr.dbf",     "matrix.dbf", "coocc.dat",
                           "cosine.dat", "labels.sps", "varlbl.sps", "matrix.txt"};
  for (const char* name : exports) {
    EXPECT_TRUE(dir.Has(std::string("sample/") + name)) << name;
  }

  ASSERT_EQ(Make(dir, "install", kHideGTest, &out), 0) << out;
  ASSERT_TRUE(dir.Has("prefix/bin/vellorin")) << out;
  // By name from the PATH, in a folder of its own: the same exports.
  std::filesystem::create_directory(dir.File("run"));
  std::filesystem::copy_file(kSource + "/examples/data.txt", dir.File("run/data.txt"));
  int status = 0;
  out = Shell("cd '" + dir.File("run") + "' && PATH='" + dir.File("prefix/bin") +
                  "':\"$PATH\" && command -v vellorin && printf '" + kKeys +
                  "' | vellorin >/dev/null 2>&1",
              &status);
  ASSERT_EQ(ExitCode(status), 0);
  EXPECT_EQ(out, dir.File("prefix/bin/vellorin") + "\n");
  for (const char* name : {"coocc.dat", "cosine.dat", "labels.sps", "matrix.txt"}) {
    EXPECT_EQ(dir.Read(std::string("run/") + name), dir.Read(std::string("sample/") + name))
        << name;
  }

  // With GoogleTest found the test programs are known to the build, and
  // still the sample builds only the program.
  ASSERT_EQ(Make(dir, "sample", kShowGTest, &out), 0) << out;
  EXPECT_NE(dir.Read("build/Makefile").find("tables_tests"), std::string::npos);
  for (const char* folder : {"tables", "console", "convert", "categories", "maps", "tests"}) {
    EXPECT_FALSE(dir.Has(std::string("build/") + folder + "_tests")) << folder;
  }
}

}  // namespace
}  // namespace vellorin
