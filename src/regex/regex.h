// The regular-expression object: one compiled expression over bytes, tested
// against whole texts.
//
// Texts are code page 936 bytes taken as they are: a double-byte character
// is two characters to the matcher. Character classes and case folding
// classify single bytes: the ASCII letters, digits, blanks and punctuation
// as usual, every byte from 0x80 up in no class and without a case.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

namespace qelto::regex {

class Expression {
 public:
  Expression();
  ~Expression();
  Expression(const Expression&) = delete;
  Expression& operator=(const Expression&) = delete;

  // Compiles a pattern in Perl syntax, folding case unless caseSensitive.
  // False for an invalid pattern; the expression held before then stays.
  bool compile(std::string_view pattern, bool caseSensitive = true);
  // True when the whole subject matches. With lineMode the start- and
  // end-of-line anchors also match at line breaks inside the subject. False
  // when nothing was compiled or the matcher gives up (its complexity limit
  // on a pattern that backtracks without end).
  bool match(std::string_view subject, bool lineMode = true) const;
  bool compiled() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace qelto::regex
