// The form description reader and everything that walks item blobs, fed
// arbitrary bytes: no crash, no unbounded memory, and whatever reads writes
// back to a description that reads the same.
#include <cstdint>
#include <cstdlib>

#include "forms/description.h"
#include "forms/records.h"
#include "forms/unit_data.h"

using namespace qelto::forms;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto description = readFormDescription({data, size});
  if (!description) return 0;
  for (FormRecord& form : description->forms) {
    for (Item& item : form.items.items) {
      if (isMenuItemId(item.id)) {
        if (auto m = parseMenuItemRecord(item.blob); m && !menuItemLayout(item.blob)) std::abort();
      } else if (auto r = parseControlRecord(item.blob)) {
        if (writeControlRecord(*r) != item.blob) std::abort();
        if (const UnitDataSchema* schema = unitDataSchema(r->type)) {
          if (auto u = readUnitData(*schema, r->unitData)) {
            if (readUnitData(*schema, writeUnitData(*u)) != u) std::abort();
          }
        }
        if (!controlRecordLayout(item.blob)) std::abort();
      }
      Bytes copy = item.blob;
      resolveHandlerOffsets(item.id, copy, 16);
    }
  }
  Bytes again = writeFormDescription(*description);
  auto reread = readFormDescription(again);
  if (!reread || *reread != *description) std::abort();
  return 0;
}
