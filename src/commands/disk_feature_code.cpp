/*
 * Folds the words of a disk's identification block into one 32-bit code. The sum of four geometry
 * words goes into the high half, then the serial, firmware and model words are added, all with
 * unsigned wrap-around.
 */
#include "commands/disk_feature_code.h"

namespace qelto::commands {

std::int32_t featureCodeOf(const platform::IdentifyBlock& w) {
  std::uint32_t geometry = w[1] + w[3] + w[6] + w[21];
  // The shift drops any bits of the geometry sum above the low 16.
  std::uint32_t code = geometry << 16;
  for (std::size_t i = 10; i <= 19; ++i) code += w[i];  // serial number
  for (std::size_t i = 23; i <= 26; ++i) code += w[i];  // firmware revision
  for (std::size_t i = 27; i <= 46; ++i) code += w[i];  // model number
  return static_cast<std::int32_t>(code);
}

std::int32_t diskFeatureCode() {
  std::optional<platform::IdentifyBlock> block = platform::identifyFirstFixedDisk();
  return block ? featureCodeOf(*block) : 0;
}

}  // namespace qelto::commands

namespace qelto::commands {

void DiskFeatureCode(TypedValue* result, int, TypedValue*) { *result = makeInt(diskFeatureCode()); }

}  // namespace qelto::commands
