// What a reader copies from the manual page as man shows it: every command,
// file name and report text that the page sets in bold or italic, and every
// line of its displays, reads the same at any width. When roff justifies a
// line it stretches its plain spaces, and it may hyphenate any word; so the
// page turns hyphenation off (.nh) and writes each space inside bold or
// italic running text as "\ ", which neither stretches nor breaks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/process_runner.h"
#include "support/temp_dir.h"

namespace kelb::test {
namespace {

// The widths a reader's terminal may have, from narrow to wide.
constexpr int PAGE_WIDTHS[] = {60, 72, 80, 100, 132, 200};

// What a hyphenation break leaves at a line's end in a UTF-8 rendering.
const std::string HYPHENATION_MARK = "\u2010";

// A piece of the page a reader copies: a run of bold or italic text in
// running text, or one line of a display (.nf to .fi).
struct Span {
  std::string raw;   // as the page source writes it
  std::string text;  // as the page prints it
  int line;          // in the page source, from 1
  bool inTag;        // a .TP tag, which is set on its own and never justified
  bool display;
};

class PageSource {
 public:
  explicit PageSource(const std::string& page) {
    int number = 0;
    std::size_t start = 0;
    while (start < page.size()) {
      std::size_t end = page.find('\n', start);
      if (end == std::string::npos) end = page.size();
      take(page.substr(start, end - start), ++number);
      start = end + 1;
    }
  }
  const std::vector<Span>& spans() const { return spans_; }
  const std::vector<std::string>& unknownEscapes() const { return unknown_; }

 private:
  void take(const std::string& line, int number) {
    if (line.rfind(".\\\"", 0) == 0) return;
    if (line.rfind(".ds ", 0) == 0) {
      const std::size_t nameEnd = line.find(' ', 4);
      strings_[line.substr(4, nameEnd - 4)] = nameEnd == std::string::npos ? "" : line.substr(nameEnd + 1);
      return;
    }
    if (line == ".nf") noFill_ = true;
    if (line == ".fi") noFill_ = false;
    const bool inTag = tagNext_;
    tagNext_ = line == ".TP";
    if (noFill_ && !line.empty() && line[0] != '.') {
      std::string text = printed(withoutFontChanges(line), number);
      text.erase(0, text.find_first_not_of(' '));
      if (!text.empty()) spans_.push_back({line, text, number, false, true});
      return;
    }
    if (line.empty()) return;
    if (line[0] != '.') {
      segments(line, 'R', number, inTag);
      return;
    }
    const std::size_t nameEnd = line.find(' ');
    const std::string macro = line.substr(1, nameEnd - 1);
    if (nameEnd == std::string::npos) return;
    const std::vector<std::string> args = arguments(line.substr(nameEnd + 1));
    if (macro == "B" || macro == "I") {
      // The macro joins its arguments with plain spaces.
      std::string joined;
      for (const std::string& arg : args) joined += (joined.empty() ? "" : " ") + arg;
      segments(joined, macro[0], number, inTag);
    } else if (macro.size() == 2 && std::string("BRI").find(macro[0]) != std::string::npos &&
               std::string("BRI").find(macro[1]) != std::string::npos) {
      for (std::size_t i = 0; i < args.size(); ++i) segments(args[i], macro[i % 2], number, inTag);
    }
  }

  // The macro's arguments: words, or quoted strings that may hold spaces.
  static std::vector<std::string> arguments(const std::string& rest) {
    std::vector<std::string> args;
    std::size_t at = 0;
    while (at < rest.size()) {
      if (rest[at] == ' ') {
        ++at;
      } else if (rest[at] == '"') {
        const std::size_t end = rest.find('"', at + 1);
        args.push_back(rest.substr(at + 1, end - at - 1));
        at = end == std::string::npos ? rest.size() : end + 1;
      } else {
        std::size_t end = at;
        while (end < rest.size() && !(rest[end] == ' ' && rest[end - 1] != '\\')) ++end;
        args.push_back(rest.substr(at, end - at));
        at = end;
      }
    }
    return args;
  }

