// A made-up export in the database's "Plain text" format, for end-to-end
// tests that want more than a handful of records: authors and full names
// over continuation lines, wrapped titles and keyword lists (some longer
// than a table field), long abstracts and addresses that the pre-processing
// breaks, reprint addresses, e-mails, funding and cited references drawn
// from a skewed pool of journals, so that the journal maps keep some.
// Every name is invented from syllables. The same options always give the
// same bytes: the generator uses its own arithmetic, not the library's
// distributions.
//
// With `utf8`, the names of people and the words of addresses take
// accented syllables (two- and three-byte characters in UTF-8), and each
// address's author group names its authors as AF spells them, so that the
// author-address links have something to link.
#ifndef VELLORIN_TESTS_SUPPORT_SYNTHETIC_EXPORT_H_
#define VELLORIN_TESTS_SUPPORT_SYNTHETIC_EXPORT_H_

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "convert/text_rules.h"

namespace vellorin {

struct SyntheticOptions {
  int records = 100;
  uint64_t seed = 1;
  int journals = 400;  // the pool the references cite
  bool lf = false;     // LF line ends instead of CR LF
  bool utf8 = false;   // accented names and addresses; author groups that link
};

namespace synthetic {

class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // From lo to hi, both included.
  int Between(int lo, int hi) {
    return lo + static_cast<int>(Next() % static_cast<uint64_t>(hi - lo + 1));
  }
  bool Chance(int percent) { return Between(1, 100) <= percent; }
  // A skewed pick from 0 to n - 1: low numbers come far more often.
  int Skewed(int n) {
    const int a = Between(0, n - 1);
    const int b = Between(0, a);
    return Between(0, b);
  }

 private:
  uint64_t state_;
};

inline std::string Word(Random& r, int syllables) {
  static const char* const kSyllables[] = {"ka", "lo", "mer", "sin", "tra", "vel", "dor", "ni",
                                           "pas", "qui", "ru", "sta", "tem", "ub", "vor", "wen",
                                           "xa", "ye", "zol", "bre", "cu", "fan", "gil", "hor"};
  std::string w;
  for (int k = 0; k < syllables; ++k) w += kSyllables[r.Between(0, 23)];
  return w;
}

// Syllables with accents: é, ø, ü, ñ, ł, ç, å, ő are two bytes in UTF-8,
// ạ, ễ, ộ, ự three. Some words begin with one.
inline std::string AccentedWord(Random& r, int syllables) {
  static const char* const kSyllables[] = {"ká", "lø", "mér", "sin", "trạ", "vễl", "dör", "ñi",
                                           "pás", "qui", "rü", "sta", "tem", "øb", "vộr", "wen",
                                           "xa", "łe", "zol", "bre", "çu", "fån", "gil", "hự"};
  std::string w;
  for (int k = 0; k < syllables; ++k) w += kSyllables[r.Between(0, 23)];
  return w;
}

using WordMaker = std::string (*)(Random&, int);

// The bytes of the character that begins `text`, as UTF-8 leads it.
inline size_t FirstCharacter(const std::string& text) {
  if (text.empty()) return 0;
  const auto lead = static_cast<unsigned char>(text[0]);
  const size_t n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  return std::min(n, text.size());
}

inline std::string Capital(std::string w) {
  if (!w.empty()) w[0] = AsciiUpper(w[0]);
  return w;
}

inline std::string Upper(std::string w) {
  for (char& c : w) c = AsciiUpper(c);
  return w;
}

struct Person {
  std::string surname, given;
  std::string Short() const {
    return surname + ", " + given.substr(0, FirstCharacter(given)) + "M";
  }
  std::string Full() const { return surname + ", " + given + " M."; }
  std::string Cited() const { return Upper(surname.substr(0, 1)) + surname.substr(1) + " " +
                                     given.substr(0, 1) + "M"; }
};

// The words of `text` on lines of about `width` characters, each break at
// a blank: the first piece for the tag line, the others for continuation
// lines.
inline std::vector<std::string> Wrap(const std::string& text, size_t width) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (text.size() - at > width) {
    size_t cut = text.rfind(' ', at + width);
    if (cut == std::string::npos || cut <= at) cut = text.find(' ', at + width);
    if (cut == std::string::npos) break;
    lines.push_back(text.substr(at, cut - at));
    at = cut + 1;
  }
  lines.push_back(text.substr(at));
  return lines;
}

class Writer {
 public:
  explicit Writer(bool lf) : eol_(lf ? "\n" : "\r\n") {}
  void Line(const std::string& tag, const std::string& value) {
    out_ += tag + " " + value + eol_;
  }
  void More(const std::string& value) { out_ += "   " + value + eol_; }
  void List(const std::string& tag, const std::vector<std::string>& values) {
    for (size_t k = 0; k < values.size(); ++k) {
      if (k == 0) {
        Line(tag, values[k]);
      } else {
        More(values[k]);
      }
    }
  }
  void Bare(const std::string& tag) { out_ += tag + eol_; }
  void Blank() { out_ += eol_; }
  std::string Take() { return std::move(out_); }

