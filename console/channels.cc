// Line output to the screen and the two channel files.
#include "console/channels.h"

#include "console/key.h"
#include "tables/table_env.h"
#include "tables/text_bytes.h"

namespace vellorin {
namespace {

// Lines gathered for a channel file are written once this much waits.
constexpr size_t kGatherBytes = 1 << 20;

// A dot counts only after the last slash: "out.d/log" has no extension and gets the channel's
// default, while "log.txt" and even "log." keep their own.
bool HasExtension(std::string_view name) {
  const size_t slash = name.find_last_of('/');
  const size_t dot = name.find_last_of('.');
  return dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash);
}

}  // namespace

void Channels::Switch(std::string_view value, bool* flag) {
  // Only the first two or three characters are looked at, so "ONE" turns the switch on and
  // "offset" turns it off, while "o", "of", "x" or an empty value leave the flag as it was.
  if (value.size() >= 2 && AsciiLower(value[0]) == 'o' && AsciiLower(value[1]) == 'n') {
    *flag = true;
  } else if (value.size() >= 3 && AsciiLower(value[0]) == 'o' && AsciiLower(value[1]) == 'f' &&
             AsciiLower(value[2]) == 'f') {
    *flag = false;
  }
}

void Channels::LineOut(std::initializer_list<std::string_view> texts) {
  // The line end comes before the texts, so output never ends with a line end; a call with no
  // texts emits only CR LF.
  std::string bytes = "\r\n";
  bool first = true;
  for (std::string_view t : texts) {
    if (!first) bytes += ' ';
    bytes.append(t);
    first = false;
  }
  Emit(bytes);
}

void Channels::LineOutNoEol(std::string_view text) {
  // An empty text emits nothing at all, not even an empty write into the gathered bytes.
  if (!text.empty()) Emit(std::string(text));
}

void Channels::Emit(const std::string& bytes) {
  // The screen gets each piece at once, while the channel files only gather it until a flush.
  if (console_on_) console_.Stream(bytes);
  if (alternate_.on && alternate_.file) WriteTo(alternate_, bytes);
  if (print_.on) {
    // After a failed create answered with anything but Retry, the first line tries "LPT1";
    // OpenFile sets the fallback again if that fails too, so each further line tries once more.
    if (!print_.file && print_.pending_fallback) OpenFile(print_, "LPT1", kCodePrintFile, true);
    if (print_.file) WriteTo(print_, bytes);
  }
}

void Channels::SwitchChannel(std::string_view value, Channel& channel) {
  Switch(value, &channel.on);
  // Switching off flushes, so the file holds every line written so far until the channel is
  // switched on again.
  if (!channel.on && channel.file) Flush(channel);
}

void Channels::WriteTo(Channel& channel, std::string_view bytes) {
  channel.gathered.append(bytes);
  // Bytes are written in pieces of at least 1 MiB; smaller output waits for a switch-off, a key
  // wait or a close.
  if (channel.gathered.size() >= kGatherBytes) Flush(channel);
}

void Channels::Flush(Channel& channel) {
  if (channel.gathered.empty()) return;
  // After one failed write the channel drops everything it gathers, so the failure is raised only
  // once per file.
  if (channel.lost) {
    channel.gathered.clear();
    return;
  }
  const int rc =
      channel.file->WriteAt(channel.offset, channel.gathered.data(), channel.gathered.size());
  // The offset and the buffer move on whatever the write returned; only a nonzero code marks the
  // channel lost and raises the failure.
  channel.offset += channel.gathered.size();
  channel.gathered.clear();
  if (rc == 0) return;
  channel.lost = true;
  sink_.Raise(FileFailure("TERM", channel.code, kWriteError, channel.name, rc, false, false,
                          "QOUT"));
}

void Channels::Close(Channel& channel, bool end_byte) {
  if (!channel.file) return;
  // The end byte joins the gathered bytes, so it is written by the same flush as the last lines.
  if (end_byte) channel.gathered += '\x1A';
  // The channel is without its file before the last bytes go: after
  // "Quit" there the run's end does not write them again.
  Channel closing;
  std::swap(closing.file, channel.file);
  std::swap(closing.name, channel.name);
  std::swap(closing.gathered, channel.gathered);
  closing.offset = channel.offset;
  closing.code = channel.code;
  closing.lost = channel.lost;
  // The channel starts its next file at offset 0 and not lost; its on switch and pending fallback
  // are left as they were.
  channel.offset = 0;
  channel.lost = false;
  Flush(closing);
}

void Channels::OpenFile(Channel& channel, std::string name, int code, bool print) {
  // A fresh attempt clears the fallback, so one set earlier does not outlive this call unless this
  // create fails too.
  channel.pending_fallback = false;
  for (;;) {
    std::unique_ptr<File> file;
    const int rc = fs_.Create(name, true, &file);
    if (rc == 0) {
      channel.file = std::move(file);
      channel.name = name;
      channel.offset = 0;
      channel.code = code;
      channel.lost = false;
      return;
    }
    // Retry creates the file again; any other answer leaves the channel without a file.
    if (sink_.Raise(FileFailure("TERM", code, kCreateError, name, rc, true, true, "SET")) ==
        Answer::kRetry) {
      continue;
    }
    // The print channel falls back to the printer device at its next line.
    channel.pending_fallback = print;
    return;
  }
}

void Channels::SetAlternateFile(std::string_view name) {
  // The old file is closed with its 0x1A before the name is checked, so an empty name still ends
  // it.
  Close(alternate_, true);
  if (name.empty()) return;
  std::string full(name);
  if (!HasExtension(full)) full += ".txt";
  OpenFile(alternate_, full, kCodeAlternateFile, false);
}

void Channels::SetPrintFile(std::string_view name) {
  // Clearing the fallback here means an empty print file name stops the "LPT1" attempts.
  Close(print_, false);
  print_.pending_fallback = false;
  if (name.empty()) return;
  std::string full(name);
  if (!HasExtension(full)) full += ".prn";
  OpenFile(print_, full, kCodePrintFile, true);
}

int Channels::KeyWait(const std::string* prompt) {
  LineOut(prompt ? std::string_view(*prompt) : std::string_view("Press any key to continue..."));
  // What the files hold is whole while the user is asked for a key.
  if (alternate_.file) Flush(alternate_);
  if (print_.file) Flush(print_);
  const int key = console_.ReadKey();
  // The echo has no line end, so the key lands right after the prompt on the same row.
  if (IsPrintable(key)) LineOutNoEol(std::string(1, static_cast<char>(key)));
  return key;
}

void Channels::CloseAll() {
  Close(alternate_, true);
  Close(print_, false);
}

}  // namespace vellorin