  // Splits text set in font `base` at its inline font changes and keeps each
  // bold or italic run as a span.
  void segments(const std::string& raw, char base, int number, bool inTag) {
    char font = base;
    std::string run;
    auto keep = [&] {
      if (font != 'R' && !run.empty()) spans_.push_back({run, printed(run, number), number, inTag, false});
      run.clear();
    };
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw.compare(i, 2, "\\f") == 0 && i + 2 < raw.size()) {
        keep();
        const char next = raw[i + 2];
        font = next == 'P' ? base : next;
        i += 2;
      } else {
        run += raw[i];
      }
    }
    keep();
  }

  static std::string withoutFontChanges(const std::string& raw) {
    std::string out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw.compare(i, 2, "\\f") == 0 && i + 2 < raw.size())
        i += 2;
      else
        out += raw[i];
    }
    return out;
  }

  // The text the escapes stand for; one this does not know is recorded, so
  // that the test never compares other text than the page prints.
  std::string printed(const std::string& raw, int number) {
    static const std::map<std::string, std::string> named = {{"aq", "'"},     {"ha", "^"},      {"ti", "~"},
                                                             {"dq", "\""},    {"lq", "\u201c"}, {"rq", "\u201d"},
                                                             {"bu", "\u00b7"}};
    std::string out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] != '\\' || i + 1 == raw.size()) {
        out += raw[i];
        continue;
      }
      const char escape = raw[++i];
      if (escape == '-') {
        out += '-';
      } else if (escape == 'e') {
        out += '\\';
      } else if (escape == ' ' || escape == '~') {
        out += ' ';
      } else if (escape == '&' || escape == '%') {
      } else if (escape == '(' && i + 2 < raw.size() && named.count(raw.substr(i + 1, 2))) {
        out += named.at(raw.substr(i + 1, 2));
        i += 2;
      } else if (escape == '*' && raw.compare(i + 1, 1, "[") == 0 && raw.find(']', i) != std::string::npos &&
                 strings_.count(raw.substr(i + 2, raw.find(']', i) - i - 2))) {
        const std::size_t end = raw.find(']', i);
        out += strings_.at(raw.substr(i + 2, end - i - 2));
        i = end;
      } else {
        unknown_.push_back("line " + std::to_string(number) + ": \\" + raw.substr(i, 3));
      }
    }
    return out;
  }

  std::vector<Span> spans_;
  std::vector<std::string> unknown_;
  std::map<std::string, std::string> strings_;
  bool noFill_ = false;
  bool tagNext_ = false;
};

// The page's words, each with the white space that follows it.
struct Words {
  std::vector<std::string> words;
  std::vector<std::string> gaps;
};

Words wordsOf(const std::string& text) {
  Words out;
  std::size_t at = text.find_first_not_of(" \n");
  while (at != std::string::npos) {
    const std::size_t end = text.find_first_of(" \n", at);
    out.words.push_back(text.substr(at, end - at));
    const std::size_t next = end == std::string::npos ? std::string::npos : text.find_first_not_of(" \n", end);
    out.gaps.push_back(end == std::string::npos ? "" : text.substr(end, next == std::string::npos ? 0 : next - end));
    at = next;
  }
  return out;
}

std::string quoted(const std::string& text) {
  std::string out;
  for (const char c : text) out += c == '\n' ? std::string("\\n") : std::string(1, c);
  return "\"" + out + "\"";
}

// The first place at or after `from` where the span's words stand in the
// page (its first word may end a printed word, its last begin one), and
// whether the white space between them there is the span's own.
struct Found {
  std::size_t at;
  bool exact;
  std::string shown;
};

std::optional<Found> findSpan(const Words& page, const Words& span, std::size_t from) {
  const std::size_t count = span.words.size();
  for (std::size_t i = from; i + count <= page.words.size(); ++i) {
    bool same = true;
    for (std::size_t k = 0; k < count && same; ++k) {
      const std::string& word = page.words[i + k];
      const std::string& wanted = span.words[k];
      if (count == 1)
        same = word.find(wanted) != std::string::npos;
      else if (k == 0)
        same = word.size() >= wanted.size() && word.compare(word.size() - wanted.size(), wanted.size(), wanted) == 0;
      else if (k + 1 == count)
        same = word.rfind(wanted, 0) == 0;
      else
        same = word == wanted;
    }
    if (!same) continue;
    Found found{i, true, span.words[0]};
    for (std::size_t k = 0; k + 1 < count; ++k) {
      found.exact = found.exact && page.gaps[i + k] == span.gaps[k];
      found.shown += page.gaps[i + k] + span.words[k + 1];
    }
    return found;
  }
  return std::nullopt;
}

