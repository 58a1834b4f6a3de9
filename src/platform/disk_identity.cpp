/*
 * Finds the first fixed disk under a sysfs block directory and reads its identification into an
 * ATA-layout block of 256 words. identifyFirstFixedDisk picks the disk name through firstFixedDisk
 * and kernelOrder, opens its node read-only through Device, and tries HDIO_GET_IDENTITY, then
 * SG_IO ATA pass-through, then, for names starting "nvme", the NVMe admin identify. Each request
 * returns nothing on failure or on an all-zero answer, so the next one is tried. An NVMe disk that
 * answers none of them falls back to its sysfs attribute files. The public conversion functions
 * turn raw ATA bytes or NVMe strings into the same block layout.
 */
#include "platform/disk_identity.h"

#include <fcntl.h>
#include <linux/hdreg.h>
#include <linux/nvme_ioctl.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace qelto::platform {

namespace {

constexpr std::size_t kAnswerBytes = 512;
constexpr std::size_t kNvmeIdentifyBytes = 4096;

// An all-zero block counts as no answer, so a request that succeeds but fills nothing passes on to
// the next method.
bool anyWordSet(const IdentifyBlock& block) {
  return std::any_of(block.begin(), block.end(), [](std::uint32_t w) { return w != 0; });
}

// Places an ATA string: two characters per word, the first in the high byte.
void putAtaString(IdentifyBlock& block, std::size_t firstWord, std::size_t chars, std::string_view text) {
  // Example: firstWord 10, chars 20, text "AB1" gives word 10 = 'A' << 8 | 'B', word 11 = '1' << 8
  // | ' ', and words 12-19 all spaces; text past chars is dropped.
  for (std::size_t i = 0; i < chars; i += 2) {
    auto at = [&](std::size_t k) -> std::uint32_t { return k < text.size() ? static_cast<unsigned char>(text[k]) : ' '; };
    block[firstWord + i / 2] = at(i) << 8 | at(i + 1);
  }
}

class Device {
 public:
  // fd_ stays negative when open fails, so callers check fd() before any request; the destructor
  // closes only a valid descriptor.
  explicit Device(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {}
  ~Device() {
    if (fd_ >= 0) ::close(fd_);
  }
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

std::optional<IdentifyBlock> askHdioIdentity(int fd) {
  std::uint8_t answer[kAnswerBytes] = {};
  if (::ioctl(fd, HDIO_GET_IDENTITY, answer) != 0) return std::nullopt;
  IdentifyBlock block = identifyBlockFromAta(answer);
  return anyWordSet(block) ? std::optional(block) : std::nullopt;
}

// ATA PASS-THROUGH (16), PIO data-in, one sector of IDENTIFY DEVICE.
std::optional<IdentifyBlock> askAtaPassThrough(int fd) {
  std::uint8_t answer[kAnswerBytes] = {};
  std::uint8_t sense[32] = {};
  std::uint8_t cdb[16] = {};
  cdb[0] = 0x85;
  cdb[1] = 4 << 1;  // protocol: PIO data-in
  cdb[2] = 0x0E;    // transfer from the device, length in blocks, given in the sector count
  cdb[6] = 1;       // sector count
  cdb[13] = 0xA0;   // device: master
  cdb[14] = 0xEC;   // IDENTIFY DEVICE
  sg_io_hdr_t io = {};
  io.interface_id = 'S';
  io.dxfer_direction = SG_DXFER_FROM_DEV;
  io.cmd_len = sizeof cdb;
  io.mx_sb_len = sizeof sense;
  io.dxfer_len = sizeof answer;
  io.dxferp = answer;
  io.cmdp = cdb;
  io.sbp = sense;
  io.timeout = 10000;
  // A failed ioctl or a host-side error means no answer; a nonzero SCSI status is judged from the
  // sense data below.
  if (::ioctl(fd, SG_IO, &io) != 0 || io.host_status != 0) return std::nullopt;
  if (io.status != 0) {
    // A check condition carrying only "ATA pass-through information available" is success.
    bool descriptor = (sense[0] & 0x7F) >= 0x72;
    // Sense response codes 0x72 and above are descriptor format, with the key in byte 1; fixed
    // format keeps it in byte 2. Only CHECK CONDITION (0x02) with key 0 or 1 is let through.
    int key = (descriptor ? sense[1] : sense[2]) & 0x0F;
    if ((io.status & 0x7E) != 0x02 || key > 1) return std::nullopt;
  }
  IdentifyBlock block = identifyBlockFromAta(answer);
  return anyWordSet(block) ? std::optional(block) : std::nullopt;
}

std::optional<IdentifyBlock> askNvmeIdentify(int fd) {
  std::vector<std::uint8_t> data(kNvmeIdentifyBytes);
  nvme_admin_cmd cmd = {};
  cmd.opcode = 0x06;  // Identify
  cmd.addr = reinterpret_cast<std::uintptr_t>(data.data());
  cmd.data_len = kNvmeIdentifyBytes;
  cmd.cdw10 = 1;  // controller data structure
  if (::ioctl(fd, NVME_IOCTL_ADMIN_CMD, &cmd) != 0) return std::nullopt;
  IdentifyBlock block = identifyBlockFromNvmeController(data);
  return anyWordSet(block) ? std::optional(block) : std::nullopt;
}

std::string readAttribute(const std::filesystem::path& file) {
  std::ifstream in(file);
  // A missing or unreadable file gives an empty string.
  std::string value((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back()))) value.pop_back();
  // Trailing whitespace is trimmed so that a file holding "0\n" compares equal to "0".
  return value;
}

// The kernel publishes an NVMe controller's identify strings without their padding.
std::optional<IdentifyBlock> readNvmeAttributes(const std::filesystem::path& device) {
  std::string serial = readAttribute(device / "serial");
  std::string model = readAttribute(device / "model");
  if (serial.empty() && model.empty()) return std::nullopt;
  return identifyBlockFromNvme(serial, readAttribute(device / "firmware_rev"), model);
}

// Orders "sda" < "sdb" < "sdaa" and "nvme2n1" < "nvme10n1": by the letters the
// name starts with, then by length, then by the name.
bool kernelOrder(const std::string& a, const std::string& b) {
  // The prefix is everything before the first digit. Example: "nvme2n1" and "nvme10n1" share the
  // prefix "nvme", and lengths 7 < 8 put nvme2n1 first.
  auto prefix = [](const std::string& s) {
    return s.substr(0, std::find_if(s.begin(), s.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }) - s.begin());
  };
  std::string pa = prefix(a), pb = prefix(b);
  if (pa != pb) return pa < pb;
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

std::optional<std::string> firstFixedDisk(const std::string& sysBlock) {
  std::vector<std::string> disks;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(sysBlock, error)) {
    std::error_code e;
    if (!std::filesystem::exists(entry.path() / "device", e)) continue;  // loop, ram, device mapper
    // A missing removable file reads as empty and so also excludes the entry.
    if (readAttribute(entry.path() / "removable") != "0") continue;
    disks.push_back(entry.path().filename().string());
  }
  // A directory that cannot be opened sets error and yields no entries, giving nothing here.
  if (disks.empty()) return std::nullopt;
  // Directory order is unspecified, so the first disk is chosen by kernelOrder rather than by
  // iteration.
  return *std::min_element(disks.begin(), disks.end(), kernelOrder);
}

}  // namespace

