// The runtime's own operations: procedure activations, name lookup,
// clear-all and the end of the process.
#include "convert/runtime.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "tables/table_env.h"

namespace vellorin {

// Gives freed heap memory back to the system only when built against glibc; elsewhere it does
// nothing.
void ReleaseFreedMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

// Members are built in declaration order, so procedures_ exists before failures_, and env_ gets
// the change-counting fs_ before areas_, channels_ and files_ use them.
Runtime::Runtime(Console& console, FileSystem& fs, Clock& clock)
    : console_(console),
      fs_(fs),
      clock_(clock),
      failures_(console, procedures_),
      env_{fs_, clock, failures_},
      areas_(env_),
      channels_(console, fs_, failures_),
      files_(fs_, failures_) {
  // The cancel key and the termination signals end the run with the same
  // trace; closing the files after it stays quiet whatever it meets.
  console_.SetCancelHandler([this](int exit_code) {
    failures_.BeginEnding();
    throw ProcessExit{exit_code, procedures_.CancelTrace()};
  });
}

// Removes the handler so that a later cancel cannot call into a destroyed runtime.
Runtime::~Runtime() { console_.SetCancelHandler(nullptr); }

// Ids count up from 1, so owner 0 in CurrentOwner means no activation is running.
Runtime::Procedure::Procedure(Runtime& rt, std::string name, std::source_location where)
    : rt_(rt), id_(rt.next_activation_++) {
  rt_.procedures_.Push(std::move(name), static_cast<int>(where.line()));
  rt_.activations_.push_back(id_);
}

// Undoes the constructor in reverse: the variables this id owns go first, then its id and frame,
// so activations must end innermost first.
Runtime::Procedure::~Procedure() {
  rt_.vars_.ReleaseOwner(id_);
  rt_.activations_.pop_back();
  rt_.procedures_.Pop();
}

// A field of the current table hides a memory variable of the same name; each Retry looks both up
// again, and any other answer yields an empty string.
Value Runtime::Read(std::string_view name) {
  for (;;) {
    if (Table* t = areas_.Current()) {
      const int field = t->FieldIndex(name);
      if (field >= 0) return t->Get(field);
    }
    if (const Value* v = vars_.Find(name)) return *v;
    if (RaiseNoVariable(name) != Answer::kRetry) return std::string();
  }
}

Table* Runtime::NeedFieldIn(int area, std::string_view name) {
  for (;;) {
    if (Table* t = areas_.At(area)) return t;
    if (RaiseNoVariable(name) != Answer::kRetry) return nullptr;
  }
}

Answer Runtime::RaiseNoVariable(std::string_view name) {
  return failures_.Raise(
      NamedFailure("BASE", kCodeNoVariable, kNoVariable, Variables::Key(name), true, false));
}

void Runtime::Assign(std::string_view name, Value value) {
  vars_.Assign(name, std::move(value), CurrentOwner());
}

void Runtime::ClearAll() {
  areas_.CloseAll();
  vars_.ClearMemory();
  vars_.set_getlist(0);
  channels_.SetAlternate("off");
  channels_.SetAlternateFile("");
}

void Runtime::Input(int row, int col, std::string_view question, std::string_view name) {
  const Value* current = vars_.Find(name);
  while (current == nullptr) {
    if (RaiseNoVariable(name) != Answer::kRetry) return;
    current = vars_.Find(name);
  }
  // getlist is raised while the console edits the field from its current value, then reset to 0.
  vars_.set_getlist(vars_.getlist() + 1);
  Value answer = console_.Input(row, col, question, *current);
  Assign(name, std::move(answer));
  vars_.set_getlist(0);
}

// Closes the tables, then the channel files, then the plain files.
void Runtime::Finish() {
  areas_.CloseAll();
  channels_.CloseAll();
  files_.CloseAll();
}

}  // namespace vellorin
