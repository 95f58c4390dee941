// The stamps of the hand-overs.
#include "convert/hand_overs.h"

#include "convert/runtime.h"

namespace vellorin {

void HandOverStamp::Seal(Runtime& rt, const char* file) {
  // A mark that cannot be had leaves the stamp void, and MatchesFile then stays false until the
  // next seal.
  file_ = rt.fs().Mark(file, &mark_) == 0 ? file : nullptr;
  changes_ = rt.file_changes().Changes(file);
}

bool HandOverStamp::MatchesFile(Runtime& rt) const {
  // The cheap change count is compared first. A mark that cannot be had now counts as a changed
  // file.
  if (file_ == nullptr || rt.file_changes().Changes(file_) != changes_) return false;
  FileMark now;
  return rt.fs().Mark(file_, &now) == 0 && now == mark_;
}

bool HandOverStamp::MayTake(Runtime& rt) const { return rt.takes_hand_overs() && MatchesFile(rt); }

HandOverSeal::HandOverSeal(Runtime& rt, HandOverStamp& stamp, const char* file)
    : rt_(rt), stamp_(stamp), file_(file), failures_(rt.failures().given_up()) {}

void HandOverSeal::Finish(bool whole) {
  // failures_ was noted as the maker opened the file. Any failure given up before the file was
  // closed therefore withholds the seal.
  if (whole && rt_.failures().given_up() == failures_) FinishWhateverFailures();
}

void HandOverSeal::FinishWhateverFailures() { stamp_.Seal(rt_, file_); }

StampRenewal::StampRenewal(Runtime& rt, HandOverStamp& stamp)
    : stamp_(stamp), stood_(stamp.MatchesFile(rt)), seal_(rt, stamp, stamp.file_) {}

void StampRenewal::Finish() {
  // A stamp let go of meanwhile stays so.
  seal_.Finish(stood_ && stamp_.file_ != nullptr);
}

}  // namespace vellorin
