// Reading and appending texts of a memo file.
#include "tables/memo_file.h"

#include <algorithm>
#include <cstring>

#include "tables/dbf_format.h"

namespace vellorin {

std::string MemoFile::EncodeHeader(uint32_t next_free) {
  std::string header(kBlockSize, '\0');
  PutU32(&header[0], next_free);
  PutU32(&header[4], kBlockSize);
  std::memcpy(&header[8], "Morvane", 7);
  return header;
}

MemoFile::MemoFile(std::unique_ptr<File> file, bool fresh) : file_(std::move(file)) {
  if (fresh) {
    started_ = true;
    size_ = kBlockSize;
  }
}

int MemoFile::Read(uint32_t block, std::string* text) {
  // A failed write is kept, and the table tells it at its next memo write
  // or record write, or at its close; here the text reads as the disk has it.
  static_cast<void>(Flush());
  text->clear();
  uint64_t offset = uint64_t{block} * kBlockSize;
  while (true) {
    if (offset < ahead_at_ || offset >= ahead_at_ + ahead_held_) {
      // Texts are mostly read in the order they were stored: a walk in that
      // order reads ever more of the ones that follow at once.
      const bool onward = offset >= ahead_at_ && offset < ahead_at_ + ahead_held_ + kMostAhead;
      ahead_want_ = onward ? std::min(2 * ahead_want_, kMostAhead) : kLeastAhead;
      if (ahead_ == nullptr) ahead_ = std::make_unique_for_overwrite<char[]>(kMostAhead);
      size_t got = 0;
      if (int rc = file_->ReadAt(offset, ahead_.get(), ahead_want_, &got)) {
        ahead_held_ = 0;
        return rc;
      }
      ahead_at_ = offset;
      ahead_held_ = got;
    }
    const char* from = ahead_.get() + (offset - ahead_at_);
    const size_t held = static_cast<size_t>(ahead_at_ + ahead_held_ - offset);
    const void* end = std::memchr(from, kEndOfFile, held);
    if (end != nullptr) {
      text->append(from, static_cast<size_t>(static_cast<const char*>(end) - from));
      return 0;
    }
    text->append(from, held);
    if (ahead_held_ < ahead_want_) {
      // Every stored text ends in its mark: a file that ends first (a
      // reference past its end, or a file cut short) holds no whole text.
      // Nothing read is kept, so that "Retry" reads the file as it is then.
      ahead_held_ = 0;
      return kEndedEarly;
    }
    offset += held;
  }
}

int MemoFile::Start() {
  if (started_) return 0;
  char head[4] = {0, 0, 0, 0};
  size_t got = 0;
  if (int rc = file_->ReadAt(0, head, sizeof head, &got)) return rc;
  uint64_t size = 0;
  if (int rc = file_->Size(&size)) return rc;
  // A file too short for the field (not one this system wrote) starts
  // its texts at block 1.
  next_ = got == sizeof head ? GetU32(head) : 1;
  if (next_ == 0) next_ = 1;
  size_ = size;
  started_ = true;
  return 0;
}

int MemoFile::Append(std::string_view text, uint32_t* block) {
  if (failure_ != 0) return failure_;
  if (int rc = Start()) return rc;
  const uint64_t at = uint64_t{next_} * kBlockSize;
  const uint64_t end = pending_at_ + pending_.size();
  if (pending_.empty()) {
    pending_at_ = at;
  } else if (at < end) {
    // A text of 511 bytes: its second 0x1A is the first byte of the next
    // text's block, which the next text overwrites.
    pending_.resize(static_cast<size_t>(at - pending_at_));
  } else if (at > end) {
    if (end >= size_) {
      // Beyond the file's end a gap reads as zeros: write them along.
      pending_.append(static_cast<size_t>(at - end), '\0');
    } else if (int rc = Flush()) {
      return rc;
    } else {
      pending_at_ = at;
    }
  }
  pending_.append(text);
  pending_ += kEndOfFile;
  pending_ += kEndOfFile;
  *block = next_;
  next_ += static_cast<uint32_t>(text.size() / kBlockSize) + 1;
  header_due_ = true;
  return pending_.size() >= kFlushBytes ? Flush() : 0;
}

int MemoFile::Flush() {
  if (failure_ != 0) return failure_;
  if (!pending_.empty() || header_due_) ahead_held_ = 0;  // the file changes
  if (!pending_.empty()) {
    if (int rc = file_->WriteAt(pending_at_, pending_.data(), pending_.size())) {
      // A text cut short is no text: the file ends after the last whole one.
      // Should the cut fail too, what stays past it is no text a stored
      // reference reaches (records wait for their texts), and the write's
      // failure is the one returned.
      static_cast<void>(file_->Truncate(size_));
      pending_.clear();
      return failure_ = rc;
    }
    size_ = std::max<uint64_t>(size_, pending_at_ + pending_.size());
    pending_.clear();
  }
  if (!header_due_) return 0;
  char head[4];
  PutU32(head, next_);
  if (int rc = file_->WriteAt(0, head, sizeof head)) return failure_ = rc;
  header_due_ = false;
  return 0;
}

}  // namespace vellorin
