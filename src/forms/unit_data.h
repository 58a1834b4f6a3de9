// UnitData: a control type's own property block inside its control record —
// a dword version, then the type's fields in a fixed order (dwords, then
// length-prefixed blobs and texts), some only from a given version on.
//
// Reading first resets every value to the type's default; an empty block
// leaves the defaults; a version above the type's maximum or a field running
// past the end fails the read (and with it the control's creation).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "forms/bytes.h"

namespace qelto::forms {

enum class FieldKind { Dword, Blob, Text };

struct UnitField {
  int own;                  // the type's own property index (global index − 8)
  FieldKind kind;
  std::uint32_t since = 1;  // first version carrying the field
  std::uint32_t defaultWord = 0;
  std::string_view defaultText = {};  // GBK
  bool systemHighlight = false;       // default is the system highlight colour
};

struct UnitDataSchema {
  std::uint32_t typeRef;
  std::uint32_t maxVersion;
  int ownCount;                      // own properties of the type (fields cover some of them)
  std::span<const UnitField> fields;  // in stream order
};

// The schema of a type with UnitData; null for types without (SysVolume, menu, regex).
const UnitDataSchema* unitDataSchema(std::uint32_t typeRef);

// The system highlight colour used as a default (0x00BBGGRR). Controls above
// may install the desktop's value; the compiler always uses kDesignHighlight.
constexpr std::uint32_t kDesignHighlight = 0x00D77800;
void setSystemHighlightColour(std::uint32_t colour);
std::uint32_t systemHighlightColour();

struct UnitValue {
  std::uint32_t word = 0;
  Bytes bytes;  // blobs and texts (GBK, no terminator)
  bool operator==(const UnitValue&) const = default;
};

struct UnitData {
  const UnitDataSchema* schema = nullptr;
  std::uint32_t version = 0;
  std::vector<UnitValue> values;  // by own property index

  std::uint32_t word(int own) const { return values.at(static_cast<std::size_t>(own)).word; }
  std::int32_t integer(int own) const { return static_cast<std::int32_t>(word(own)); }
  std::span<const std::uint8_t> bytes(int own) const { return values.at(static_cast<std::size_t>(own)).bytes; }
  std::string_view text(int own) const {
    auto b = bytes(own);
    return {reinterpret_cast<const char*>(b.data()), b.size()};
  }
  void setWord(int own, std::uint32_t v) { values.at(static_cast<std::size_t>(own)).word = v; }
  void setBytes(int own, std::span<const std::uint8_t> b) {
    values.at(static_cast<std::size_t>(own)).bytes.assign(b.begin(), b.end());
  }
  void setText(int own, std::string_view t) {
    values.at(static_cast<std::size_t>(own)).bytes.assign(t.begin(), t.end());
  }

  bool operator==(const UnitData& o) const { return version == o.version && values == o.values; }
};

// The type's defaults at its maximum version. With designDefaults the system
// highlight default is the fixed kDesignHighlight (for tools).
UnitData defaultUnitData(const UnitDataSchema& schema, bool designDefaults = false);

// Defaults first, then the block. Bytes after the last field are ignored.
std::optional<UnitData> readUnitData(const UnitDataSchema& schema, std::span<const std::uint8_t> block,
                                     bool designDefaults = false);
// Writes the block at data.version (fields of later versions are left out).
Bytes writeUnitData(const UnitData& data);

// Own property indexes by name.
namespace window {
enum : int {
  kCaption, kBorder, kBackColour, kBackPicture, kPictureMode, kBackMusic, kPlayCount, kControlBox,
  kMaxButton, kMinButton, kPosition, kMovable, kIcon, kEnterMovesFocus, kEscCloses, kF1OpensHelp,
  kHelpFile, kHelpContext, kShowInTaskbar, kDragAnywhere, kShape, kAlwaysOnTop, kKeepTitleActive, kWindowClass
};
}
namespace label {
enum : int {
  kCaption, kTextEffect, kBorder, kGradientBorderWidth, kGradientBorderColour1, kGradientBorderColour2,
  kGradientBorderColour3, kFont, kTextColour, kBackColour, kBackPicture, kBackPictureMode, kGradientBackMode,
  kGradientBackColour1, kGradientBackColour2, kGradientBackColour3, kHorizontalAlign, kWordWrap, kVerticalAlign,
  kDataSource, kDataField
};
}
namespace button {
enum : int { kPicture, kIsDefault, kCaption, kHorizontalAlign, kVerticalAlign, kFont };
}
namespace picbox {
enum : int { kBorder, kBackColour, kPicture, kDisplayMode, kAnimate, kDataSource, kDataField };
}
namespace picbtn {
enum : int { kButtonKind, kChecked, kNormalPicture, kHoverPicture, kPressedPicture, kDisabledPicture, kRegionColour };
}
namespace hyperlinker {
enum : int {
  kCaption, kLinkKind, kMailAddress, kWebAddress, kNormalColour, kVisitedColour, kHoverColour, kBackColour,
  kBorder, kFont
};
}
namespace htmlviewer {
enum : int { kFontSize, kOffline, kSilent, kUrl, kStatusText, kCaption, kPreviewInDesignMode };
}

}  // namespace qelto::forms
