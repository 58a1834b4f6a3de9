/*
 * Tests the conversions between stored property values and the two 32-bit words a handler sees.
 * Pointer results are split into a low and a high word and rebuilt with `wordsPointer`. Every read
 * that produces text, binary or a font value allocates a new block, which the helpers here release
 * with `runtimeFree`. Writes take their input the same way, as word pairs that may carry the
 * address of a block the test owns. The font cases cover both whole-record writes and sub-index
 * writes that patch one field of a current font record.
 */
#include "forms/property_values.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "frame/program.h"
#include "platform/gbk.h"

namespace qelto::forms {
namespace {

// `lo` and `hi` split a 64-bit read result or pointer into the two words `convertOwnWrite` takes
// and `wordsPointer` joins again.
std::uint32_t lo(std::uint64_t v) { return static_cast<std::uint32_t>(v); }
std::uint32_t hi(std::uint64_t v) { return static_cast<std::uint32_t>(v >> 32); }

// Takes a text read result and frees it.
std::string takeText(std::uint64_t v) {
  char* t = static_cast<char*>(const_cast<void*>(wordsPointer(lo(v), hi(v))));
  std::string s = t ? std::string(t) : std::string("<none>");
  runtimeFree(t);
  return s;
}

Bytes takeBinary(std::uint64_t v) {
  // The bytes are copied out through `binaryBytes` before the block is freed, so the returned
  // vector outlives the runtime allocation.
  void* b = const_cast<void*>(wordsPointer(lo(v), hi(v)));
  auto bytes = binaryBytes(b);
  Bytes out(bytes.begin(), bytes.end());
  runtimeFree(b);
  return out;
}

// Wraps caller-owned bytes as a raw stored value with both words zero. Empty input gives a null
// pointer and length 0, and the vector must outlive the value.
PropertyValue rawBytes(const Bytes& b) { return {0, 0, b.empty() ? nullptr : b.data(), static_cast<std::uint32_t>(b.size())}; }
PropertyValue rawText(std::string_view t) {
  return {0, 0, reinterpret_cast<const std::uint8_t*>(t.data()), static_cast<std::uint32_t>(t.size())};
}

// Positions are clamped to −32627..32627 and extents to 0..32627. For example, −40000 becomes
// −32627 as a position but 0 as an extent, and 32628 becomes 32627 for both.
TEST(CommonProperties, ClampsOfPositionAndExtent) {
  struct Case {
    std::int32_t in, position, extent;
  } cases[] = {
      {40000, 32627, 32627}, {-40000, -32627, 0}, {32627, 32627, 32627}, {32628, 32627, 32627},
      {-32628, -32627, 0},   {-1, -1, 0},         {0, 0, 0},             {123, 123, 123},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(clampPosition(c.in), c.position) << c.in;
    EXPECT_EQ(clampExtent(c.in), c.extent) << c.in;
  }
}

TEST(MousePointer, PublicAndInternalChoicesRoundTrip) {
  // Public choices 0 to 15 map one-to-one onto internal ones and back.
  for (std::uint32_t p = 0; p < 16; ++p) EXPECT_EQ(publicPointerChoice(internalPointerChoice(p)), p);
  EXPECT_EQ(internalPointerChoice(0), pointer::kDefault);
  EXPECT_EQ(internalPointerChoice(3), pointer::kIBeam);
  EXPECT_EQ(internalPointerChoice(15), pointer::kCustom);
  // An unknown public choice falls back to the default pointer, and an unknown internal one reads
  // back as public choice 0.
  EXPECT_EQ(internalPointerChoice(99), pointer::kDefault);
  EXPECT_EQ(publicPointerChoice(12345), 0u);
}

TEST(MousePointer, OnlyTheFirstDwordIsTranslated) {
  Bytes data = {3, 0, 0, 0, 0xAA, 0xBB};
  // Only the first four bytes, a little-endian choice, are translated (3 becomes `kIBeam`). The
  // cursor bytes after them are copied unchanged.
  Bytes internal = pointerDataToInternal(data);
  ASSERT_EQ(internal.size(), 6u);
  EXPECT_EQ(loadU32(internal.data()), pointer::kIBeam);
  EXPECT_EQ(internal[4], 0xAA);
  EXPECT_EQ(pointerDataToPublic(internal), data);
  Bytes shortData = {3, 0};
  // Data too short to hold the choice word is passed through as it is.
  EXPECT_EQ(pointerDataToInternal(shortData), shortData);
  // Read through type code 1011: a new block in public terms; none for empty data.
  EXPECT_EQ(takeBinary(convertOwnRead(prop::kMousePointer, -1, rawBytes(internal))), data);
  EXPECT_EQ(convertOwnRead(prop::kMousePointer, -1, {}), 0u);
}

TEST(OwnProperties, ReadConversionsByTypeCode) {
  PropertyValue words{0xFFFFFFFE, 0x12345678, nullptr, 0};
  for (std::int16_t code : {prop::kInt, prop::kInt2, prop::kChoice, prop::kColour, prop::kColourTransparent,
                            prop::kBackColour})
    EXPECT_EQ(convertOwnRead(code, -1, words), 0xFFFFFFFEu) << code;
  // Double and date-time codes join both words with the high word on top: 0x12345678 and
  // 0xFFFFFFFE give 0x12345678FFFFFFFE. The integer-like codes above return only the low word.
  EXPECT_EQ(convertOwnRead(prop::kDouble, -1, words), 0x12345678FFFFFFFEull);
  EXPECT_EQ(convertOwnRead(prop::kDateTime, -1, words), 0x12345678FFFFFFFEull);
  // A boolean is true exactly when the word is 1.
  EXPECT_EQ(convertOwnRead(prop::kBool, -1, PropertyValue{1}), 1u);
  // 2 is nonzero yet reads as false, because only the value 1 counts.
  EXPECT_EQ(convertOwnRead(prop::kBool, -1, PropertyValue{2}), 0u);
  Bytes pic = {1, 2, 3};
  for (std::int16_t code : {prop::kPicture, prop::kIcon, prop::kSound, prop::kBinary, prop::kBinary2}) {
    EXPECT_EQ(takeBinary(convertOwnRead(code, -1, rawBytes(pic))), pic) << code;
    // An empty binary value reads as 0, a null pointer, rather than as an empty block.
    EXPECT_EQ(convertOwnRead(code, -1, {}), 0u) << code;
  }
  for (std::int16_t code : {prop::kText, prop::kText2, prop::kFileName, prop::kDataSource}) {
    EXPECT_EQ(takeText(convertOwnRead(code, -1, rawText("标签"_gbk))), std::string("标签"_gbk)) << code;
    EXPECT_EQ(takeText(convertOwnRead(code, -1, {})), "<none>") << code;
  }
}

TEST(OwnProperties, WriteConversionsByTypeCode) {
  // The high word 7 is ignored for an integer code.
  EXPECT_EQ(convertOwnWrite(prop::kInt2, -1, 0xFFFFFFF0, 7).value.word, 0xFFFFFFF0u);
  auto d = convertOwnWrite(prop::kDouble, -1, 1, 2).value;
  EXPECT_EQ(d.word, 1u);
  EXPECT_EQ(d.high, 2u);
  // Writing a boolean normalises any nonzero word to 1.
  EXPECT_EQ(convertOwnWrite(prop::kBool, -1, 5, 0).value.word, 1u);
  // A negative choice, −3 as an unsigned word, is stored as 0, while 2 is kept as given.
  EXPECT_EQ(convertOwnWrite(prop::kChoice, -1, static_cast<std::uint32_t>(-3), 0).value.word, 0u);
  EXPECT_EQ(convertOwnWrite(prop::kChoice, -1, 2, 0).value.word, 2u);

  // The block's address is split into two words, as a handler would pass it, and `convertOwnWrite`
  // turns it back into the block's contents.
  std::uint8_t* block = newBinary(Bytes{9, 8, 7});
  auto u = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(block));
  OwnWrite pic = convertOwnWrite(prop::kPicture, -1, lo(u), hi(u));
  EXPECT_EQ(Bytes(pic.value.bytes().begin(), pic.value.bytes().end()), (Bytes{9, 8, 7}));
  runtimeFree(block);
  // Words of 0 and 0 are a null pointer, and they store an empty value instead of failing.
  EXPECT_EQ(convertOwnWrite(prop::kPicture, -1, 0, 0).value.length, 0u);  // none = empty

