// Reading and appending texts of a memo file.
#include "tables/memo_file.h"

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

std::string MemoFile::Read(uint32_t block) {
  std::string text;
  char chunk[4096];
  uint64_t offset = uint64_t{block} * kBlockSize;
  while (true) {
    size_t got = 0;
    if (file_->ReadAt(offset, chunk, sizeof chunk, &got) != 0) return text;
    const void* end = std::memchr(chunk, kEndOfFile, got);
    if (end != nullptr) {
      text.append(chunk, static_cast<size_t>(static_cast<const char*>(end) - chunk));
      return text;
    }
    text.append(chunk, got);
    if (got < sizeof chunk) return text;
    offset += got;
  }
}

int MemoFile::Append(std::string_view text, uint32_t* block) {
  char head[4] = {0, 0, 0, 0};
  size_t got = 0;
  int rc = file_->ReadAt(0, head, sizeof head, &got);
  uint32_t next = (rc == 0 && got == sizeof head) ? GetU32(head) : 1;
  if (next == 0) next = 1;
  std::string stored(text);
  stored += kEndOfFile;
  stored += kEndOfFile;
  rc = file_->WriteAt(uint64_t{next} * kBlockSize, stored.data(), stored.size());
  if (rc != 0) return rc;
  *block = next;
  PutU32(head, next + static_cast<uint32_t>(text.size() / kBlockSize) + 1);
  return file_->WriteAt(0, head, sizeof head);
}

}  // namespace vellorin
