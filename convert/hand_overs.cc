// The stamps of the hand-overs.
#include "convert/hand_overs.h"

#include "convert/runtime.h"

namespace vellorin {

void HandOverStamp::Seal(const Runtime& rt, const char* file) {
  file_ = file;
  changes_ = rt.file_changes().Changes(file);
}

bool HandOverStamp::Stands(const Runtime& rt) const {
  return file_ != nullptr && rt.file_changes().Changes(file_) == changes_;
}

bool HandOverStamp::Holds(const Runtime& rt) const { return rt.takes_hand_overs() && Stands(rt); }

StampRenewal::StampRenewal(Runtime& rt, HandOverStamp& stamp)
    : rt_(rt), stamp_(stamp), stood_(stamp.Stands(rt)), failures_(rt.failures().raised()) {}

void StampRenewal::Finish() {
  // A stamp let go of meanwhile stays so.
  if (stood_ && stamp_.file_ != nullptr && rt_.failures().raised() == failures_) {
    stamp_.Seal(rt_, stamp_.file_);
  }
}

}  // namespace vellorin
