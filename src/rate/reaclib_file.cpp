/*
 * Reads and writes the fixed-column text of seven-parameter rate sets. ReadReaclib walks the text
 * line by line and keeps the chapter number of the last chapter line. It takes each set as that
 * line and the two after it, and parseSet slices every field by its columns against the same table
 * of reactant and product counts. Writing runs the other way: ChapterOf picks the chapter from the
 * counts, eFormat prints the numbers, and padded brings each line to kLineWidth. Both directions
 * stop at the first bad line or set and return only the failure.
 */
#include "rate/reaclib_file.h"

#include "common/boundedread.h"
#include "rate/reaclib_nuclides.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <sys/stat.h>

namespace tarvena::reaclib {

namespace {

// Indexed by chapter number as {reactants, products}, e.g. chapter 5 gives {2, 2}; entry 0 only
// fills index 0 so that the index equals the chapter, and CountsOfChapter never returns it.
constexpr std::array<ChapterCounts, 12> kChapters = {{{0, 0},
                                                      {1, 1},
                                                      {1, 2},
                                                      {1, 3},
                                                      {2, 1},
                                                      {2, 2},
                                                      {2, 3},
                                                      {2, 4},
                                                      {3, 1},
                                                      {3, 2},
                                                      {4, 2},
                                                      {1, 4}}};

// Only the space counts as blank (a tab does not), and an empty view is blank, so short or missing
// columns pass the blank checks.
bool isBlank(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c == ' '; });
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// Columns first ... last (from 1) of a line padded with blanks to any width.
std::string_view columns(std::string_view line, int first, int last) {
  // A line shorter than `first` gives an empty view, and one ending inside the range gives the
  // part it has: columns 36-43 of a 40-character line are the 5 characters 36-40.
  const auto begin = static_cast<std::size_t>(first - 1);
  if (begin >= line.size()) return {};
  return line.substr(begin, std::min(line.size(), static_cast<std::size_t>(last)) - begin);
}

// One line of the text after `pos`, without its line end; false at the end of the text.
bool nextLine(std::string_view text, std::size_t &pos, std::string_view &line) {
  // A last line without "\n" is still returned, and text ending in "\n" gives no extra empty line
  // because `pos` then reaches the end.
  if (pos >= text.size()) return false;
  const std::size_t end = text.find('\n', pos);
  const std::size_t stop = end == std::string_view::npos ? text.size() : end;
  line = text.substr(pos, stop - pos);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  pos = end == std::string_view::npos ? text.size() : end + 1;
  return true;
}

// A number that fills its field (blanks around it allowed).
std::optional<double> fieldNumber(std::string_view field) {
  // The plus sign is dropped because std::from_chars does not accept it. The whole field must be
  // consumed, and "inf" or "nan", which from_chars parses, are refused as not finite.
  field = trimmed(field);
  if (!field.empty() && field.front() == '+') field.remove_prefix(1);
  if (field.empty()) return std::nullopt;
  double value = 0.0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  if (error != std::errc() || end != field.data() + field.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

// A number written as the format defines it: Fortran's Ew.d right-justifies the number in its w
// columns, so the field ends with the last digit of the exponent in its last column. A number cut
// short (" 3." at the end of a file, "-6.666670" without its exponent) does not reach it, and
// would otherwise pass as a different number.
std::optional<double> formattedNumber(std::string_view field, std::size_t width) {
  // `columns` returns fewer than `width` characters when the line ends early, so the size check
  // catches a field cut off by the line end. The exponent letter is required, and a point must
  // come before it (find gives npos, larger than any `e`, when there is none): "-6.666670" has no
  // 'e' and fails here.
  if (field.size() != width || field.back() == ' ') return std::nullopt;
  const std::string_view number = trimmed(field);
  const std::size_t e = number.find_first_of("eE");
  if (e == std::string_view::npos || number.find('.') > e) return std::nullopt;
  std::string_view exponent = number.substr(e + 1);
  if (!exponent.empty() && (exponent.front() == '+' || exponent.front() == '-'))
    exponent.remove_prefix(1);
  if (exponent.empty() ||
      !std::all_of(exponent.begin(), exponent.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  return fieldNumber(number);
}

// What is wrong with a field that is not a number of its format, for the message.
std::string notFormatted(const char *name, int first, int last, const char *format,
                         std::string_view field) {
  // The reasons are tested in this order, so a field gets the first that applies: blank, not a
  // number at all, or a number that does not fill its columns.
  std::string text = std::string(name) + " (columns " + std::to_string(first) + "-" +
                     std::to_string(last) + ") ";
  if (isBlank(field)) return text + "is empty";
  if (!fieldNumber(field)) return text + "is not a number: \"" + std::string(trimmed(field)) + "\"";
  return text + "does not fill its columns as " + format + " defines: \"" +
         std::string(trimmed(field)) + "\"";
}

// A fresh result carries only the failure, so the sets read before the damaged line are not
// returned.
ReaclibReadResult damaged(int line, const std::string &what) {
  ReaclibReadResult result;
  result.failure = ReaclibFailure{ReaclibFailure::Code::DamagedLine, line,
                                  "line " + std::to_string(line) + ": " + what};
  return result;
}

constexpr const char *kCoefficientNames[7] = {"a0", "a1", "a2", "a3", "a4", "a5", "a6"};

// Parses the three lines of a set into `set`; an empty string when they are sound, otherwise
// what is wrong, with `badLine` the line number it concerns.
std::string parseSet(const std::array<std::string_view, 3> &lines, int firstLine, int chapter,
                     ReaclibSet &set, int &badLine) {
  // Text past column 74 is an error only when it is not blank, so lines padded with trailing
  // blanks are read.
  for (int k = 0; k < 3; ++k)
    if (lines[k].size() > kLineWidth && !isBlank(lines[k].substr(kLineWidth))) {
      badLine = firstLine + k;
      return "text beyond column 74";
    }
  // Errors of the first line report `firstLine`; the coefficient loop moves `badLine` to the row
  // it reads.
  badLine = firstLine;
  const std::string_view head = lines[0];
  std::vector<std::string> names;
  bool gap = false;
  // Names sit in columns 6-10, 11-15, ... 31-35. Once a field is blank, any later name is refused,
  // so the names must be packed from column 6 with no holes between them.
  for (int k = 0; k < 6; ++k) {
    const std::string_view field = columns(head, 6 + 5 * k, 10 + 5 * k);
    const std::string_view name = trimmed(field);
    if (name.empty()) {
      gap = true;
      continue;
    }
    if (gap) return "a blank nuclide name between two names";
    if (name.find(' ') != std::string_view::npos) return "a nuclide name holds a blank";
    names.emplace_back(name);
  }
  // ReadReaclib passes only chapters 1 ... 11 (from chapterNumber), so the index is inside the
  // table.
  const ChapterCounts counts = kChapters[static_cast<std::size_t>(chapter)];
  // With fewer names than reactants the count is negative and can never match, so such a set is
  // refused as not making a reaction of its chapter.
  const int products = static_cast<int>(names.size()) - counts.reactants;
  // The older layout keeps the three-body reactions with two products in chapter 8.
  const bool fits = products == counts.products || (chapter == 8 && products == 2);
  if (!fits)
    return std::to_string(names.size()) + " nuclide names do not make a reaction of chapter " +
           std::to_string(chapter);
  // These are the columns between the fields: 1-5 (a non-blank one would be a chapter line),
  // 36-43, 50-52, and from 65 to the end.
  if (!isBlank(columns(head, 1, 5)) || !isBlank(columns(head, 36, 43)) ||
      !isBlank(columns(head, 50, 52)) || !isBlank(columns(head, 65, kLineWidth)))
    return "text outside the fields of a set's first line";
  set.reactants.assign(names.begin(), names.begin() + counts.reactants);
  set.products.assign(names.begin() + counts.reactants, names.end());
  set.chapter = chapter;
  set.label = std::string(trimmed(columns(head, 44, 47)));
  const std::string_view flag = columns(head, 48, 48);
  // A line that ends before column 48, or a blank there, reads as 'n'.
  set.flag = flag.empty() || flag[0] == ' ' ? 'n' : flag[0];
  if (set.flag != 'n' && set.flag != 'r' && set.flag != 'w')
    return std::string("the flag in column 48 is '") + set.flag + "', not n, r or w";
  const std::string_view reverse = columns(head, 49, 49);
  if (!reverse.empty() && reverse[0] != ' ' && reverse[0] != 'v')
    return "column 49 holds neither v nor a blank";
  set.reverse = !reverse.empty() && reverse[0] == 'v';
  const auto Q = formattedNumber(columns(head, 53, 64), 12);
  if (!Q) return notFormatted("Q", 53, 64, "E12.5", columns(head, 53, 64));
  set.Q = *Q;

  // a0 ... a3 start at columns 1, 14, 27 and 40 of the second line, and a4 ... a6 at columns 1, 14
  // and 27 of the third: a5 (k = 5) takes columns 14-26.
  for (int k = 0; k < 7; ++k) {
    const int row = k < 4 ? 1 : 2;
    const int first = 1 + 13 * (k < 4 ? k : k - 4);
    badLine = firstLine + row;
    const std::string_view field = columns(lines[row], first, first + 12);
    const auto value = formattedNumber(field, 13);
    if (!value) return notFormatted(kCoefficientNames[k], first, first + 12, "E13.6", field);
    set.a[static_cast<std::size_t>(k)] = *value;
  }
  // The coefficients end at column 52 on the second line and at column 39 on the third, so the
  // rest of each line must be blank.
  for (int row = 1; row <= 2; ++row)
    if (!isBlank(columns(lines[row], row == 1 ? 53 : 40, kLineWidth))) {
      badLine = firstLine + row;
      return "text after the coefficients";
    }
  // The line is recorded only for a set that parsed completely.
  set.line = firstLine;
  return {};
}

// A chapter line: the chapter number alone on the line, starting in the first columns.
std::optional<int> chapterNumber(std::string_view line) {
  // One or two digits from 1 to 11; leading blanks are trimmed, so " 5" passes, while "12" and
  // "007" do not.
  const std::string_view s = trimmed(line);
  if (s.empty() || s.size() > 2) return std::nullopt;
  int chapter = 0;
  for (const char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    chapter = 10 * chapter + (c - '0');
  }
  if (chapter < 1 || chapter > 11) return std::nullopt;
  return chapter;
}

// The vectors are taken by value, so canonicalising and sorting do not touch the caller's. The
// comparison is of multisets: {"he4", "he4"} and {"he4"} differ by size.
bool sameNames(std::vector<std::string> a, std::vector<std::string> b) {
  if (a.size() != b.size()) return false;
  for (auto &name : a) name = CanonicalNuclideName(name);
  for (auto &name : b) name = CanonicalNuclideName(name);
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  return a == b;
}

// Fortran-style E-format of width `width` with `digits` decimals: "-1.369200e+01", or a blank in
// place of the sign of a positive number. Nothing when the exponent needs three digits.
std::optional<std::string> eFormat(double x, int width, int digits) {
  // Below 1E100 and from 1E-99 up, the exponent has two digits, and tiny values become 0 rather
  // than printing e-100. A negative number at width 13 with 6 decimals is exactly "-1.369200e+01",
  // and a positive one gets a leading blank from the width.
  if (!std::isfinite(x) || std::fabs(x) >= 1E100) return std::nullopt;
  if (std::fabs(x) < 1E-99) x = 0.0;
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%*.*e", width, digits, x);
  std::string s(buffer);
  // Any result of another width is refused rather than shifting the following columns.
  if (static_cast<int>(s.size()) != width) return std::nullopt;
  return s;
}

} // namespace

std::optional<ChapterCounts> CountsOfChapter(int chapter) {
  if (chapter < 1 || chapter > 11) return std::nullopt;
  return kChapters[static_cast<std::size_t>(chapter)];
}

// No two chapters share a pair of counts, so the first match is the only one. A 3 -> 2 set read
// from the older chapter 8 is written as chapter 9.
int ChapterOf(int reactants, int products) {
  for (int c = 1; c <= 11; ++c)
    if (kChapters[static_cast<std::size_t>(c)].reactants == reactants &&
        kChapters[static_cast<std::size_t>(c)].products == products)
      return c;
  return 0;
}

// Blank lines are skipped everywhere, which lets the older layout's two blank lines after its
// chapter number pass. A chapter stays in force for every set until the next chapter line, so both
// layouts are read by the same loop.
ReaclibReadResult ReadReaclib(std::string_view text) {
  ReaclibReadResult result;
  std::size_t pos = 0;
  std::string_view line;
  int lineNumber = 0;
  int chapter = 0;
  while (nextLine(text, pos, line)) {
    ++lineNumber;
    if (isBlank(line)) continue;
    if (!isBlank(columns(line, 1, 5))) {
      const auto number = chapterNumber(line);
      if (!number)
        return damaged(lineNumber, "not a chapter number from 1 to 11 alone on its line");
      chapter = *number;
      continue;
    }
    if (chapter == 0) return damaged(lineNumber, "a set before any chapter number");
    std::array<std::string_view, 3> lines{line, {}, {}};
    const int firstLine = lineNumber;
    // The two lines after a set's first line are taken as they are, blank or not; only the end of
    // the text stops them.
    for (int k = 1; k < 3; ++k) {
      if (!nextLine(text, pos, lines[k]))
        return damaged(firstLine, "the set ends before its third line");
      ++lineNumber;
    }
    ReaclibSet set;
    int badLine = firstLine;
    const std::string what = parseSet(lines, firstLine, chapter, set, badLine);
    if (!what.empty()) return damaged(badLine, what);
    result.sets.push_back(std::move(set));
  }
  return result;
}

// The largest REACLIB library read: a snapshot of the whole database is about 25 MB.
constexpr std::size_t kMaxReaclibFileBytes = 256u * 1024u * 1024u;

ReaclibReadResult ReadReaclibFile(const std::string &path) {
  // The whole file in one read, bounded before it is read: a library snapshot is tens of
  // megabytes, a file of gigabytes or a device is refused rather than filling memory.
  const auto cannotRead = [&path](const std::string &reason) {
    ReaclibReadResult result;
    result.failure =
        ReaclibFailure{ReaclibFailure::Code::CannotOpen, 0, "cannot read " + path + " (" + reason + ")"};
    return result;
  };
  // A device would be read up to the limit (/dev/zero) or not at all; neither is a library.
  struct stat info {};
  // A failing stat does not stop the read; readFileBounded then reports why the path cannot be
  // read.
  const bool known = ::stat(path.c_str(), &info) == 0;
  // Character and block devices and sockets are refused before any byte is read.
  if (known && (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode) || S_ISSOCK(info.st_mode)))
    return cannotRead("it is a device, not a file");
  const BoundedRead file = readFileBounded(path, kMaxReaclibFileBytes);
  if (!file.ok()) return cannotRead(file.reason);
  // A FIFO that nobody writes to ends at once, and would pass as an empty library.
  if (known && S_ISFIFO(info.st_mode) && file.bytes.empty())
    return cannotRead("it is a FIFO (named pipe) that no program writes to");
  return ReadReaclib(file.bytes);
}

// UTF-8 continuation bytes are not counted, so "é" is one character but still refused as outside
// ASCII. The reasons are tested in order (empty, too long, control, blank, non-ASCII) and only the
// first is named. Control bytes are shown as \xNN to keep the message printable.
std::string LabelRefusal(std::string_view label) {
  std::size_t characters = 0;
  bool control = false, blank = false, wide = false;
  for (const char ch : label) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c & 0xC0) != 0x80) ++characters; // continuation bytes of UTF-8 are not characters
    if (c < 0x20 || c == 0x7F) control = true;
    if (c == ' ') blank = true;
    if (c >= 0x80) wide = true;
  }
  std::string why;
  if (characters == 0) why = "it is empty";
  else if (characters > 4) why = "it has " + std::to_string(characters) + " characters";
  else if (control) why = "it holds a control character";
  else if (blank) why = "it holds a blank";
  else if (wide) why = "it holds a character outside ASCII, which a library's byte columns cannot hold";
  if (why.empty()) return {};
  std::string shown;
  for (const char ch : label) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02X", c);
      shown += code;
    } else {
      shown += ch;
    }
  }
  return "a label has 1 to 4 ASCII characters without blanks or control characters, and \"" +
         shown + "\": " + why;
}

