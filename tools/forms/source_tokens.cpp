/*
 * Turns form source text into tokens and reads statements back out of them. Tokenizer walks the
 * text once, one character at a time, and groups words, quoted texts and "=" signs into lines,
 * dropping comments and empty lines. Quoted texts are turned into GBK bytes as they are read.
 * StatementReader is then pointed at one Line at a time with start, and its typed readers take
 * tokens in order from pos_. Every error throws SourceError carrying the source name and the line
 * number.
 */
#include "source_tokens.h"

#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>

#include "form_source.h"
#include "platform/gbk.h"

namespace qelto::tools {

namespace {

class Tokenizer {
 public:
  Tokenizer(const std::string& source, const std::string& name) : s_(source), name_(name) {}

  // cur holds the tokens of the line being read; flush keeps it only when it has tokens, so empty
  // and comment-only lines vanish while the others keep their source line numbers.
  std::vector<Line> run() {
    std::vector<Line> lines;
    Line cur{1, {}};
    auto flush = [&] {
      if (!cur.tokens.empty()) lines.push_back(std::move(cur));
      cur = Line{line_, {}};
    };
    while (i_ < s_.size()) {
      char c = s_[i_];
      if (c == '\n') {
        // line_ is advanced before flush, so the fresh Line that flush starts is numbered for the
        // line that follows this newline.
        ++line_;
        flush();
        ++i_;
      } else if (c == ' ' || c == '\t' || c == '\r') {
        ++i_;
      } else if (c == '#') {
        while (i_ < s_.size() && s_[i_] != '\n') ++i_;
      } else if (c == '"') {
        cur.tokens.push_back({Token::String, quoted()});
      } else if (c == '=') {
        cur.tokens.push_back({Token::Equals, "="});
        ++i_;
      } else {
        std::size_t start = i_;
        while (i_ < s_.size() && !std::strchr(" \t\r\n\"=#", s_[i_])) ++i_;
        cur.tokens.push_back({Token::Word, s_.substr(start, i_ - start)});
      }
    }
    flush();
    return lines;
  }

 private:
  [[noreturn]] void fail(const std::string& message) const {
    throw SourceError{name_ + ":" + std::to_string(line_) + ": " + message};
  }

  // A quoted text from its opening quote: escapes resolved, UTF-8 characters as GBK bytes.
  std::string quoted() {
    std::string out;
    ++i_;
    while (true) {
      // A quoted text must close on the same line; reaching a newline or the end of the source
      // fails.
      if (i_ >= s_.size() || s_[i_] == '\n') fail("unterminated text");
      char c = s_[i_];
      if (c == '"') {
        ++i_;
        return out;
      }
      if (c == '\\') {
        out += escape();
        continue;
      }
      auto b = static_cast<unsigned char>(c);
      if (b < 0x80) {
        out += c;
        ++i_;
        continue;
      }
      // The length of the UTF-8 sequence comes from the lead byte; a stray continuation byte (0x80
      // to 0xBF) gives n == 1 and is rejected below.
      std::size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
      std::string g = gbk::fromUtf8(s_.substr(i_, n));
      // A "?" result from gbk::fromUtf8 is taken to mean that the character has no GBK form.
      if (g == "?" || n == 1) fail("character without a GBK form or malformed UTF-8");
      out += g;
      i_ += n;
    }
  }

  // The byte of a backslash escape at i_.
  char escape() {
    if (i_ + 1 >= s_.size()) fail("unterminated text");
    char e = s_[i_ + 1];
    i_ += 2;
    switch (e) {
      case '\\': return '\\';
      case '"': return '"';
      case 'r': return '\r';
      case 'n': return '\n';
      case 't': return '\t';
      case 'x': {
        // Exactly two characters are taken and must both be hex digits, so \x4 followed by the
        // closing quote fails rather than reading one digit.
        auto v = i_ + 2 <= s_.size() ? parseNumber("0x" + s_.substr(i_, 2)) : std::nullopt;
        if (!v) fail("bad \\x escape");
        i_ += 2;
        return static_cast<char>(*v);
      }
      default: fail(std::string("unknown escape \\") + e);
    }
  }

