// Test fixtures: a fresh temporary working directory, the real file system
// rooted there, a fixed date, an in-memory screen and scripted keys, and a
// runtime built on them.
#ifndef VELLORIN_TESTS_SUPPORT_FIXTURE_H_
#define VELLORIN_TESTS_SUPPORT_FIXTURE_H_

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "console/console.h"
#include "console/display.h"
#include "convert/runtime.h"
#include "tables/clock.h"
#include "tables/faulty_file_system.h"
#include "tables/file_system.h"

namespace vellorin {

// A temporary directory removed at the end of the test.
class TempDir {
 public:
  TempDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "vellorin-XXXXXX").string();
    path_ = ::mkdtemp(templ.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(File(name), std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(File(name), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  bool Has(const std::string& name) const { return std::filesystem::exists(File(name)); }

 private:
  std::string path_;
};

// Everything a runtime stands on, for tests.
struct RuntimeFixture {
  RuntimeFixture()
      : posix(NewPosixFileSystem(dir.path())),
        fs(*posix),
        clock(Date{2026, 12, 12}),
        display(24, 80),
        console(display, keys),
        rt(std::make_unique<Runtime>(console, fs, clock)) {}

  TempDir dir;
  std::unique_ptr<FileSystem> posix;
  FaultyFileSystem fs;
  FixedClock clock;
  MemoryDisplay display;
  ScriptedKeys keys;
  Console console;
  std::unique_ptr<Runtime> rt;
};

}  // namespace vellorin

#endif  // VELLORIN_TESTS_SUPPORT_FIXTURE_H_
