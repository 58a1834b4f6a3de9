/*
 * Parses and writes the compiled form archive laid out in the header, and finds forms and items by
 * id with linear scans that return the first match. readFormDescription walks the data once
 * through a ByteReader. It takes the form ids from the form table and hands each record's item
 * buffer to readItemList. The writers emit the same layout with zeroed placeholders.
 */
#include "forms/description.h"

namespace qelto::forms {

// An empty list returns -1. With duplicate ids the lowest index wins, because the window record is
// tested first and the loop then starts at 1.
int ItemList::indexOf(std::uint32_t id) const {
  if (!items.empty() && items[0].id == id) return 0;
  for (std::size_t i = 1; i < items.size(); ++i)
    if (items[i].id == id) return static_cast<int>(i);
  return -1;
}

Item* ItemList::find(std::uint32_t id) {
  int i = indexOf(id);
  return i < 0 ? nullptr : &items[static_cast<std::size_t>(i)];
}

const Item* ItemList::find(std::uint32_t id) const {
  int i = indexOf(id);
  return i < 0 ? nullptr : &items[static_cast<std::size_t>(i)];
}

FormRecord* FormDescription::find(std::uint32_t formId) {
  for (auto& f : forms)
    if (f.id == formId) return &f;
  return nullptr;
}

const FormRecord* FormDescription::find(std::uint32_t formId) const {
  for (auto& f : forms)
    if (f.id == formId) return &f;
  return nullptr;
}

std::optional<ItemList> readItemList(std::uint32_t n, std::span<const std::uint8_t> buffer) {
  // The id and offset arrays must fit before anything is sized by n.
  const std::uint64_t arrays = std::uint64_t{n} * 8;
  // The product is taken in 64 bits so a huge n cannot wrap. For example, n = 3 needs 24 bytes of
  // ids and offsets before any item.
  if (arrays > buffer.size()) return std::nullopt;
  const std::size_t base = static_cast<std::size_t>(arrays);
  ItemList list;
  list.items.resize(n);
  // Items lie one after the other in the buffer, so together they cannot be
  // longer than it; this also bounds the copies when offsets overlap.
  std::uint64_t total = arrays;
  for (std::uint32_t i = 0; i < n; ++i) {
    Item& item = list.items[i];
    item.id = loadU32(buffer.data() + 4 * std::size_t{i});
    const std::uint64_t at = base + std::uint64_t{loadU32(buffer.data() + 4 * (std::size_t{n} + i))};
    if (at + 4 > buffer.size()) return std::nullopt;
    const std::uint64_t length = loadU32(buffer.data() + at);
    if (at + 4 + length > buffer.size()) return std::nullopt;
    total += 4 + length;
    // Example: n = 2 in a 24-byte buffer gives base 16. If both offsets are 0 and the item at 16
    // has length 4, the first pass ends at byte 24 with total 24. The second pass adds 8 more and
    // fails, since 32 > 24.
    if (total > buffer.size()) return std::nullopt;
    const auto* start = buffer.data() + at + 4;
    item.blob.assign(start, start + length);
  }
  return list;
}

std::optional<FormDescription> readFormDescription(std::span<const std::uint8_t> data) {
  ByteReader in(data);
  const std::uint32_t tableBytes = in.u32();
  // Each form takes two table dwords, so the size must divide by 8. The count then comes from
  // bytes actually read, which bounds the reserve below.
  if (!in.ok() || tableBytes % 8 != 0) return std::nullopt;
  auto table = in.bytes(tableBytes);
  if (!in.ok()) return std::nullopt;
  const std::size_t count = tableBytes / 8;

  FormDescription out;
  out.forms.reserve(count);
  for (std::size_t f = 0; f < count; ++f) {
    FormRecord form;
    // Only the first count dwords of the table are read as ids; the placeholder half is never
    // examined.
    form.id = loadU32(table.data() + 4 * f);
    form.unused = in.u32();
    form.groupId = in.u32();
    form.text1 = in.text();
    form.text2 = in.text();
    const std::uint32_t n = in.u32();
    auto buffer = in.blob();
    if (!in.ok()) return std::nullopt;
    auto items = readItemList(n, buffer);
    if (!items) return std::nullopt;
    form.items = std::move(*items);
    out.forms.push_back(std::move(form));
  }
  return out;
}

Bytes writeItemList(const ItemList& list) {
  ByteWriter w;
  for (const Item& item : list.items) w.u32(item.id);
  // Offsets count from the end of the offset array and advance by the length dword plus the blob
  // size. For example, blobs of 3 and 5 bytes get offsets 0 and 7.
  std::uint32_t offset = 0;
  for (const Item& item : list.items) {
    w.u32(offset);
    offset += 4 + static_cast<std::uint32_t>(item.blob.size());
  }
  for (const Item& item : list.items) w.blob(item.blob);
  return w.take();
}

Bytes writeFormDescription(const FormDescription& description) {
  ByteWriter w;
  w.u32(static_cast<std::uint32_t>(description.forms.size() * 8));
  for (const FormRecord& form : description.forms) w.u32(form.id);
  for (std::size_t i = 0; i < description.forms.size(); ++i) w.u32(0);
  for (const FormRecord& form : description.forms) {
    w.u32(form.unused);
    w.u32(form.groupId);
    w.text(form.text1);
    w.text(form.text2);
    w.u32(static_cast<std::uint32_t>(form.items.size()));
    w.blob(writeItemList(form.items));
  }
  return w.take();
}

}  // namespace qelto::forms
