// Identification data of the computer's first fixed disk.
//
// The block has the layout of an ATA IDENTIFY DEVICE answer: 256 words, each
// held zero-extended in 32 bits. Strings sit two characters per word, the
// first in the high byte (serial words 10-19, firmware 23-26, model 27-46).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace qelto::platform {

using IdentifyBlock = std::array<std::uint32_t, 256>;

// The words of a 512-byte ATA IDENTIFY answer (little-endian words).
IdentifyBlock identifyBlockFromAta(std::span<const std::uint8_t> answer);

// An ATA-layout block for an NVMe controller: serial number, firmware
// revision and model number placed at the ATA word positions, packed as an
// ATA disk packs them, every other word 0. Shorter texts are padded with spaces.
IdentifyBlock identifyBlockFromNvme(std::string_view serial, std::string_view firmware, std::string_view model);

// The same block from an NVMe identify-controller answer (4096 bytes: serial
// number at byte 4, model number at 24, firmware revision at 64); a shorter
// answer gives what it holds.
IdentifyBlock identifyBlockFromNvmeController(std::span<const std::uint8_t> answer);

// Asks the first fixed disk for its identification: ATA IDENTIFY through
// HDIO_GET_IDENTITY, then SG_IO ATA pass-through, then (NVMe) the controller
// identify command, then (NVMe) the identify strings the kernel publishes.
// The first fixed disk is the first entry of sysBlock, in kernel naming order,
// that is backed by a device and not removable; its node is devDir/<name>.
// Nothing when there is no such disk or it answers none of the requests.
std::optional<IdentifyBlock> identifyFirstFixedDisk(const std::string& sysBlock = "/sys/block",
                                                    const std::string& devDir = "/dev");

}  // namespace qelto::platform
