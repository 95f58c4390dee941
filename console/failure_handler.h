// The one failure handler of the run. It answers a division by zero and a
// file held by another process silently; every other failure shows the
// error box with the failure's message and the buttons the failing
// operation allows, and returns the choice. "Quit" writes the message and
// the chain of active procedures for the standard error stream and ends
// the process with exit code 1 (by throwing ProcessExit).
//
//   running --"Quit", cancel key, termination signal--> ending
//
// Ending, every failure is given up silently (Default): closing the files
// of a run that ends on a full disk meets the full disk again, and the
// user, told once, is neither asked again nor told twice.
#ifndef VELLORIN_CONSOLE_FAILURE_HANDLER_H_
#define VELLORIN_CONSOLE_FAILURE_HANDLER_H_

#include <cstdint>
#include <string>

#include "console/console.h"
#include "console/procedures.h"
#include "tables/failure.h"

namespace vellorin {

class FailureHandler : public FailureSink {
 public:
  FailureHandler(Console& console, ProcedureStack& procedures)
      : console_(console), procedures_(procedures) {}

  Answer Raise(const Failure& failure) override;

  // "Error DBFNTX/1001  Open error: core.dbf" (no platform part).
  static std::string Message(const Failure& failure);
  // "(DOS Error 2)", or empty when the failure has no platform code.
  static std::string PlatformPart(const Failure& failure);
  // The exact bytes "Quit" writes to the standard error stream. They end
  // with a line end, so that a shell's prompt after the run starts on a
  // line of its own.
  std::string QuitText(const Failure& failure) const;

  // How many failures have been given up so far: answered otherwise than
  // with "Retry" (the operation went on without what failed, in its own
  // defined way) or ending the run. A failure answered "Retry" counts only
  // as the failure it becomes, if its operation fails again: the operation
  // is repeated whole, and what it then does is what a run without the
  // failure does.
  uint64_t given_up() const { return given_up_; }

  // Set when a file held by another process was given up silently.
  bool network_failure() const { return network_failure_; }

  // The run ends: from now on failures are given up silently.
  void BeginEnding() { ending_ = true; }
  bool ending() const { return ending_; }

 private:
  // The answer to a failure, asking the user where it must.
  Answer Decide(const Failure& failure);

  Console& console_;
  ProcedureStack& procedures_;
  uint64_t given_up_ = 0;
  bool network_failure_ = false;
  bool ending_ = false;
};

}  // namespace vellorin

#endif  // VELLORIN_CONSOLE_FAILURE_HANDLER_H_