  Text t = newText("abc");
  u = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(t));
  OwnWrite text = convertOwnWrite(prop::kText, -1, lo(u), hi(u));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(text.value.data), text.value.length), "abc");
  runtimeFree(t);
  EXPECT_EQ(convertOwnWrite(prop::kText, -1, 0, 0).value.length, 0u);
}

// ---- Font ----

std::uint64_t textWords(Text t) { return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(t)); }

// The GBK face name that font conversions fall back to.
constexpr std::string_view kSimSun = "宋体"_gbk;

// Writes only the face (sub-index 6) onto the default font record, passing the new text by its
// address words. It then frees the text and reads the face back from the stored record.
std::string faceAfterSubIndex6(const std::string& face) {
  Text t = newText(face);
  std::uint64_t w = textWords(t);
  OwnWrite out = convertOwnWrite(prop::kFont, 6, lo(w), hi(w), defaultFontRecord());
  runtimeFree(t);
  return fontFace(out.value.bytes());
}

// A whole-font write. The `FontValue` is passed by its own address, and a null face exercises the
// no-face case.
std::string faceOfWholeRecord(const std::string& face, bool none = false) {
  FontValue v;
  v.size = 12;
  v.face = none ? nullptr : newText(face);
  std::uint64_t w = pointerWords(&v);
  OwnWrite out = convertOwnWrite(prop::kFont, -1, lo(w), hi(w));
  runtimeFree(v.face);
  return fontFace(out.value.bytes());
}

