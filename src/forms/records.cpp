/*
 * Reads and writes the byte blobs of control records and menu-item records, and finds where fields
 * sit inside a blob so they can be changed in place. The parsers and the writers walk the same
 * field sequence, so writing a parsed record gives back its fields in the same order. During
 * parsing, reads are not checked one by one; a single in.ok() after the last fixed field decides
 * success. The layout functions walk that same sequence but keep byte positions instead of values,
 * and resolveHandlerOffsets uses those positions to rewrite handler dwords inside the caller's
 * blob.
 */
#include "forms/records.h"

#include "forms/description.h"

namespace qelto::forms {

namespace {

// Reads a dword count followed by count × perEntry bytes; fails (without
// allocating) when they cannot all be there.
bool countFits(ByteReader& in, std::uint32_t count, std::size_t perEntry) {
  // The product is taken in 64 bits so a huge count cannot wrap. For example, 0x40000000 entries
  // of 8 bytes would overflow 32 bits. A count of 3 dwords needs 12 bytes, so with 10 bytes left
  // the read fails before any resize.
  if (std::uint64_t{count} * perEntry > in.remaining()) {
    in.fail();
    return false;
  }
  return true;
}

}  // namespace

std::optional<ControlRecord> parseControlRecord(std::span<const std::uint8_t> blob) {
  ByteReader in(blob);
  ControlRecord r;
  r.type = in.u32();
  r.sourceItem = in.u32();
  for (auto& v : r.reserved) v = in.u32();
  r.name = in.ztext();
  r.secondName = in.ztext();
  r.objectSlot = in.u32();
  r.left = in.i32();
  r.top = in.i32();
  r.width = in.i32();
  r.height = in.i32();
  r.cursorSlot = in.u32();
  r.containerSlot = in.u32();
  std::uint32_t n = in.u32();
  // The count is checked before resize, so a corrupt count cannot cause a huge allocation.
  if (!countFits(in, n, 4)) return std::nullopt;
  r.children.resize(n);
  for (auto& c : r.children) c = in.u32();
  auto pointer = in.blob();
  r.mousePointer.assign(pointer.begin(), pointer.end());
  r.tag = in.ztext();
  r.reserved2 = in.u32();
  r.state = in.u32();
  r.tabOrder = in.u32();
  std::uint32_t e = in.u32();
  if (!countFits(in, e, 8)) return std::nullopt;
  r.events.resize(e);
  for (auto& b : r.events) {
    b.event = in.i32();
    b.handler = in.i32();
  }
  for (auto& v : r.reserved3) v = in.u32();
  // This one check covers every read above. The UnitData is whatever follows reserved3 and may be
  // empty.
  if (!in.ok()) return std::nullopt;
  auto unit = in.rest();
  r.unitData.assign(unit.begin(), unit.end());
  return r;
}

Bytes writeControlRecord(const ControlRecord& r) {
  ByteWriter w;
  w.u32(r.type);
  w.u32(r.sourceItem);
  for (auto v : r.reserved) w.u32(v);
  w.ztext(r.name);
  w.ztext(r.secondName);
  w.u32(r.objectSlot);
  w.i32(r.left);
  w.i32(r.top);
  w.i32(r.width);
  w.i32(r.height);
  w.u32(r.cursorSlot);
  w.u32(r.containerSlot);
  // Both counts come from the vector sizes, which keeps them in step with the entries that follow.
  w.u32(static_cast<std::uint32_t>(r.children.size()));
  for (auto c : r.children) w.u32(c);
  w.blob(r.mousePointer);
  w.ztext(r.tag);
  w.u32(r.reserved2);
  w.u32(r.state);
  w.u32(r.tabOrder);
  w.u32(static_cast<std::uint32_t>(r.events.size()));
  for (const auto& b : r.events) {
    w.i32(b.event);
    w.i32(b.handler);
  }
  for (auto v : r.reserved3) w.u32(v);
  // UnitData is written without a length prefix, so it must stay the last field for
  // parseControlRecord to find it with rest().
  w.bytes(r.unitData);
  return w.take();
}

std::optional<MenuItemRecord> parseMenuItemRecord(std::span<const std::uint8_t> blob) {
  ByteReader in(blob);
  MenuItemRecord r;
  r.type = in.u32();
  r.sourceItem = in.u32();
  for (auto& v : r.reserved) v = in.u32();
  r.name = in.ztext();
  r.secondName = in.ztext();
  r.shortcut = in.u32();
  r.level = in.u32();
  r.flags = in.u32();
  r.caption = in.ztext();
  r.handler = in.i32();
  for (auto& v : r.slots) v = in.u32();
  // Bytes after the slots are ignored.
  if (!in.ok()) return std::nullopt;
  return r;
}

Bytes writeMenuItemRecord(const MenuItemRecord& r) {
  ByteWriter w;
  w.u32(r.type);
  w.u32(r.sourceItem);
  for (auto v : r.reserved) w.u32(v);
  w.ztext(r.name);
  w.ztext(r.secondName);
  w.u32(r.shortcut);
  w.u32(r.level);
  w.u32(r.flags);
  w.ztext(r.caption);
  w.i32(r.handler);
  for (auto v : r.slots) w.u32(v);
  return w.take();
}

std::optional<ControlRecordLayout> controlRecordLayout(std::span<const std::uint8_t> blob) {
  ByteReader in(blob);
  ControlRecordLayout l;
  // 24 bytes are type, sourceItem and the four reserved dwords.
  in.bytes(24);
  in.ztext();
  in.ztext();
  l.objectSlot = in.position();
  in.u32();
  l.geometry = in.position();
  in.bytes(16);
  l.cursorSlot = in.position();
  in.u32();
  l.containerSlot = in.position();
  in.u32();
  l.children = in.position();
  std::uint32_t n = in.u32();
  if (!countFits(in, n, 4)) return std::nullopt;
  // The size is computed in size_t after countFits has proved n × 4 fits in the remaining bytes.
  in.bytes(std::size_t{n} * 4);
  l.mousePointer = in.position();
  in.blob();
  l.tag = in.position();
  in.ztext();
  // This skips reserved2, whose position is not recorded.
  in.u32();
  l.state = in.position();
  in.u32();
  l.tabOrder = in.position();
  in.u32();
  l.events = in.position();
  std::uint32_t e = in.u32();
  if (!countFits(in, e, 8)) return std::nullopt;
  // This skips e event pairs of 8 bytes plus the 20 bytes of reserved3's five dwords, which leaves
  // the reader at the start of UnitData.
  in.bytes(std::size_t{e} * 8 + 20);
  l.unitData = in.position();
  if (!in.ok()) return std::nullopt;
  return l;
}

std::optional<MenuItemLayout> menuItemLayout(std::span<const std::uint8_t> blob) {
  ByteReader in(blob);
  MenuItemLayout l;
  in.bytes(24);
  in.ztext();
  in.ztext();
  l.shortcut = in.position();
  // 12 bytes are shortcut, level and flags.
  in.bytes(12);
  l.caption = in.position();
  in.ztext();
  l.handler = in.position();
  in.u32();
  l.slots = in.position();
  // The four slot dwords must be present for ok() to hold, which also proves the handler dword
  // before them lies inside the blob.
  in.bytes(16);
  if (!in.ok()) return std::nullopt;
  return l;
}

namespace {

// The comparison is unsigned, so -1 (0xFFFFFFFF) fails it. With handlerCount 5, offset 2 becomes
// handler 3 and offset 5 becomes 0.
std::uint32_t resolvedHandler(std::uint32_t offset, std::uint32_t handlerCount) {
  // -1 and any offset outside the table (including other negatives) give no handler.
  return offset < handlerCount ? offset + 1 : 0;
}

}  // namespace

bool resolveHandlerOffsets(std::uint32_t itemId, std::span<std::uint8_t> blob, std::uint32_t handlerCount) {
  if (isMenuItemId(itemId)) {
    auto l = menuItemLayout(blob);
    if (!l) return false;
    std::uint8_t* p = blob.data() + l->handler;
    storeU32(p, resolvedHandler(loadU32(p), handlerCount));
    return true;
  }
  auto l = controlRecordLayout(blob);
  if (!l) return false;
  // This rereads the count that controlRecordLayout already checked against the blob's length.
  std::uint32_t e = loadU32(blob.data() + l->events);
  for (std::uint32_t i = 0; i < e; ++i) {
    // The address is the count dword, then 8 bytes per earlier pair, then the event field. For i =
    // 1 that is events + 16, the handler of the second pair.
    std::uint8_t* p = blob.data() + l->events + 4 + 8 * std::size_t{i} + 4;
    storeU32(p, resolvedHandler(loadU32(p), handlerCount));
  }
  return true;
}

}  // namespace qelto::forms
