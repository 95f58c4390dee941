// Writes and reads the memory file.
//
// A variable record (little-endian):
//   0-10  name, upper case, at most 10 characters, NUL-padded (byte 10 NUL)
//   11    kind | 0x80: 0xC3 character, 0xCE numeric
//   16-17 character: text length + 1 (the value bytes, NUL included)
//   16    numeric: display width;  17: decimals
//   32-   character: text, NUL;  numeric: 8-byte IEEE double
#include "maps/memory_file.h"

#include <fnmatch.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "tables/table_env.h"

namespace vellorin {
namespace {

constexpr size_t kHeader = 32;
constexpr size_t kMaxText = 65534;

std::string WithExtension(const std::string& name) {
  const size_t slash = name.find_last_of('/');
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) return name;
  return name + ".mem";
}

std::string Record(const std::string& name, const Value& value) {
  std::string rec(kHeader, '\0');
  std::memcpy(rec.data(), name.data(), std::min<size_t>(name.size(), 10));
  if (const auto* text = std::get_if<std::string>(&value)) {
    const size_t len = std::min(text->size(), kMaxText);
    const size_t stored = len + 1;
    rec[11] = static_cast<char>(0xC3);
    rec[16] = static_cast<char>(stored & 0xFF);
    rec[17] = static_cast<char>((stored >> 8) & 0xFF);
    rec.append(*text, 0, len);
    rec.push_back('\0');
  } else {
    const Number& n = std::get<Number>(value);
    rec[11] = static_cast<char>(0xCE);
    const int width = n.int_pos + (n.decimals > 0 ? n.decimals + 1 : 0);
    rec[16] = static_cast<char>(width);
    rec[17] = static_cast<char>(n.decimals);
    const double d = n.value();
    char bytes[8];
    std::memcpy(bytes, &d, 8);  // the machine is little-endian, like the file
    rec.append(bytes, 8);
  }
  return rec;
}

// A failure of the memory file. The save's failures carry its code and
// the restore's its own, whatever the file call that failed.
Failure MemoryFailure(int code, int generic, const std::string& file, int platform,
                      bool can_answer = true) {
  return FileFailure("BASE", code, generic, file, platform, can_answer, can_answer);
}

// The whole file into `bytes`: 0, or the platform code of the failed call.
int ReadWhole(File& file, std::string* bytes) {
  uint64_t size = 0;
  if (int rc = file.Size(&size)) return rc;
  bytes->assign(static_cast<size_t>(size), '\0');
  size_t got = 0;
  if (int rc = file.ReadAt(0, bytes->data(), bytes->size(), &got)) return rc;
  bytes->resize(got);
  return 0;
}

}  // namespace

void SaveMemory(Runtime& rt, const std::string& name, const std::string& mask) {
  const std::string file_name = WithExtension(name);
  std::unique_ptr<File> file;
  for (;;) {
    const int rc = rt.fs().Create(file_name, true, &file);
    if (rc == 0) break;
    if (rt.failures().Raise(MemoryFailure(kCodeMemoryCreate, kCreateError, file_name, rc)) !=
        Answer::kRetry) {
      return;
    }
  }
  auto vars = rt.vars().All();
  std::sort(vars.begin(), vars.end(),
            [](const auto& a, const auto& b) { return a.first > b.first; });
  std::string bytes;
  for (const auto& [var_name, value] : vars) {
    if (::fnmatch(mask.c_str(), var_name.c_str(), 0) != 0) continue;
    bytes += Record(var_name, value);
  }
  bytes.push_back('\x1A');
  // A file that did not reach the disk whole is a failure of the save, as
  // its creation is: the threshold would be lost to the maps unseen.
  int rc = file->WriteAt(0, bytes.data(), bytes.size());
  if (rc == 0) rc = file->Sync();
  if (rc != 0) {
    rt.failures().Raise(
        MemoryFailure(kCodeMemoryCreate, kWriteError, file_name, rc, /*can_answer=*/false));
  }
}

void RestoreMemory(Runtime& rt, const std::string& name) {
  rt.ClearMemory();
  const std::string file_name = WithExtension(name);
  std::unique_ptr<File> file;
  for (;;) {
    const int rc = rt.fs().Open(file_name, false, true, &file);
    if (rc == 0) break;
    if (rt.failures().Raise(MemoryFailure(kCodeMemoryOpen, kOpenError, file_name, rc)) !=
        Answer::kRetry) {
      return;
    }
  }
  // "Default" on a file that cannot be read gives the restore up, as on
  // one that cannot be opened: no variable comes back.
  std::string bytes;
  while (int rc = ReadWhole(*file, &bytes)) {
    if (rt.failures().Raise(MemoryFailure(kCodeMemoryOpen, kReadError, file_name, rc)) !=
        Answer::kRetry) {
      return;
    }
  }

  size_t pos = 0;
  while (bytes.size() - pos >= kHeader) {
    const char* h = bytes.data() + pos;
    const std::string var_name(h, strnlen(h, 10));
    const int kind = static_cast<unsigned char>(h[11]) & 0x7F;
    const auto b16 = static_cast<unsigned char>(h[16]);
    const auto b17 = static_cast<unsigned char>(h[17]);
    pos += kHeader;
    if (kind == 'C') {
      const size_t len = b16 | (static_cast<size_t>(b17) << 8);
      if (len == 0 || bytes.size() - pos < len) break;
      rt.Assign(var_name, std::string(bytes.data() + pos, len - 1));
      pos += len;
    } else if (kind == 'N') {
      if (bytes.size() - pos < 8) break;
      double d;
      std::memcpy(&d, bytes.data() + pos, 8);
      pos += 8;
      const int decimals = b17;
      const int int_pos = decimals != 0 ? b16 - (decimals + 1) : b16;
      rt.Assign(var_name, Number::WithForm(d, int_pos, decimals));
    } else {
      break;  // a kind this program never writes: stop reading
    }
  }
}

}  // namespace vellorin
