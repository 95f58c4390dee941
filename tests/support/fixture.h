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
