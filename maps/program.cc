// The process around MAIN.
#include "maps/program.h"

#include <string>

#include "console/console.h"
#include "convert/runtime.h"
#include "maps/run_driver.h"

namespace vellorin {

int RunProgram(Display& display, KeyInput& keys, FileSystem& fs, Clock& clock,
               const std::function<void(std::string_view)>& write_error) {
  Console console(display, keys);
  int code = 0;
  std::string error_text;
  {
    Runtime rt(console, fs, clock);
    try {
      RunMain(rt);
    } catch (const ProcessExit& exit) {
      code = exit.code;
      error_text = exit.error_text;
    }
    // An early end closes what is open as a normal end does. A failure
    // while closing (a full disk) can still end in "Quit".
    try {
      rt.Finish();
    } catch (const ProcessExit& exit) {
      if (code == 0) code = exit.code;
      error_text += exit.error_text;
    }
  }
  console.Present(Moment::kEnd);
  display.Restore();
  keys.Restore();
  if (!error_text.empty()) write_error(error_text);
  return code;
}

}  // namespace vellorin
