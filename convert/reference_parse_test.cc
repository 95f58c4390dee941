// The parsing of a cited reference where it stands in for the general
// rules: the test of a number above zero against Val itself.
#include "convert/reference_parse.h"

#include <gtest/gtest.h>

#include <string>

namespace vellorin {
namespace {

// Every text of up to six bytes from those that Val treats apart: blanks
// and other leading space, signs, zeros, other digits, points, a letter.
TEST(ReferenceParseTest, ReadsPositiveAgreesWithVal) {
  const std::string alphabet = " \t+-01.x";
  for (size_t length = 0; length <= 6; ++length) {
    std::string text(length, ' ');
    size_t combinations = 1;
    for (size_t k = 0; k < length; ++k) combinations *= alphabet.size();
    for (size_t n = 0; n < combinations; ++n) {
      for (size_t k = 0, rest = n; k < length; ++k, rest /= alphabet.size()) {
        text[k] = alphabet[rest % alphabet.size()];
      }
      ASSERT_EQ(ReadsPositive(text), Val(text).value() > 0) << '"' << text << '"';
    }
  }
}

}  // namespace
}  // namespace vellorin
