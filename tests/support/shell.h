// A shell command run to its end, for tests and benchmarks that drive the
// built program or outside tools.
#ifndef VELLORIN_TESTS_SUPPORT_SHELL_H_
#define VELLORIN_TESTS_SUPPORT_SHELL_H_

#include <stdio.h>

#include <array>
#include <cstdio>
#include <string>

namespace vellorin {

// Runs `command` with /bin/sh; its standard output, and its wait status in
// *status when given.
inline std::string Shell(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (p == nullptr) return out;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  const int rc = ::pclose(p);
  if (status) *status = rc;
  return out;
}

}  // namespace vellorin

#endif  // VELLORIN_TESTS_SUPPORT_SHELL_H_
