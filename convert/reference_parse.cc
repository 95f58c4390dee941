// Parsing of one cited reference. A comma separator is taken to be two
// characters wide whatever follows it: the export writes ", ", and a bare
// comma costs the character after it (the whole character, when that is a
// multi-byte one). Positions past the end give empty texts, as the
// substring rule does.
#include "convert/reference_parse.h"

namespace vellorin {
namespace {

// The text from 0-based position `pos` on; empty beyond the end.
std::string_view From(std::string_view text, size_t pos) {
  return pos >= text.size() ? std::string_view() : text.substr(pos);
}

// The text up to its first comma, or all of it.
std::string_view UpToComma(std::string_view text) {
  return text.substr(0, text.find(','));
}

bool IsLeadingSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }


// The trailing-number rule on a candidate without trailing blanks: a
// number starting in its last four characters is a volume or a year glued
// to the name and goes, unless the name starts with a number too.
std::string_view DropNumberSuffix(std::string_view candidate) {
  const std::string_view last_four =
      candidate.size() <= 4 ? candidate : candidate.substr(candidate.size() - 4);
  if (!ReadsPositive(last_four)) return candidate;
  if (ReadsPositive(candidate)) return kPatent;
  // Only reached with more than four characters: four or fewer make the
  // last four the whole candidate, which then starts with the number.
  return TrimEnd(candidate.substr(0, candidate.size() - 4));
}

}  // namespace

bool ReadsPositive(std::string_view text) {
  // Val would build the number and its form, twice for every reference;
  // only its sign and whether a digit other than 0 comes before it stops
  // reading decide this.
  size_t k = 0;
  while (k < text.size() && IsLeadingSpace(text[k])) ++k;
  if (k < text.size() && (text[k] == '+' || text[k] == '-')) {
    if (text[k] == '-') return false;
    ++k;
  }
  bool point = false;
  for (; k < text.size(); ++k) {
    const char c = text[k];
    if (c >= '1' && c <= '9') return true;
    if (c == '.' && !point) {
      point = true;
    } else if (c != '0') {
      break;
    }
  }
  return false;
}

std::string_view TrimBoth(std::string_view text) {
  text = TrimEnd(text);
  size_t k = 0;
  while (k < text.size() && IsLeadingSpace(text[k])) ++k;
  return text.substr(k);
}

void RemoveSplitMarkers(std::string& text) {
  size_t at = text.find(kSplitMarker);
  if (at == std::string::npos) return;
  size_t out = at;
  while (at != std::string::npos) {
    const size_t next = text.find(kSplitMarker, at + kSplitMarker.size());
    const size_t end = next == std::string::npos ? text.size() : next;
    for (size_t k = at + kSplitMarker.size(); k < end; ++k) text[out++] = text[k];
    at = next;
  }
  text.resize(out);
}

DoiSplit SplitDoi(std::string_view text) {
  const size_t at = text.find(kDoiMark);
  if (at == std::string_view::npos) return {text, {}};
  return {text.substr(0, at), From(text, at + 2)};
}

std::string_view JournalCandidate(std::string_view text) {
  const size_t comma = text.find(',');
  if (comma == std::string_view::npos) return {};
  const std::string_view rest = FromWhole(text, comma + 2);
  const bool year_first = TextEq(text, "19") || TextEq(text, "20");
  // The year element of a year-first reference is its second element, so
  // the journal it names stands there rather than third.
  const std::string_view year = year_first ? UpToComma(rest) : std::string_view();
  std::string_view candidate;
  const size_t second = rest.find(',');
  if (second != std::string_view::npos) candidate = UpToComma(FromWhole(rest, second + 2));
  if (TextGreater(year, " ")) candidate = year;
  return DropNumberSuffix(TrimEnd(candidate));
}

std::string_view CutAtThreeBlanks(std::string_view stored) {
  const size_t run = stored.find("   ");
  return run == std::string_view::npos ? stored : stored.substr(0, run + 1);
}

CitedAuthor ReadCitedAuthor(std::string_view cr) {
  CitedAuthor result;
  const size_t comma = cr.find(',');
  if (comma == std::string_view::npos) return result;
  result.found = true;
  result.author = cr.substr(0, comma);
  result.year = Val(From(cr, comma + 2).substr(0, 4));
  return result;
}

}  // namespace vellorin
