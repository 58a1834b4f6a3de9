// Prints the machine code the client's launch identifier is made from.
#include <cstdio>

#include "commands/disk_feature_code.h"

int main() {
  std::printf("%d\n", qelto::commands::diskFeatureCode());
  return 0;
}
