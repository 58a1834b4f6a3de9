// The form source as lines of tokens, and reading one statement's values.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "forms/bytes.h"

namespace qelto::tools {

struct Token {
  enum Kind { Word, String, Equals } kind;
  std::string text;  // words: as written; strings: GBK bytes
};

struct Line {
  int number;
  std::vector<Token> tokens;
};

// Splits source text into lines of tokens, leaving out comments and empty
// lines; quoted texts become GBK bytes. Throws SourceError naming the line.
std::vector<Line> tokenize(const std::string& source, const std::string& sourceName);

// A decimal or 0x-hexadecimal number with an optional minus sign.
std::optional<std::int64_t> parseNumber(const std::string& word);

// Reads the values of the statement on one line, failing with the source's
// name and the line number.
class StatementReader {
 public:
  StatementReader(std::string sourceName, std::filesystem::path baseDir)
      : name_(std::move(sourceName)), base_(std::move(baseDir)) {}

  void start(const Line& line) {
    cur_ = &line;
    pos_ = 0;
    line_ = line.number;
  }
  [[noreturn]] void fail(const std::string& message) const;

  const Token& next();
  bool more() const { return pos_ < cur_->tokens.size(); }
  // The next token's text without taking it ("" at the end of the line).
  const std::string& peek() const;
  // Fails unless the line has been read to its end.
  void end();

  std::string word();
  std::string string();
  std::string ztext();  // a text without NUL bytes
  std::int64_t number(std::int64_t lo, std::int64_t hi);
  std::uint32_t u32() { return static_cast<std::uint32_t>(number(-0x80000000LL, 0xFFFFFFFFLL)); }
  std::int32_t i32() { return static_cast<std::int32_t>(number(-0x80000000LL, 0x7FFFFFFFLL)); }
  forms::Bytes hex();   // hex "..."
  forms::Bytes file();  // the bytes of a file named by a text, relative to the base folder
  template <std::size_t N>
  void wordsInto(std::array<std::uint32_t, N>& a) {
    for (auto& v : a) v = u32();
  }
  // The rest of the line as flag names or numbers, or'ed together; "none" adds nothing.
  std::uint32_t flagWords(std::initializer_list<std::pair<const char*, std::uint32_t>> names);

  const std::string& sourceName() const { return name_; }

 private:
  std::string name_;
  std::filesystem::path base_;
  int line_ = 0;
  const Line* cur_ = nullptr;
  std::size_t pos_ = 0;
};

}  // namespace qelto::tools