// The page's source as the tree has it (both systems' texts), or as this
// build wrote it.
std::optional<PageSource> readPage(const std::filesystem::path& path) {
  const std::optional<std::string> page = readFile(path);
  EXPECT_TRUE(page) << path;
  if (!page) return std::nullopt;
  PageSource source(*page);
  EXPECT_EQ(source.unknownEscapes(), std::vector<std::string>{}) << path << ": escapes this test does not know";
  EXPECT_FALSE(source.spans().empty()) << path;
  return source;
}

class ManualPage : public ::testing::Test {
 protected:
  // The page as man prints it to a file or pipe at the given width.
  std::string rendered(int width) {
    RunOptions options;
    options.workDir = scratch_.path();
    options.program = "man";
    options.args = {"-l", KELB_MANUAL_PAGE};
    const std::string columns = std::to_string(width);
    options.inChild = [columns] {
      ::setenv("MANWIDTH", columns.c_str(), 1);
      ::setenv("LANG", "C.UTF-8", 1);
      ::unsetenv("LC_ALL");
      ::unsetenv("MAN_KEEP_FORMATTING");
    };
    const RunResult run = runProgram(options);
    EXPECT_TRUE(run.exited && run.exitCode == 0) << "man -l at " << width << " columns:\n" << run.err;
    return run.out;
  }

  TempDir scratch_;
};

// The rule as the source must keep it: a plain space (or "\~", which also
// stretches) inside bold or italic running text is a slip, named here, even
// where no width of this test happens to stretch it.
TEST(ManualPageSource, BoldAndItalicRunningTextHoldsNoStretchableSpace) {
  const std::optional<PageSource> source = readPage(std::filesystem::path(KELB_SOURCE_DIR) / "doc/kelb.1.in");
  ASSERT_TRUE(source);
  for (const Span& span : source->spans()) {
    if (span.display || span.inTag) continue;
    // Each escape stands as one letter but "\~", which stays "~".
    std::string plain;
    for (std::size_t i = 0; i < span.raw.size(); ++i) {
      const bool escape = span.raw[i] == '\\' && i + 1 < span.raw.size();
      plain += !escape ? span.raw[i] : span.raw[++i] == '~' ? '~' : 'x';
    }
    EXPECT_EQ(plain.find_first_of(" ~"), std::string::npos)
        << "doc/kelb.1.in line " << span.line << ": " << quoted(span.text) << " is written " << quoted(span.raw)
        << "; write each space in it as \"\\ \"";
  }
}

TEST_F(ManualPage, EveryCommandReadsAsWrittenAtEveryWidth) {
  if (std::system("command -v man >/dev/null 2>&1") != 0) {
    if (std::getenv("CI")) FAIL() << "man is not installed (Debian: man-db)";
    GTEST_SKIP() << "man is not installed (Debian: man-db)";
  }
  const std::optional<PageSource> source = readPage(KELB_MANUAL_PAGE);
  ASSERT_TRUE(source);
  for (const int width : PAGE_WIDTHS) {
    SCOPED_TRACE(std::to_string(width) + " columns");
    const std::string text = rendered(width);
    ASSERT_NE(text.find("EXIT STATUS"), std::string::npos) << text.substr(0, 500);
    EXPECT_EQ(text.find(HYPHENATION_MARK + "\n"), std::string::npos)
        << "the page hyphenates: " << text.substr(text.rfind('\n', text.find(HYPHENATION_MARK + "\n")) + 1, 100);
    const Words page = wordsOf(text);
    std::size_t cursor = 0;
    for (const Span& span : source->spans()) {
      const Words wanted = wordsOf(span.text);
      if (wanted.words.empty()) continue;
      const std::optional<Found> found = findSpan(page, wanted, cursor);
      if (!found) {
        ADD_FAILURE() << "line " << span.line << ": the page never shows " << quoted(span.text);
        continue;
      }
      EXPECT_TRUE(found->exact) << "line " << span.line << ": the page shows " << quoted(found->shown)
                                << " where its source has " << quoted(span.text);
      cursor = found->at;
    }
  }
}

}  // namespace
}  // namespace kelb::test
