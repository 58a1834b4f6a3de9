#include "regex/regex.h"

#include <boost/regex.hpp>

#include <exception>
#include <locale>
#include <new>

namespace qelto::regex {

namespace {

// The standard traits, always with the classic locale: classes and case
// folding then depend on nothing the process's environment sets, and bytes
// from 0x80 up belong to no class.
class ByteTraits : public boost::cpp_regex_traits<char> {
 public:
  ByteTraits() { imbue(std::locale::classic()); }
};

using BasicRegex = boost::basic_regex<char, ByteTraits>;

}  // namespace

struct Expression::Impl {
  BasicRegex regex;
};

Expression::Expression() : impl_(std::make_unique<Impl>()) {}
Expression::~Expression() = default;

bool Expression::compile(std::string_view pattern, bool caseSensitive) {
  BasicRegex::flag_type flags = boost::regex_constants::perl;
  if (!caseSensitive) flags |= boost::regex_constants::icase;
  try {
    BasicRegex fresh(pattern.data(), pattern.data() + pattern.size(), flags);
    impl_->regex.swap(fresh);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool Expression::match(std::string_view subject, bool lineMode) const {
  if (impl_->regex.empty()) return false;
  auto flags = boost::regex_constants::match_any | boost::regex_constants::format_all;
  if (!lineMode) flags |= boost::regex_constants::match_single_line;
  try {
    boost::match_results<std::string_view::const_iterator> results;
    return boost::regex_match(subject.begin(), subject.end(), results, impl_->regex, flags);
  } catch (const std::exception&) {
    return false;
  }
}

bool Expression::compiled() const { return !impl_->regex.empty(); }

}  // namespace qelto::regex
