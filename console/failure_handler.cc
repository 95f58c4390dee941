// Builds the failure message, shows the error box and acts on the choice.
#include "console/failure_handler.h"

#include <vector>

#include "console/error_box.h"
#include "tables/file_system.h"

namespace vellorin {

std::string FailureHandler::Message(const Failure& f) {
  // Two blanks part the code from the description, for example "Error DBFNTX/1001  Open error".
  std::string m = "Error " + f.subsystem + "/" + std::to_string(f.code) + "  " +
                  DescribeGeneric(f.generic_code);
  // The file name takes precedence over the operation. With neither, the message ends at the
  // description.
  if (!f.file_name.empty()) {
    m += ": " + f.file_name;
  } else if (!f.operation.empty()) {
    m += ": " + f.operation;
  }
  return m;
}

std::string FailureHandler::PlatformPart(const Failure& f) {
  if (f.platform_code == 0) return "";
  return "(DOS Error " + std::to_string(f.platform_code) + ")";
}

std::string FailureHandler::QuitText(const Failure& f) const {
  // The text starts on a new line, and the platform part follows after one blank rather than on a
  // line of its own as in the box.
  std::string text = "\r\n" + Message(f);
  const std::string platform = PlatformPart(f);
  if (!platform.empty()) text += " " + platform;
  return text + procedures_.CalledFromTrace(f.inner_operation) + "\r\n";
}

Answer FailureHandler::Raise(const Failure& f) {
  const Answer answer = Decide(f);
  // Quit never returns here, because Decide throws, so Decide counts that failure itself before
  // throwing.
  if (answer != Answer::kRetry) ++given_up_;
  return answer;
}

Answer FailureHandler::Decide(const Failure& f) {
  // These two silent answers are checked before the ending check, so they still apply while the
  // run ends.
  if (f.generic_code == kZeroDivisor && f.can_substitute) return Answer::kSubstitute;
  if (f.generic_code == kOpenError && f.platform_code == kHeld && f.can_default) {
    network_failure_ = true;
    return Answer::kDefault;
  }
  if (ending_) return Answer::kDefault;
  std::string box_text = Message(f);
  const std::string platform = PlatformPart(f);
  // The ";" makes the platform part the box's second line.
  if (!platform.empty()) box_text += ";" + platform;
  // "Quit" is always at index 0, so the end of input, which chooses button 0, quits.
  std::vector<std::string> buttons = {"Quit"};
  if (f.can_retry) buttons.push_back("Retry");
  if (f.can_default) buttons.push_back("Default");

  int choice = -1;
  while (choice < 0) choice = ShowErrorBox(console_, box_text, buttons);
  const std::string& label = buttons[static_cast<size_t>(choice)];
  if (label == "Retry") return Answer::kRetry;
  if (label == "Default") return Answer::kDefault;
  // This is set before the throw, so failures met while the run closes its files are given up
  // without a box.
  ending_ = true;
  ++given_up_;
  throw ProcessExit{1, QuitText(f)};
}

}  // namespace vellorin
