// The process around MAIN.
#include "maps/program.h"

#include <string>

#include "console/console.h"
#include "convert/runtime.h"
#include "maps/run_driver.h"

namespace vellorin {

int RunProgram(Display& display, KeyInput& keys, FileSystem& fs, Clock& clock,
               const std::function<void(std::string_view)>& write_error,
               const RunSettings& settings) {
  Console console(display, keys);
  int code = 0;
  std::string error_text;
  bool ended = false;
  const auto end_with = [&](const ProcessExit& exit) {
    if (ended) return;  // the first end is the one the user hears of
    ended = true;
    code = exit.code;
    error_text = exit.error_text;
  };
  {
    Runtime rt(console, fs, clock);
    if (settings.decline_hand_overs) rt.DeclineHandOvers();
    try {
      RunMain(rt);
    } catch (const ProcessExit& exit) {
      end_with(exit);
      rt.failures().BeginEnding();
    }
    // An early end closes what is open as a normal end does. A failure
    // while closing (a full disk) can still end in "Quit"; what is left
    // open then is closed quietly.
    for (int pass = 0; pass < 2; ++pass) {
      try {
        rt.Finish();
        break;
      } catch (const ProcessExit& exit) {
        end_with(exit);
        rt.failures().BeginEnding();
      }
    }
  }
  console.Present(Moment::kEnd);
  display.Restore();
  keys.Restore();
  if (!error_text.empty()) write_error(error_text);
  return code;
}

}  // namespace vellorin
