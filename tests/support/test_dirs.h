// Where tests find the build's outputs and the source tree: the folders CTest
// names in the environment, else those the test was configured with (so that
// a test started by hand finds them too).
#pragma once

#include <cstdlib>
#include <filesystem>

namespace qelto::testing {

inline std::filesystem::path binaryDir() {
  const char* dir = std::getenv("QELTO_BINARY_DIR");
  return dir ? dir : QELTO_TEST_BINARY_DIR;
}

inline std::filesystem::path sourceDir() {
  const char* dir = std::getenv("QELTO_SOURCE_DIR");
  return dir ? dir : QELTO_TEST_SOURCE_DIR;
}

}  // namespace qelto::testing
