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
#include "tests/support/temp_dir.h"

namespace vellorin {

// Writes a file anew through `fs`, as a stage of the run would: a
// runtime's file system counts it as a change of the file.
inline void WriteThrough(FileSystem& fs, const std::string& name, const std::string& bytes) {
  std::unique_ptr<File> file;
  ASSERT_EQ(fs.Create(name, false, &file), 0) << name;
  ASSERT_EQ(file->WriteAt(0, bytes.data(), bytes.size()), 0) << name;
}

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
