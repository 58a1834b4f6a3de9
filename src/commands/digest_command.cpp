#include "commands/digest_command.h"

#include <glib.h>

#include <algorithm>

namespace qelto::commands {

std::string md5Hex(std::span<const std::uint8_t> bytes) {
  GChecksum* checksum = g_checksum_new(G_CHECKSUM_MD5);
  // GChecksum takes a signed length: feed very large sets in pieces.
  constexpr std::size_t kPiece = 1u << 30;
  for (std::size_t at = 0; at < bytes.size(); at += kPiece) {
    std::size_t n = std::min(kPiece, bytes.size() - at);
    g_checksum_update(checksum, bytes.data() + at, static_cast<gssize>(n));
  }
  std::string hex = g_checksum_get_string(checksum);  // lowercase, two digits a byte
  g_checksum_free(checksum);
  return hex;
}

}  // namespace qelto::commands

namespace qelto::commands {

void DataDigest(TypedValue* result, int argCount, TypedValue* args) {
  std::span<const std::uint8_t> bytes = argCount >= 1 ? binaryOf(args[0]) : std::span<const std::uint8_t>();
  *result = makeText(newText(md5Hex(bytes)));
}

}  // namespace qelto::commands
