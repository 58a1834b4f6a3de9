// A form description compiled by the build (qelto_compile_forms) and linked in.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "forms/description.h"
#include "forms/records.h"
#include "forms/unit_data.h"
#include "platform/gbk.h"
#include "test_dirs.h"

extern const std::uint8_t kEmbeddedForms[];
extern const std::uint32_t kEmbeddedFormsLength;

namespace qelto::forms {
namespace {

// Each QELTO_HANDLER(name) line of the generated include becomes the string literal of that name
// followed by a comma, so kHandlers lists the declared handler names in source order.
#define QELTO_HANDLER(name) #name,
const char* const kHandlers[] = {
#include "kEmbeddedForms_handlers.inc"
};
#undef QELTO_HANDLER

TEST(EmbeddedForms, TheBuildCompilesTheSourceIntoTheProgram) {
  ASSERT_EQ(std::size(kHandlers), 2u);
  EXPECT_STREQ(kHandlers[0], "OnCreated");
  EXPECT_STREQ(kHandlers[1], "OnPressed");

  // The linked-in archive is read like any other; item 1 of its single form is the picture box
  // whose name, event binding and picture the form source set.
  auto d = readFormDescription({kEmbeddedForms, kEmbeddedFormsLength});
  ASSERT_TRUE(d);
  ASSERT_EQ(d->forms.size(), 1u);
  const ControlRecord box = parseControlRecord(d->forms[0].items.items[1].blob).value();
  EXPECT_EQ(box.name, "图片框1"_gbk);
  // {-1, 1} is the common LeftDown event bound to handler index 1, the second declared name.
  EXPECT_EQ(box.events, (std::vector<EventBinding>{{-1, 1}}));
  UnitData u = readUnitData(*unitDataSchema(box.type), box.unitData).value();
  std::ifstream f(qelto::testing::sourceDir() / "tests/tools/data/embedded/dot.gif",
                  std::ios::binary);
  Bytes gif{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  auto picture = u.bytes(picbox::kPicture);
  EXPECT_EQ(Bytes(picture.begin(), picture.end()), gif);
}

}  // namespace
}  // namespace qelto::forms
