// Buffered plain-file handles.
#include "console/plain_files.h"

#include <algorithm>
#include <cstring>

namespace vellorin {
namespace {
constexpr size_t kChunk = 1 << 18;
}

int PlainFiles::Open(const std::string& name) {
  Handle h;
  if (fs_.Open(name, false, false, &h.file) != 0) return -1;
  const int id = next_handle_++;
  handles_.emplace(id, std::move(h));
  return id;
}

int PlainFiles::Create(const std::string& name) {
  Handle h;
  if (fs_.Create(name, true, &h.file) != 0) return -1;
  const int id = next_handle_++;
  handles_.emplace(id, std::move(h));
  return id;
}

size_t PlainFiles::Read(int handle, std::string& buffer, size_t n) {
  auto it = handles_.find(handle);
  if (it == handles_.end()) return 0;
  Handle& h = it->second;
  Flush(h);
  n = std::min(n, buffer.size());
  size_t done = 0;
  while (done < n) {
    const uint64_t end = h.buffer_start + h.buffer.size();
    if (h.position >= h.buffer_start && h.position < end) {
      const size_t off = static_cast<size_t>(h.position - h.buffer_start);
      const size_t take = std::min(n - done, h.buffer.size() - off);
      std::memcpy(&buffer[done], h.buffer.data() + off, take);
      done += take;
      h.position += take;
      continue;
    }
    h.buffer.resize(kChunk);
    size_t got = 0;
    h.file->ReadAt(h.position, h.buffer.data(), kChunk, &got);
    h.buffer.resize(got);
    h.buffer_start = h.position;
    if (got == 0) break;
  }
  return done;
}

size_t PlainFiles::Write(int handle, std::string_view text) {
  auto it = handles_.find(handle);
  if (it == handles_.end()) return 0;
  Handle& h = it->second;
  h.buffer.clear();
  if (text.empty()) {
    // A write of nothing ends the file at the current position.
    Flush(h);
    h.file->Truncate(h.position);
    return 0;
  }
  if (h.pending.empty()) h.pending_start = h.position;
  h.pending.append(text);
  h.position += text.size();
  if (h.pending.size() >= kChunk) Flush(h);
  return text.size();
}

void PlainFiles::Flush(Handle& h) {
  if (h.pending.empty()) return;
  h.file->WriteAt(h.pending_start, h.pending.data(), h.pending.size());
  h.pending.clear();
}

void PlainFiles::Close(int handle) {
  auto it = handles_.find(handle);
  if (it == handles_.end()) return;
  Flush(it->second);
  handles_.erase(it);
}

void PlainFiles::CloseAll() {
  for (auto& [id, h] : handles_) Flush(h);
  handles_.clear();
}

}  // namespace vellorin