 private:
  std::string eol_;
  std::string out_;
};

struct Journal {
  std::string title, abbreviation;
};

inline std::vector<Journal> Journals(Random& r, int n) {
  std::vector<Journal> pool;
  for (int k = 0; k < n; ++k) {
    Journal j;
    const int words = r.Between(1, 4);
    for (int w = 0; w < words; ++w) {
      const std::string word = Word(r, r.Between(2, 4));
      j.title += (w ? " " : "") + Upper(word);
      j.abbreviation += (w ? " " : "") + Upper(word.substr(0, 4));
    }
    j.abbreviation += " " + std::to_string(k);  // every name its own
    pool.push_back(j);
  }
  return pool;
}

inline std::string Reference(Random& r, const std::vector<Journal>& pool) {
  const Person cited{Capital(Word(r, r.Between(1, 3))), Capital(Word(r, 1))};
  const std::string year = std::to_string(r.Between(1960, 2024));
  const int kind = r.Between(1, 100);
  if (kind <= 80) {
    std::string ref = cited.Cited() + ", " + year + ", " +
                      pool[static_cast<size_t>(r.Skewed(static_cast<int>(pool.size())))].abbreviation;
    if (r.Chance(90)) ref += ", V" + std::to_string(r.Between(1, 300));
    if (r.Chance(90)) ref += ", P" + std::to_string(r.Between(1, 2000));
    if (r.Chance(35)) ref += ", DOI 10." + std::to_string(r.Between(1000, 9999)) + "/" + Word(r, 4);
    return ref;
  }
  if (kind <= 90) return cited.Cited() + ", " + year + ", " + Upper(Word(r, 3) + " " + Word(r, 2));
  if (kind <= 93) return "[Anonymous], " + year + ", " + Upper(Word(r, 2)) + " TECH REP";
  if (kind <= 95) return "Patent No. " + std::to_string(r.Between(100000, 9999999));
  return cited.Cited() + ", " + year + ", " + Capital(Word(r, 3)) + " " + Word(r, 2) + " " +
         Word(r, 3) + " " + Word(r, 2) + " " + Word(r, 4) + " " + Word(r, 3);
}

inline std::string Sentence(Random& r, int words) {
  std::string s;
  for (int w = 0; w < words; ++w) s += (w ? " " : "") + Word(r, r.Between(1, 4));
  return Capital(s);
}