TEST(FontProperty, FaceNameRules) {
  const std::string simsun(kSimSun);
  EXPECT_EQ(faceAfterSubIndex6(std::string(40, 'a')), simsun);
  EXPECT_EQ(faceAfterSubIndex6(std::string(31, 'b')), std::string(31, 'b'));
  // Through sub-index 6, 31 bytes are kept but 32 or more fall back to the default face. Empty
  // text falls back as well.
  EXPECT_EQ(faceAfterSubIndex6(std::string(32, 'b')), simsun);
  EXPECT_EQ(faceAfterSubIndex6(""), simsun);
  EXPECT_EQ(faceAfterSubIndex6("Arial"), "Arial");
  // A whole record: 31 bytes or more, or no face, give "宋体".
  EXPECT_EQ(faceOfWholeRecord(std::string(31, 'c')), simsun);
  EXPECT_EQ(faceOfWholeRecord(std::string(30, 'c')), std::string(30, 'c'));
  EXPECT_EQ(faceOfWholeRecord("", true), simsun);
}

TEST(FontProperty, WholeRecordFields) {
  FontValue v{-450, 1, 1, 0, 1, 12, newText("Arial")};
  std::uint64_t w = pointerWords(&v);
  Bytes r = convertOwnWrite(prop::kFont, -1, lo(w), hi(w)).storage;
  runtimeFree(v.face);
  ASSERT_EQ(r.size(), kFontRecordSize);
  auto i32 = [&](std::size_t at) { return static_cast<std::int32_t>(loadU32(r.data() + at)); };
  // The size becomes a negative pixel height: 12 × 96 / 72 = 16, stored as −16.
  EXPECT_EQ(i32(0), -16);   // 12 points at 96 dpi
  EXPECT_EQ(i32(8), -450);  // escapement as given
  EXPECT_EQ(i32(12), -450);
  // A bold flag of 1 is written as weight 700 at offset 16. The three one-byte flags follow at
  // offsets 20, 21 and 22.
  EXPECT_EQ(i32(16), 700);
  EXPECT_EQ(r[20], 1);
  EXPECT_EQ(r[21], 1);
  EXPECT_EQ(r[22], 0);
  v.bold = 0;
  v.face = nullptr;
  w = pointerWords(&v);
  // Clearing bold stores weight 0, not a normal weight.
  EXPECT_EQ(loadU32(convertOwnWrite(prop::kFont, -1, lo(w), hi(w)).storage.data() + 16), 0u);
  // A missing value means no font (the default GUI font).
  EXPECT_EQ(convertOwnWrite(prop::kFont, -1, 0, 0).value.length, 0u);
}

