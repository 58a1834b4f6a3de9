/*
 * Holds each control type's UnitData schema as a constant table, and builds, reads and writes
 * UnitData blocks from those tables. A schema lists its fields in stream order, each with its
 * own-property index, kind, first version and default. defaultUnitData fills a vector indexed by
 * own index. readUnitData lays a block over those defaults, and writeUnitData emits the fields
 * present at the data's version. A process-wide atomic holds the highlight colour, which is read
 * only when defaults are built without designDefaults.
 */
#include "forms/unit_data.h"

#include <atomic>

#include "forms/component_types.h"
#include "platform/gbk.h"

namespace qelto::forms {

namespace {

// since defaults to 1, so the field is present in every version.
constexpr UnitField dw(int own, std::uint32_t def = 0, std::uint32_t since = 1) {
  return {own, FieldKind::Dword, since, def, {}, false};
}
// Blobs have no default bytes and exist from version 1.
constexpr UnitField blob(int own) { return {own, FieldKind::Blob, 1, 0, {}, false}; }
constexpr UnitField text(int own, std::string_view def = {}, std::uint32_t since = 1) {
  return {own, FieldKind::Text, since, 0, def, false};
}

constexpr std::uint32_t kDefaultColour = 0xFF000000;

using namespace std::string_view_literals;

// Table order is stream order, not own-index order. Caption, own index 0, comes last. WindowClass
// (since 6) sits between the dwords and the blobs, so a block of version 5 or lower goes straight
// from KeepTitleActive to BackPicture.
constexpr UnitField kWindowFields[] = {
    dw(window::kBorder, 2),          dw(window::kPictureMode, 1),      dw(window::kBackColour, kDefaultColour),
    dw(window::kMaxButton, 0),       dw(window::kMinButton, 1),        dw(window::kControlBox, 1),
    dw(window::kPosition, 1),        dw(window::kMovable, 1),          dw(window::kPlayCount, 0),
    dw(window::kEnterMovesFocus, 0), dw(window::kEscCloses, 1),        dw(window::kF1OpensHelp, 0),
    dw(window::kHelpContext, 0),     dw(window::kShowInTaskbar, 1, 2), dw(window::kDragAnywhere, 0, 3),
    dw(window::kShape, 0, 3),        dw(window::kAlwaysOnTop, 0, 4),   dw(window::kKeepTitleActive, 0, 5),
    text(window::kWindowClass, {}, 6),
    blob(window::kBackPicture),      blob(window::kIcon),              blob(window::kBackMusic),
    text(window::kCaption),          text(window::kHelpFile),
};

constexpr UnitField kLabelFields[] = {
    dw(label::kTextEffect, 0),
    dw(label::kGradientBorderWidth, 8),
    dw(label::kBorder, 0),
    dw(label::kGradientBorderColour1, 0x808080),
    dw(label::kGradientBorderColour2, 0xFFFFFF),
    dw(label::kGradientBorderColour3, 0x808080),
    dw(label::kTextColour, 0),
    dw(label::kBackColour, kDefaultColour),
    dw(label::kBackPictureMode, 1),
    dw(label::kGradientBackMode, 0),
    dw(label::kGradientBackColour1, 0x808080),
    dw(label::kGradientBackColour2, 0xFFFFFF),
    dw(label::kGradientBackColour3, 0x808080),
    dw(label::kHorizontalAlign, 0),
    dw(label::kVerticalAlign, 1),
    dw(label::kWordWrap, 0),
    blob(label::kFont),
    blob(label::kBackPicture),
    text(label::kCaption, "标签"_gbk),
    text(label::kDataSource, {}, 2),
    text(label::kDataField, {}, 2),
};

constexpr UnitField kButtonFields[] = {
    dw(button::kIsDefault, 0), dw(button::kHorizontalAlign, 1), dw(button::kVerticalAlign, 1),
    blob(button::kPicture),    blob(button::kFont),             text(button::kCaption, "按钮"_gbk),
};

constexpr UnitField kPicBoxFields[] = {
    dw(picbox::kBorder, 0),    dw(picbox::kBackColour, kDefaultColour), dw(picbox::kDisplayMode, 0),
    dw(picbox::kAnimate, 1),   blob(picbox::kPicture),                  text(picbox::kDataSource, {}, 2),
    text(picbox::kDataField, {}, 2),
};

constexpr UnitField kPicBtnFields[] = {
    dw(picbtn::kButtonKind, 0),     dw(picbtn::kChecked, 0),        dw(picbtn::kRegionColour, kDefaultColour),
    blob(picbtn::kNormalPicture),   blob(picbtn::kHoverPicture),    blob(picbtn::kPressedPicture),
    blob(picbtn::kDisabledPicture),
};

// HoverColour is the only field here with systemHighlight set, so its default follows
// systemHighlightColour() unless design defaults are asked for.
constexpr UnitField kHyperLinkerFields[] = {
    dw(hyperlinker::kLinkKind, 0),
    dw(hyperlinker::kNormalColour, 0xFF0000),
    dw(hyperlinker::kVisitedColour, 0x80),
    {hyperlinker::kHoverColour, FieldKind::Dword, 1, kDesignHighlight, {}, true},
    dw(hyperlinker::kBackColour, kDefaultColour),
    dw(hyperlinker::kBorder, 0),
    blob(hyperlinker::kFont),
    text(hyperlinker::kCaption),
    text(hyperlinker::kMailAddress),
    text(hyperlinker::kWebAddress),
};

// ownCount is 7 but only 4 fields are listed, so StatusText, Caption and PreviewInDesignMode keep
// a zero word and empty bytes.
constexpr UnitField kHtmlViewerFields[] = {
    dw(htmlviewer::kFontSize, 2), dw(htmlviewer::kOffline, 0), dw(htmlviewer::kSilent, 0), text(htmlviewer::kUrl),
};

// Each ownCount must exceed every own index of its fields, because defaultUnitData and
// readUnitData index values by own without bounds checks.
constexpr UnitDataSchema kSchemas[] = {
    {kWindowType, 6, 24, kWindowFields},          {kLabelType, 2, 21, kLabelFields},
    {kButtonType, 1, 6, kButtonFields},           {kPicBoxType, 2, 7, kPicBoxFields},
    {kPicBtnType, 1, 7, kPicBtnFields},           {kHyperLinkerType, 1, 10, kHyperLinkerFields},
    {kHtmlViewerType, 1, 7, kHtmlViewerFields},
};

// The colour starts at kDesignHighlight, so both default modes agree until
// setSystemHighlightColour is called.
std::atomic<std::uint32_t> gHighlight{kDesignHighlight};

}  // namespace

// This is a linear search over seven entries; an unknown type gives null.
const UnitDataSchema* unitDataSchema(std::uint32_t typeRef) {
  for (const auto& s : kSchemas)
    if (s.typeRef == typeRef) return &s;
  return nullptr;
}

void setSystemHighlightColour(std::uint32_t colour) { gHighlight.store(colour); }
std::uint32_t systemHighlightColour() { return gHighlight.load(); }

UnitData defaultUnitData(const UnitDataSchema& schema, bool designDefaults) {
  UnitData d;
  d.schema = &schema;
  // Defaults take the highest version, so writing them emits every field.
  d.version = schema.maxVersion;
  d.values.resize(static_cast<std::size_t>(schema.ownCount));
  for (const UnitField& f : schema.fields) {
    // Own indexes without a field stay at word 0 and empty bytes.
    UnitValue& v = d.values[static_cast<std::size_t>(f.own)];
    // A dword takes its default word. Blobs and texts take defaultText, which is empty for blobs.
    if (f.kind == FieldKind::Dword)
      v.word = f.systemHighlight && !designDefaults ? systemHighlightColour() : f.defaultWord;
    else
      v.bytes.assign(f.defaultText.begin(), f.defaultText.end());
  }
  return d;
}

std::optional<UnitData> readUnitData(const UnitDataSchema& schema, std::span<const std::uint8_t> block,
                                     bool designDefaults) {
  // Defaults come first, so fields skipped for an older version keep their default values.
  UnitData d = defaultUnitData(schema, designDefaults);
  // An empty block yields the defaults at maxVersion rather than a failure.
  if (block.empty()) return d;
  ByteReader in(block);
  d.version = in.u32();
  // A window block of version 3 reads ShowInTaskbar (since 2), DragAnywhere and Shape (since 3).
  // AlwaysOnTop, KeepTitleActive and WindowClass keep their defaults. Version 0 passes this check
  // and reads no fields.
  if (!in.ok() || d.version > schema.maxVersion) return std::nullopt;
  for (const UnitField& f : schema.fields) {
    if (f.since > d.version) continue;
    UnitValue& v = d.values[static_cast<std::size_t>(f.own)];
    if (f.kind == FieldKind::Dword) {
      v.word = in.u32();
    } else {
      auto b = in.blob();
      v.bytes.assign(b.begin(), b.end());
    }
  }
  // Reads inside the loop are not checked one by one; this check rejects a block that ran short
  // anywhere.
  if (!in.ok()) return std::nullopt;
  return d;
}

// data.schema must be set; defaultUnitData and readUnitData both set it.
Bytes writeUnitData(const UnitData& data) {
  ByteWriter w;
  w.u32(data.version);
  for (const UnitField& f : data.schema->fields) {
    // This uses the same version test as readUnitData, so a written block reads back to the same
    // values.
    if (f.since > data.version) continue;
    const UnitValue& v = data.values[static_cast<std::size_t>(f.own)];
    if (f.kind == FieldKind::Dword)
      w.u32(v.word);
    else
      w.blob(v.bytes);
  }
  return w.take();
}

}  // namespace qelto::forms
