// The chain of active procedures, innermost last, with the source line each
// one is executing. The failure handler and the cancel key write it to the
// standard error stream. ProcessExit is how the run ends early: thrown by
// "Quit", the cancel key and a termination signal, caught only in main,
// after which tables and channel files are closed as at a normal end.
#ifndef VELLORIN_CONSOLE_PROCEDURES_H_
#define VELLORIN_CONSOLE_PROCEDURES_H_

#include <string>
#include <vector>

namespace vellorin {

struct ProcessExit {
  int code = 0;
  std::string error_text;  // bytes for the standard error stream
};

struct Frame {
  std::string name;
  int line = 0;
};

class ProcedureStack {
 public:
  void Push(std::string name, int line = 0) { frames_.push_back({std::move(name), line}); }
  void Pop() {
    if (!frames_.empty()) frames_.pop_back();
  }
  void SetLine(int line) {
    if (!frames_.empty()) frames_.back().line = line;
  }
  const std::vector<Frame>& frames() const { return frames_; }
  size_t depth() const { return frames_.size(); }

  // "Cancelled at: " lines: innermost first, "NAME (line)" each ended by
  // CR LF, the first on the same line as the heading.
  std::string CancelTrace() const;
  // "Called from" lines for "Quit": for each frame, innermost first (after
  // `inner_operation` when one is given, with line 0), CR LF and
  // "Called from NAME(line)  ".
  std::string CalledFromTrace(const std::string& inner_operation) const;

 private:
  std::vector<Frame> frames_;
};

// Pushes a frame for the life of a scope; a procedure's activation.
class ProcedureScope {
 public:
  ProcedureScope(ProcedureStack& stack, std::string name, int line = 0)
      : stack_(stack) {
    stack_.Push(std::move(name), line);
  }
  ~ProcedureScope() { stack_.Pop(); }
  ProcedureScope(const ProcedureScope&) = delete;
  ProcedureScope& operator=(const ProcedureScope&) = delete;

 private:
  ProcedureStack& stack_;
};

}  // namespace vellorin

#endif  // VELLORIN_CONSOLE_PROCEDURES_H_