TEST(FontProperty, SubIndexWritesChangeOneFieldOfTheCurrentFont) {
  Bytes current = defaultFontRecord();
  storeU32(current.data() + 16, 700);  // bold
  current[20] = 1;                     // italic
  struct Case {
    int sub;
    std::int32_t value;
    std::size_t at;
    std::int32_t expected;
    bool byte;
  } cases[] = {
      {0, 4500, 8, 900, false}, {0, -900, 8, 2700, false}, {0, -900, 12, 2700, false},
      {1, 0, 16, 0, false},     {2, 0, 20, 0, true},        {3, 1, 22, 1, true},
      {4, 1, 21, 1, true},      {5, 9, 0, -12, false},      {5, 24, 0, -32, false},
  };
  for (const Case& c : cases) {
    // Each case patches a copy of `current`; the high word is unused by these sub-indexes.
    Bytes r = convertOwnWrite(prop::kFont, c.sub, static_cast<std::uint32_t>(c.value), 0, current).storage;
    ASSERT_EQ(r.size(), kFontRecordSize);
    std::int32_t got = c.byte ? r[c.at] : static_cast<std::int32_t>(loadU32(r.data() + c.at));
    EXPECT_EQ(got, c.expected) << "sub " << c.sub << " value " << c.value;
    // Everything else stays.
    if (c.sub != 1) {
      EXPECT_EQ(loadU32(r.data() + 16), 700u);
    }
    EXPECT_EQ(fontFace(r), std::string("宋体"_gbk));
  }
  // Without a current font the default GUI font is the start.
  Bytes fromDefault = convertOwnWrite(prop::kFont, 2, 1, 0, {}).storage;
  // The default font record has height −12, which is 9 points. Sub 2 set only offset 20.
  EXPECT_EQ(fromDefault[20], 1);
  EXPECT_EQ(static_cast<std::int32_t>(loadU32(fromDefault.data())), -12);
}

TEST(FontProperty, ReadsBySubIndex) {
  Bytes r = defaultFontRecord();
  storeU32(r.data() + 8, 900);
  storeU32(r.data() + 16, 800);
  r[22] = 1;
  PropertyValue raw = rawBytes(r);
  EXPECT_EQ(convertOwnRead(prop::kFont, 0, raw), 900u);
  // A weight of 800 reads back as bold 1.
  EXPECT_EQ(convertOwnRead(prop::kFont, 1, raw), 1u);
  EXPECT_EQ(convertOwnRead(prop::kFont, 2, raw), 0u);
  EXPECT_EQ(convertOwnRead(prop::kFont, 3, raw), 1u);
  EXPECT_EQ(convertOwnRead(prop::kFont, 4, raw), 0u);
  EXPECT_EQ(convertOwnRead(prop::kFont, 5, raw), 9u);
  EXPECT_EQ(takeText(convertOwnRead(prop::kFont, 6, raw)), std::string("宋体"_gbk));
  // Reading with −1 allocates a whole `FontValue` that must be released with `freeFontValue`, not
  // `runtimeFree`.
  std::uint64_t whole = convertOwnRead(prop::kFont, -1, raw);
  auto* v = static_cast<FontValue*>(const_cast<void*>(wordsPointer(lo(whole), hi(whole))));
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->angle, 900);
  EXPECT_EQ(v->bold, 1);
  EXPECT_EQ(v->strikeOut, 1);
  EXPECT_EQ(v->size, 9);
  EXPECT_EQ(textView(v->face), "宋体"_gbk);
  freeFontValue(v);
  // A control without a font answers with the default GUI font.
  EXPECT_EQ(convertOwnRead(prop::kFont, 5, {}), 9u);
  EXPECT_EQ(takeText(convertOwnRead(prop::kFont, 6, {})), std::string("宋体"_gbk));
}

}  // namespace
}  // namespace qelto::forms