inline void Record(Random& r, int number, const std::vector<Journal>& pool,
                   const std::vector<Person>& people, bool utf8, Writer& out) {
  static const char* const kCategories[] = {
      "Information Science & Library Science", "Computer Science, Interdisciplinary Applications",
      "Acoustics", "Agronomy", "Ecology", "Economics", "Public, Environmental & Occupational Health",
      "Transportation", "Mathematics", "Literature"};
  static const char* const kCountries[] = {"France", "Germany", "Peoples R China", "Japan",
                                           "Brazil", "Spain", "Netherlands", "Australia"};
  const Journal& own = pool[static_cast<size_t>(r.Skewed(static_cast<int>(pool.size())))];
  std::vector<Person> authors;
  const int n_authors = r.Chance(30) ? 1 : r.Between(2, 12);
  for (int k = 0; k < n_authors; ++k) {
    authors.push_back(people[static_cast<size_t>(r.Between(0, static_cast<int>(people.size()) - 1))]);
  }
  out.Line("PT", "J");
  std::vector<std::string> names, full;
  for (const Person& p : authors) {
    names.push_back(p.Short());
    full.push_back(p.Full());
  }
  out.List("AU", names);
  out.List("AF", full);
  out.List("TI", Wrap(Sentence(r, r.Between(5, r.Chance(15) ? 45 : 15)), r.Chance(30) ? 70 : 400));
  out.Line("SO", own.title);
  out.Line("LA", "English");
  out.Line("DT", r.Chance(15) ? "Review" : "Article");
  const auto keywords = [&r](int most, bool upper) {
    std::string list;
    const int n = r.Between(1, most);
    for (int k = 0; k < n; ++k) {
      const std::string kw = Sentence(r, r.Between(1, 4));
      list += (k ? "; " : "") + (upper ? Upper(kw) : kw);
    }
    return list;
  };
  if (r.Chance(80)) out.List("DE", Wrap(keywords(r.Chance(10) ? 30 : 8, false), 80));
  if (r.Chance(85)) out.List("ID", Wrap(keywords(r.Chance(10) ? 30 : 10, true), 80));
  if (r.Chance(90)) out.Line("AB", Sentence(r, r.Between(40, 400)) + ".");
  std::vector<std::string> addresses;
  const bool brackets = r.Chance(90);
  for (int a = 0, n = r.Between(1, 4); a < n; ++a) {
    const WordMaker word = utf8 ? AccentedWord : Word;
    std::string place = "Univ " + Capital(word(r, 2)) + ", Dept " + Capital(word(r, 3)) + ", " +
                        Capital(word(r, 2)) + ", " + kCountries[r.Between(0, 7)] + ".";
    if (!brackets) {
      addresses.push_back(place);
      continue;
    }
    std::string group;
    for (int k = 0; k < n_authors; ++k) {
      // Without the middle initial, a name of the group finds only the
      // longer AF name, which links nothing; with it, the author.
      if (k % n != a && !r.Chance(10)) continue;
      const std::string name = authors[static_cast<size_t>(k)].Full();
      group += (group.empty() ? "" : "; ") + (utf8 ? name : name.substr(0, name.size() - 3));
    }
    addresses.push_back((group.empty() ? "" : "[" + group + "] ") + place);
  }
  if (r.Chance(97)) out.List("C1", addresses);
  if (r.Chance(95)) {
    out.Line("RP", authors[0].Short() + " (corresponding author), " +
                       addresses[0].substr(addresses[0].find(']') == std::string::npos
                                               ? 0 : addresses[0].find(']') + 2));
  }
  if (r.Chance(70)) out.Line("EM", Word(r, 2) + "@" + Word(r, 2) + ".edu; " + Word(r, 3) + "@mail.org");
  if (r.Chance(35)) out.Line("FU", Capital(Word(r, 3)) + " Foundation [" + std::to_string(r.Between(1000, 99999)) + "]");
  if (r.Chance(30)) out.List("FX", Wrap(Sentence(r, r.Between(10, 80)) + ".", 90));
  std::vector<std::string> refs;
  for (int k = 0, n = r.Chance(7) ? 0 : r.Between(1, 60); k < n; ++k) refs.push_back(Reference(r, pool));
  if (!refs.empty()) out.List("CR", refs);
  out.Line("NR", std::to_string(refs.size()));
  out.Line("TC", std::to_string(r.Between(0, 300)));
  out.Line("Z9", std::to_string(r.Between(0, 320)));
  out.Line("U1", std::to_string(r.Between(0, 20)));
  out.Line("U2", std::to_string(r.Between(0, 40)));
  out.Line("PU", Upper(Word(r, 3)) + " PRESS");
  out.Line("SN", std::to_string(r.Between(1000, 9999)) + "-" + std::to_string(r.Between(1000, 9999)));
  out.Line("J9", own.abbreviation);
  out.Line("JI", own.abbreviation);
  out.Line("PD", "MAR");
  out.Line("PY", std::to_string(r.Between(1990, 2024)));
  out.Line("VL", std::to_string(r.Between(1, 120)));
  out.Line("IS", std::to_string(r.Between(1, 12)));
  const int first = r.Between(1, 2000);
  out.Line("BP", std::to_string(first));
  out.Line("EP", std::to_string(first + r.Between(1, 30)));
  if (r.Chance(60)) out.Line("DI", "10." + std::to_string(r.Between(1000, 9999)) + "/" + Word(r, 4));
  out.Line("PG", std::to_string(r.Between(2, 31)));
  std::string wc;
  for (int k = 0, n = r.Between(1, 3); k < n; ++k) wc += (k ? "; " : "") + std::string(kCategories[r.Between(0, 9)]);
  out.Line("WC", wc);
  out.Line("SC", wc.substr(0, wc.find(", ")));
  out.Line("GA", Upper(Word(r, 2)));
  out.Line("UT", "WOS:" + std::to_string(100000000000000ull + static_cast<uint64_t>(number)));
  out.Line("DA", "2026-12-12");
  out.Bare("ER");
  out.Blank();
}

}  // namespace synthetic

inline std::string SyntheticExport(const SyntheticOptions& options) {
  using namespace synthetic;
  Random r(options.seed);
  const std::vector<Journal> pool = Journals(r, options.journals);
  std::vector<Person> people;
  const WordMaker word = options.utf8 ? AccentedWord : Word;
  for (int k = 0; k < 3000; ++k) people.push_back({Capital(word(r, r.Between(1, 3))), Capital(word(r, 2))});
  Writer out(options.lf);
  out.Line("FN", "Clarivate Analytics Web of Science");
  out.Line("VR", "1.0");
  for (int k = 1; k <= options.records; ++k) Record(r, k, pool, people, options.utf8, out);
  out.Bare("EF");
  return out.Take();
}

}  // namespace vellorin

#endif  // VELLORIN_TESTS_SUPPORT_SYNTHETIC_EXPORT_H_
