// One whole process around MAIN: builds the console and the runtime, runs
// MAIN, and ends as every run ends: tables and channel files closed, the
// terminal given back, the error text (after "Quit", the cancel key, a
// signal or a standard output that cannot be written) written to the
// standard error stream, and the exit code returned: 0, 1 after "Quit",
// 128 plus the number of a termination signal, 141 (128 plus SIGPIPE's)
// when the reader of standard output has gone, 1 when standard output
// fails otherwise. The first end is the run's end: its message and code
// stay whatever comes after it. The standard error stream gets one message
// at most: failures met while closing after the run ended are given up
// silently.
#ifndef VELLORIN_MAPS_PROGRAM_H_
#define VELLORIN_MAPS_PROGRAM_H_

#include <functional>
#include <string_view>

#include "console/display.h"
#include "tables/clock.h"
#include "tables/file_system.h"

namespace vellorin {

// How a run goes about its work, where more than one road leads to the
// same outputs. The program takes the defaults; tests take the others.
struct RunSettings {
  // Every stage reads its files, never what an earlier stage handed over
  // in memory (convert/hand_overs.h).
  bool decline_hand_overs = false;
};

int RunProgram(Display& display, KeyInput& keys, FileSystem& fs, Clock& clock,
               const std::function<void(std::string_view)>& write_error,
               const RunSettings& settings = {});

}  // namespace vellorin

#endif  // VELLORIN_MAPS_PROGRAM_H_
