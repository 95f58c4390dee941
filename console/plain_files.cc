// Buffered plain-file handles.
#include "console/plain_files.h"

#include <algorithm>
#include <cstring>

#include "tables/table_env.h"

namespace vellorin {
namespace {
constexpr size_t kChunk = 1 << 18;

constexpr const char* kSubsystem = "FILE";
}  // namespace

PlainFiles::~PlainFiles() {
  for (auto& [id, h] : handles_) {
    if (!h.lost && !h.pending.empty()) {
      // Only a run that has already ended, and told why, gets here.
      static_cast<void>(h.file->WriteAt(h.pending_start, h.pending.data(), h.pending.size()));
    }
  }
}

Answer PlainFiles::Raise(int code, int generic, const std::string& name, int platform,
                         bool can_retry, bool can_default, const char* operation) {
  return sink_.Raise(
      FileFailure(kSubsystem, code, generic, name, platform, can_retry, can_default, operation));
}

int PlainFiles::Keep(Handle h) {
  const int id = next_handle_++;
  handles_.emplace(id, std::move(h));
  return id;
}

int PlainFiles::Open(const std::string& name) {
  Handle h;
  h.name = name;
  while (int rc = fs_.Open(name, false, false, &h.file)) {
    if (Raise(kCodeOpen, kOpenError, name, rc, true, true, "FOPEN") != Answer::kRetry) return -1;
  }
  return Keep(std::move(h));
}

int PlainFiles::Create(const std::string& name) {
  Handle h;
  h.name = name;
  while (int rc = fs_.Create(name, true, &h.file)) {
    if (Raise(kCodeCreate, kCreateError, name, rc, true, true, "FCREATE") != Answer::kRetry) {
      return -1;
    }
  }
  return Keep(std::move(h));
}

// The read-ahead from the current position; empty at the end.
void PlainFiles::Fill(Handle& h) {
  h.buffer.resize(kChunk);
  size_t got = 0;
  while (int rc = h.file->ReadAt(h.position, h.buffer.data(), kChunk, &got)) {
    if (Raise(kCodeRead, kReadError, h.name, rc, true, true, "FREAD") != Answer::kRetry) {
      h.ended = true;  // what was read before the failure still counts
      break;
    }
  }
  h.buffer.resize(got);
  h.buffer_start = h.position;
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
    if (h.ended) break;
    Fill(h);
    if (h.buffer.empty()) break;
  }
  return done;
}

size_t PlainFiles::Write(int handle, std::string_view text) {
  auto it = handles_.find(handle);
  if (it == handles_.end()) return 0;
  Handle& h = it->second;
  h.buffer.clear();
  if (h.lost) return 0;
  if (text.empty()) {
    // A write of nothing ends the file at the current position.
    Flush(h);
    if (h.lost) return 0;
    if (int rc = h.file->Truncate(h.position)) {
      h.lost = true;
      Raise(kCodeWrite, kWriteError, h.name, rc, false, false, "FWRITE");
    }
    return 0;
  }
  if (h.pending.empty()) h.pending_start = h.position;
  h.pending.append(text);
  h.position += text.size();
  if (h.pending.size() >= kChunk) Flush(h);
  return text.size();
}

// The pending bytes go to the file; a write that fails, or stops part of
// the way, is the failure of this file, whichever operation it surfaces in.
void PlainFiles::Flush(Handle& h) {
  if (h.pending.empty() || h.lost) return;
  const int rc = h.file->WriteAt(h.pending_start, h.pending.data(), h.pending.size());
  h.pending.clear();
  if (rc == 0) return;
  h.lost = true;
  Raise(kCodeWrite, kWriteError, h.name, rc, false, false, "FWRITE");
}

void PlainFiles::Close(int handle) {
  auto it = handles_.find(handle);
  if (it == handles_.end()) return;
  // Out of the table first: after "Quit" the file is closed all the same.
  Handle h = std::move(it->second);
  handles_.erase(it);
  Flush(h);
}

// One at a time: after "Quit" the ones left are still there for the quiet
// second pass of the run's end.
void PlainFiles::CloseAll() {
  while (!handles_.empty()) Close(handles_.begin()->first);
}

void PlainFiles::Remove(const std::string& name) {
  for (;;) {
    const int rc = fs_.Remove(name);
    if (rc == 0 || rc == kMissing) return;
    if (Raise(kCodeErase, kEraseError, name, rc, true, false, "FERASE") != Answer::kRetry) return;
  }
}

}  // namespace vellorin