IdentifyBlock identifyBlockFromAta(std::span<const std::uint8_t> answer) {
  IdentifyBlock block{};
  // Stops at 256 words or at the end of the answer; words a short answer does not reach stay 0.
  for (std::size_t i = 0; i < block.size() && 2 * i + 1 < answer.size(); ++i) {
    block[i] = static_cast<std::uint32_t>(answer[2 * i] | answer[2 * i + 1] << 8);
  }
  return block;
}

IdentifyBlock identifyBlockFromNvme(std::string_view serial, std::string_view firmware, std::string_view model) {
  IdentifyBlock block{};
  putAtaString(block, 10, 20, serial);
  putAtaString(block, 23, 8, firmware);
  putAtaString(block, 27, 40, model);
  return block;
}

IdentifyBlock identifyBlockFromNvmeController(std::span<const std::uint8_t> answer) {
  auto text = [&](std::size_t offset, std::size_t length) {
    // An offset past the end gives an empty string, and a field cut short keeps only the bytes
    // present; identifyBlockFromNvme pads both with spaces.
    if (offset >= answer.size()) return std::string_view();
    return std::string_view(reinterpret_cast<const char*>(answer.data()) + offset,
                            std::min(length, answer.size() - offset));
  };
  return identifyBlockFromNvme(text(4, 20), text(64, 8), text(24, 40));
}

std::optional<IdentifyBlock> identifyFirstFixedDisk(const std::string& sysBlock, const std::string& devDir) {
  std::optional<std::string> name = firstFixedDisk(sysBlock);
  if (!name) return std::nullopt;
  bool nvme = name->starts_with("nvme");
  {
    Device device(devDir + "/" + *name);
    if (device.fd() >= 0) {
      if (auto block = askHdioIdentity(device.fd())) return block;
      if (auto block = askAtaPassThrough(device.fd())) return block;
      if (nvme) {
        if (auto block = askNvmeIdentify(device.fd())) return block;
      }
    }
  }
  if (nvme) return readNvmeAttributes(std::filesystem::path(sysBlock) / *name / "device");
  return std::nullopt;
}

}  // namespace qelto::platform
