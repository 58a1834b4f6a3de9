// Checks TextToDateTime and TimeInterval against cases whose expected values
// datetime_reference.py computed with Python's datetime (path in
// QELTO_DATETIME_CASES).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "commands/datetime_commands.h"

using namespace qelto::commands;

namespace {

// Turns hex into bytes, two digits per byte, and drops a trailing odd digit. The case file stores
// GBK texts as hex so that they survive the whitespace split.
std::string fromHex(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

TEST(DateTimeReference, AgreesWithPython) {
  const char* path = std::getenv("QELTO_DATETIME_CASES");
  ASSERT_NE(path, nullptr);
  std::ifstream in(path);
  ASSERT_TRUE(in) << path;
  int parses = 0, intervals = 0, failures = 0;
  std::string line;
  // Each line holds a kind word and whitespace-split fields. A parse line gives a hex text and the
  // expected day number. An interval line gives two hex texts, a unit, near or exact, and the
  // expected result. Lines of other kinds are skipped.
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string kind;
    fields >> kind;
    if (kind == "parse") {
      std::string hex, expected;
      fields >> hex >> expected;
      const double got = textToDateTime(fromHex(hex));
      ++parses;
      // Every mismatch is counted, but only the first 20 are reported, to keep the output
      // readable.
      if (got != std::strtod(expected.c_str(), nullptr) && ++failures <= 20)
        ADD_FAILURE() << line << " -> " << got;
    } else if (kind == "interval") {
      std::string hex1, hex2, tolerance, expected;
      int unit = 0;
      fields >> hex1 >> hex2 >> unit >> tolerance >> expected;
      const double got = timeInterval(textToDateTime(fromHex(hex1)), textToDateTime(fromHex(hex2)), unit);
      const double want = std::strtod(expected.c_str(), nullptr);
      const bool ok = tolerance == "near" ? std::fabs(got - want) <= 1e-9 : got == want;
      ++intervals;
      if (!ok && ++failures <= 20) ADD_FAILURE() << line << " -> " << got;
    }
  }
  EXPECT_EQ(failures, 0);
  // The minimum counts make a truncated or wrong case file fail instead of passing with few
  // checks.
  EXPECT_GE(parses, 5000);
  EXPECT_GE(intervals, 40000);
}

}  // namespace
