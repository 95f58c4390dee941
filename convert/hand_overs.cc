// The stamps of the hand-overs.
#include "convert/hand_overs.h"

#include "convert/runtime.h"

namespace vellorin {

void HandOverStamp::Seal(Runtime& rt, const char* file) {
  file_ = rt.fs().Mark(file, &mark_) == 0 ? file : nullptr;
  changes_ = rt.file_changes().Changes(file);
}

bool HandOverStamp::MatchesFile(Runtime& rt) const {
  if (file_ == nullptr || rt.file_changes().Changes(file_) != changes_) return false;
  FileMark now;
  return rt.fs().Mark(file_, &now) == 0 && now == mark_;
}

bool HandOverStamp::MayTake(Runtime& rt) const { return rt.takes_hand_overs() && MatchesFile(rt); }

StampRenewal::StampRenewal(Runtime& rt, HandOverStamp& stamp)
    : rt_(rt), stamp_(stamp), stood_(stamp.MatchesFile(rt)), failures_(rt.failures().given_up()) {}

void StampRenewal::Finish() {
  // A stamp let go of meanwhile stays so.
  if (stood_ && stamp_.file_ != nullptr && rt_.failures().given_up() == failures_) {
    stamp_.Seal(rt_, stamp_.file_);
  }
}

}  // namespace vellorin