// T9^(5/3) is computed as T9 * t13^2 from the one cube root. At T9 = 1 the cube root is 1 and ln
// T9 is 0, so the rate is exp(a0 + ... + a5).
double ReaclibRate(const ReaclibSet &set, double T9) {
  const auto &a = set.a;
  const double t13 = std::cbrt(T9);
  return std::exp(a[0] + a[1] / T9 + a[2] / t13 + a[3] * t13 + a[4] * T9 + a[5] * T9 * t13 * t13 +
                  a[6] * std::log(T9));
}

// No sets give a rate of 0.
double ReaclibRate(const std::vector<ReaclibSet> &sets, double T9) {
  double sum = 0.0;
  for (const auto &set : sets) sum += ReaclibRate(set, T9);
  return sum;
}

// Comparing sizes first skips the copies that sameNames makes for sets of another shape; the
// matching sets are copied into the result.
std::vector<ReaclibSet> FindSets(const std::vector<ReaclibSet> &library,
                                 const std::vector<std::string> &reactants,
                                 const std::vector<std::string> &products) {
  std::vector<ReaclibSet> found;
  for (const auto &set : library)
    if (set.reactants.size() == reactants.size() && set.products.size() == products.size() &&
        sameNames(set.reactants, reactants) && sameNames(set.products, products))
      found.push_back(set);
  return found;
}

