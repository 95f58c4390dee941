// The retry dialogue: the question is written again in place, without a
// clear screen, each time the file is still missing, its field showing the
// last answer.
#include "convert/retry_dialogue.h"

#include <string>

namespace vellorin {

bool RetryDialogue(Runtime& rt) {
  if (rt.files().Exists("data.txt")) return false;
  rt.Assign("V1", std::string(" "));
  rt.ClearScreen();
  for (;;) {
    rt.Say(10, 10, " There is no file data.txt");
    rt.Input(11, 10, " Retry? (Y/N) ", "V1");
    const Value answer = rt.Read("V1");
    const auto* text = std::get_if<std::string>(&answer);
    if (text != nullptr && (*text == "n" || *text == "N")) {
      rt.ClearAll();
      return true;
    }
    if (rt.files().Exists("data.txt")) return false;
  }
}

}  // namespace vellorin