  const std::string& s_;
  const std::string& name_;
  std::size_t i_ = 0;
  int line_ = 1;
};

}  // namespace

std::vector<Line> tokenize(const std::string& source, const std::string& sourceName) {
  return Tokenizer(source, sourceName).run();
}

// Example: "-0x1F" sets negative, skips the 0x prefix and reads 1 and F as 31, giving -31. A bare
// "0x" is not long enough to count as a prefix, so it is read in base 10 and fails on the x.
std::optional<std::int64_t> parseNumber(const std::string& w) {
  if (w.empty()) return std::nullopt;
  bool negative = w[0] == '-';
  std::size_t i = negative ? 1 : 0;
  int base = 10;
  if (w.size() > i + 2 && w[i] == '0' && (w[i + 1] == 'x' || w[i + 1] == 'X')) base = 16, i += 2;
  // No digits at all, or more than 16 of them after the sign and prefix, are refused.
  if (i >= w.size() || w.size() - i > 16) return std::nullopt;
  std::int64_t v = 0;
  for (; i < w.size(); ++i) {
    int d = std::isdigit(static_cast<unsigned char>(w[i])) ? w[i] - '0'
            : base == 16 && std::isxdigit(static_cast<unsigned char>(w[i]))
                ? std::tolower(static_cast<unsigned char>(w[i])) - 'a' + 10
                : -1;
    if (d < 0) return std::nullopt;
    v = v * base + d;
  }
  return negative ? -v : v;
}

void StatementReader::fail(const std::string& message) const {
  throw SourceError{name_ + ":" + std::to_string(line_) + ": " + message};
}

const Token& StatementReader::next() {
  if (pos_ >= cur_->tokens.size()) fail("missing value");
  return cur_->tokens[pos_++];
}

const std::string& StatementReader::peek() const {
  static const std::string kNothing;
  // Returns a reference to a static empty string at the end of the line, so the caller never holds
  // a dangling reference.
  return more() ? cur_->tokens[pos_].text : kNothing;
}

void StatementReader::end() {
  if (more()) fail("unexpected '" + cur_->tokens[pos_].text + "'");
}

std::string StatementReader::word() {
  const Token& t = next();
  if (t.kind != Token::Word) fail("a word was expected");
  return t.text;
}

std::string StatementReader::string() {
  const Token& t = next();
  if (t.kind != Token::String) fail("a quoted text was expected");
  return t.text;
}

std::string StatementReader::ztext() {
  std::string s = string();
  if (s.find('\0') != std::string::npos) fail("this text cannot hold a NUL byte");
  return s;
}

// parseNumber is given the whole word, so something like "12abc" fails instead of being read as
// 12.
std::int64_t StatementReader::number(std::int64_t lo, std::int64_t hi) {
  std::string w = word();
  std::optional<std::int64_t> v = parseNumber(w);
  if (!v || *v < lo || *v > hi) fail("'" + w + "' is not a number in range");
  return *v;
}

forms::Bytes StatementReader::hex() {
  // Reads the form that hexBytes in source_dumper.cpp writes, the word hex followed by a quoted
  // run of digit pairs, so "ab01" gives the bytes 0xAB and 0x01.
  if (word() != "hex") fail("'hex' was expected");
  std::string s = string();
  if (s.size() % 2) fail("odd number of hex digits");
  forms::Bytes b;
  for (std::size_t i = 0; i < s.size(); i += 2) {
    auto v = parseNumber("0x" + s.substr(i, 2));
    if (!v) fail("bad hex digits");
    b.push_back(static_cast<std::uint8_t>(*v));
  }
  return b;
}

forms::Bytes StatementReader::file() {
  // The quoted name arrives as GBK bytes from the tokenizer and is turned back into UTF-8 to be
  // used as a path under base_.
  std::string name = gbk::toUtf8(string());
  std::ifstream f(base_ / name, std::ios::binary);
  if (!f) fail("cannot read " + (base_ / name).string());
  return forms::Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Consumes every token left on the line. For example, "visible 0x10" ors the bit named visible
// with 16; repeated names are harmless because the values are or'ed.
std::uint32_t StatementReader::flagWords(std::initializer_list<std::pair<const char*, std::uint32_t>> names) {
  std::uint32_t v = 0;
  while (more()) {
    std::string w = word();
    bool known = false;
    for (auto& [n, bit] : names)
      if (w == n) v |= bit, known = true;
    if (!known && w != "none") {
      auto num = parseNumber(w);
      // A word that is not a flag name must be a number from 0 to 0xFFFFFFFF, or the whole
      // statement fails.
      if (!num || *num < 0 || *num > 0xFFFFFFFFLL) fail("unknown flag '" + w + "'");
      v |= static_cast<std::uint32_t>(*num);
    }
  }
  return v;
}

}  // namespace qelto::tools