// An empty label is listed like any other.
std::vector<std::string> LabelsOf(const std::vector<ReaclibSet> &sets) {
  std::vector<std::string> labels;
  for (const auto &set : sets)
    if (std::find(labels.begin(), labels.end(), set.label) == labels.end())
      labels.push_back(set.label);
  return labels;
}

// Each set takes four lines of kLineWidth + 1 bytes. A refusal returns a fresh result with empty
// text, so the sets already formatted are dropped. The failure's `line` holds the index from 0,
// while its message counts from 1.
ReaclibWriteResult WriteReaclib(const std::vector<ReaclibSet> &sets) {
  ReaclibWriteResult result;
  std::string text;
  text.reserve(sets.size() * 4 * (kLineWidth + 1));
  auto refuse = [&](std::size_t index, const std::string &what) {
    ReaclibWriteResult refused;
    refused.failure = ReaclibFailure{ReaclibFailure::Code::CannotWrite, static_cast<int>(index),
                                     "set " + std::to_string(index + 1) + ": " + what};
    return refused;
  };
  // Every line built below is at most 64 characters, so the resize only adds blanks.
  auto padded = [](std::string line) {
    line.resize(kLineWidth, ' ');
    return line + "\n";
  };
  for (std::size_t index = 0; index < sets.size(); ++index) {
    const ReaclibSet &set = sets[index];
    const int chapter =
        ChapterOf(static_cast<int>(set.reactants.size()), static_cast<int>(set.products.size()));
    if (chapter == 0)
      return refuse(index, std::to_string(set.reactants.size()) + " reactants and " +
                               std::to_string(set.products.size()) + " products make no chapter");
    // Columns 1-5 stay blank so that a reader does not take the line for a chapter line. ChapterOf
    // allows at most 6 names, which end by column 35, within the 43 columns that follow.
    std::string head(5, ' ');
    std::vector<std::string> names = set.reactants;
    names.insert(names.end(), set.products.begin(), set.products.end());
    for (const auto &name : names) {
      if (name.empty() || name.size() > 5 || name.find(' ') != std::string::npos)
        return refuse(index, "the nuclide name \"" + name + "\" does not fit 5 columns");
      head += std::string(5 - name.size(), ' ') + name;
    }
    head.resize(43, ' ');
    // This counts bytes, not characters; LabelRefusal is what checks characters.
    if (set.label.size() > 4)
      return refuse(index, "the label \"" + set.label + "\" is longer than 4 characters");
    if (set.flag != 'n' && set.flag != 'r' && set.flag != 'w')
      return refuse(index, "the flag is not n, r or w");
    // Label, flag and reverse mark fill columns 44-49, and three blanks bring Q to columns 53-64,
    // where parseSet reads them.
    head += set.label + std::string(4 - set.label.size(), ' ');
    head += set.flag;
    head += set.reverse ? 'v' : ' ';
    head += "   ";
    const auto Q = eFormat(set.Q, 12, 5);
    if (!Q) return refuse(index, "Q cannot be written as E12.5");
    head += *Q;

    std::array<std::string, 2> rows;
    for (int k = 0; k < 7; ++k) {
      const auto value = eFormat(set.a[static_cast<std::size_t>(k)], 13, 6);
      if (!value)
        return refuse(index, std::string(kCoefficientNames[k]) + " cannot be written as E13.6");
      // Four coefficients make the 52 columns of the first row and three make the 39 of the
      // second, which matches the blank checks the reader makes from columns 53 and 40.
      rows[k < 4 ? 0 : 1] += *value;
    }
    // A chapter line before every set is the newer layout; the number is in columns 1-2.
    text += padded(std::to_string(chapter));
    text += padded(head);
    text += padded(rows[0]);
    text += padded(rows[1]);
  }
  result.text = std::move(text);
  return result;
}

} // namespace tarvena::reaclib
