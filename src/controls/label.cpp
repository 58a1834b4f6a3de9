/*
 * Implements a static text control whose state lives in a Label object attached to its window and
 * recovered by controlOf. create runs each choice property through setValue to clamp it, builds
 * the font and creates the window. Paint works in layers: the parent's background when
 * transparent, then the border or gradient frame, then the background picture, gradient or colour
 * clipped to the update region inside the border, and last the text, with an optional effect. The
 * background picture is decoded on first need and cached until Picture or BackColour changes. A
 * feedback message raises the control's event 0.
 */
#include "controls/label.h"

#include "controls/control_paint.h"
#include "controls/control_support.h"
#include "forms/component_types.h"
#include "pictures/rendering.h"
#include "platform/text_draw.h"
#include "platform/window_paint.h"

namespace qelto::controls {

namespace {

namespace pw = qelto::platform;
namespace label = forms::label;

// Floor applied in setValue: a GradientBorderWidth of 2, or any negative value, is stored as 5.
constexpr int kMinGradientBorderWidth = 5;

// Created by create and attached to the window; endControl handles it on final destroy.
struct Label {
  pw::WindowHandle window = 0;
  std::uint32_t formId = 0, itemId = 0;
  forms::UnitData props;
  pw::Font font;
  pw::Bitmap backPicture;  // decoded on the first paint that needs it
  // Set after one decode attempt so paints do not decode again; setValue clears it when Picture or
  // BackColour changes.
  bool backPictureDecoded = false;

  std::uint32_t word(int own) const { return props.word(own); }
  void makeFont() {
    auto bytes = props.text(label::kFont);
    // Only a font record of exactly kSize bytes is used; otherwise font is a default Font, and
    // drawText selects the default GUI font when font tests false.
    font = bytes.size() == pw::FontRecord::kSize ? pw::Font::fromBytes(bytes) : pw::Font();
  }
  pw::Colour backColour() const { return pw::resolveColour(word(label::kBackColour)); }
  // Compares the raw stored word, before any colour resolving.
  bool transparent() const { return word(label::kBackColour) == kTransparentColour; }
};

// The background picture by mode; answers what is left for the background colour.
pw::Region drawBackPicture(Label& l, pw::DeviceContext& dc, const pw::Rect& inner, const pw::Region& background) {
  // Mode 0 draws the picture once at the inner top-left, mode 2 draws it fitted, and any other
  // mode tiles it. Only modes 0 and 2 leave a rest for the colour fill.
  const pw::Bitmap& pic = l.backPicture;
  pw::Region rest = background;
  switch (l.word(label::kBackPictureMode)) {
    case 0: {
      pw::Rect at = pw::Rect::fromSize(inner.left, inner.top, pic.width(), pic.height()).intersect(inner);
      pw::bitBlt(dc, at.left, at.top, at.width(), at.height(), pic, 0, 0, pw::kSrcCopy);
      rest.combine(rest, pw::Region(at), pw::RegionOp::Diff);
      break;
    }
    case 2: {
      pw::Rect at = fittedRect(inner, pic.size());
      dc.setStretchMode(pw::StretchMode::Halftone);
      pw::stretchBlt(dc, at.left, at.top, at.width(), at.height(), pic, 0, 0, pic.width(), pic.height(), pw::kSrcCopy);
      rest.combine(rest, pw::Region(at), pw::RegionOp::Diff);
      break;
    }
    default: {
      pw::Rect box = background.bounds();
      // Tiles step by the picture size from the inner corner. With an inner width of 100 and a
      // picture width of 30, x is 0, 30, 60 and 90, and the clip region trims the last tile's
      // overhang.
      for (int y = inner.top; y < inner.bottom; y += pic.height())
        for (int x = inner.left; x < inner.right; x += pic.width()) {
          pw::Rect tile = pw::Rect::fromSize(x, y, pic.width(), pic.height());
          if (!tile.intersect(box).isEmpty()) pw::bitBlt(dc, x, y, pic.width(), pic.height(), pic, 0, 0, pw::kSrcCopy);
        }
      // Tiling covers all of inner, so nothing is left to fill.
      rest = pw::Region();
      break;
    }
  }
  return rest;
}

void drawText(Label& l, pw::DeviceContext& dc, const pw::Rect& inner) {
  // Draws the window text, which setValue keeps equal to Caption.
  std::string text = pw::windowText(l.window);
  if (text.empty()) return;
  dc.selectFont(l.font ? l.font : pw::Font::defaultGui());
  dc.setBackgroundMode(pw::BackgroundMode::Transparent);
  static constexpr unsigned kHorizontal[] = {pw::kTextLeft, pw::kTextCentre, pw::kTextRight};
  static constexpr unsigned kVertical[] = {pw::kTextTop, pw::kTextVCentre, pw::kTextBottom};
  // Clamping each alignment to 2 keeps the array index in 0..2.
  unsigned format = pw::kTextNoClip | kHorizontal[clampChoice(l.word(label::kHorizontalAlign), 2)];
  // Word wrap breaks lines and ignores vertical alignment; otherwise the text is one line placed
  // by vertical alignment.
  if (l.word(label::kWordWrap))
    format |= pw::kTextWordBreak;
  else
    format |= pw::kTextSingleLine | kVertical[clampChoice(l.word(label::kVerticalAlign), 2)];
  auto draw = [&](pw::Rect r, pw::Colour colour) {
    dc.setTextColour(colour);
    pw::drawText(dc, text, r, format);
  };
  pw::Rect main = inner;
  // Effect 1 puts a white copy 1 pixel down-right, 2 draws white at inner and shifts the main text
  // 1 pixel, and 3 puts a black copy 2 pixels down-right. The main text is drawn last so it lies
  // on top.
  switch (l.word(label::kTextEffect)) {
    case 1:
      draw(inner.offset(1, 1), pw::rgb(255, 255, 255));
      break;
    case 2:
      draw(inner, pw::rgb(255, 255, 255));
      main = inner.offset(1, 1);
      break;
    case 3:
      draw(inner.offset(2, 2), pw::rgb(0, 0, 0));
      break;
    default:
      break;
  }
  // Only the low 24 bits of TextColour are used.
  draw(main, l.word(label::kTextColour) & 0xFFFFFF);
}

void paint(Label& l, pw::MessageParam first, pw::MessageParam second) {
  pw::PaintSession session(l.window, first, second);
  pw::DeviceContext& dc = session.dc();
  if (session.updateBox().isEmpty()) return;
  pw::Rect client = pw::clientRect(l.window);
  if (l.transparent()) paintParentBackground(l.window, dc, client);
  int border = static_cast<int>(l.word(label::kBorder));
  pw::Rect inner = drawBorder(dc, client, border);
  // Border 6 replaces drawBorder's inner rectangle with the client shrunk by the width, but only
  // when the width is positive and gradientColours gives at least two colours.
  if (border == 6) {
    int width = static_cast<int>(l.word(label::kGradientBorderWidth));
    const std::uint32_t set[] = {l.word(label::kGradientBorderColour1), l.word(label::kGradientBorderColour2),
                                 l.word(label::kGradientBorderColour3)};
    auto colours = gradientColours(set);
    if (width > 0 && colours.size() >= 2) {
      drawGradientFrame(dc, client, width, colours);
      inner = client.inflate(-width, -width);
    }
  }
  // Intersecting the update region with inner, then clipping to it, keeps the picture, gradient
  // and fill off the border.
  pw::Region background = session.updateRegion();
  background.combine(background, pw::Region(inner), pw::RegionOp::And);
  dc.selectClipRegion(&background);

  auto pictureBytes = l.props.bytes(label::kBackPicture);
  if (!pictureBytes.empty() && !l.backPictureDecoded) {
    // The back colour is passed to the decoder, which is why a BackColour change drops the cached
    // bitmap.
    l.backPicture = pictures::PictureBytesToBitmap(pictureBytes.data(), pictureBytes.size(), l.backColour());
    l.backPictureDecoded = true;
    // A picture that cannot be decoded is dropped: the label has none.
    if (!l.backPicture) l.props.setBytes(label::kBackPicture, {});
  }
  if (l.backPicture) {
    background = drawBackPicture(l, dc, inner, background);
  } else if (l.word(label::kGradientBackMode) != 0) {
    const std::uint32_t set[] = {l.word(label::kGradientBackColour1), l.word(label::kGradientBackColour2),
                                 l.word(label::kGradientBackColour3)};
    auto colours = gradientColours(set);
    if (colours.size() >= 2) {
      fillGradient(dc, inner, static_cast<int>(l.word(label::kGradientBackMode)), colours);
      background = pw::Region();
    }
  }
  // A transparent label skips the fill, so the parent's painting shows through.
  if (!l.transparent()) pw::fillRegion(dc, background, pw::Brush::solid(l.backColour()));
  // The clip is cleared before the text, so text drawn with kTextNoClip may extend over the
  // border.
  dc.selectClipRegion(nullptr);
  drawText(l, dc, inner);
}

// Stores a set value, keeping each choice in its range.
void setValue(Label& l, int own, const forms::PropertyValue& value) {
  // The upper bounds passed to clampChoice are TextEffect 3, Border 6, BackPictureMode 2,
  // GradientBackMode 8 and 2 for each alignment.
  switch (own) {
    case label::kTextEffect:
      l.props.setWord(own, clampChoice(value.word, 3));
      break;
    case label::kBorder:
      l.props.setWord(own, clampChoice(value.word, 6));
      break;
    case label::kGradientBorderWidth:
      // The comparison is signed, so a word of 0xFFFFFFFF reads as -1 and is stored as 5.
      l.props.setWord(
          own, static_cast<std::uint32_t>(std::max(static_cast<std::int32_t>(value.word), kMinGradientBorderWidth)));
      break;
    case label::kBackPictureMode:
      l.props.setWord(own, clampChoice(value.word, 2));
      break;
    case label::kGradientBackMode:
      l.props.setWord(own, clampChoice(value.word, 8));
      break;
    case label::kHorizontalAlign:
    case label::kVerticalAlign:
      l.props.setWord(own, clampChoice(value.word, 2));
      break;
    case label::kWordWrap:
      l.props.setWord(own, value.word != 0);
      break;
    default:
      storeProperty(l.props, own, value);
      break;
  }
  // Follow-ups after storing: Caption updates the window text, Font rebuilds the font, and Picture
  // or BackColour drops the cached bitmap so the next paint decodes it again.
  if (own == label::kCaption) pw::setWindowText(l.window, l.props.text(label::kCaption));
  if (own == label::kFont) l.makeFont();
  if (own == label::kBackPicture || own == label::kBackColour) {
    l.backPicture = pw::Bitmap();
    l.backPictureDecoded = false;
  }
}

pw::MessageResult procedure(pw::WindowHandle w, std::uint32_t id, pw::MessageParam a, pw::MessageParam c) {
  Label* l = controlOf<Label>(w);
  if (!l) return pw::defaultProcedure(w, id, a, c);
  switch (id) {
    case pw::msg::kPaint:
      paint(*l, a, c);
      return 0;
    case kLabelFeedbackMessage: {
      // Both message parameters are passed as the event's arguments; the result is the handler's
      // value, or 0 when there is none.
      const std::uint32_t args[] = {static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(c)};
      std::uint32_t formId = l->formId, itemId = l->itemId;
      return static_cast<std::int32_t>(raiseControlEvent(formId, itemId, 0, args).value_or(0));
    }
    case pw::msg::kFinalDestroy:
      endControl(w, l);
      return 0;
    default:
      return pw::defaultProcedure(w, id, a, c);
  }
}

forms::ControlWindow create(const forms::CreateControlParams& p) {
  auto props = readProperties(forms::kLabelType, p.unitData);
  if (!props) return 0;
  auto* l = new Label;
  l->formId = p.formId;
  l->itemId = p.itemId;
  l->props = std::move(*props);
  // Values come in range whatever the record held.
  for (int own : {label::kTextEffect, label::kBorder, label::kGradientBorderWidth, label::kBackPictureMode,
                  label::kGradientBackMode, label::kHorizontalAlign, label::kVerticalAlign, label::kWordWrap})
    setValue(*l, own, propertyOf(l->props, own));
  l->makeFont();
  ensureClass(kLabelClass, procedure);
  // The Label pointer travels as window creation data and Caption becomes the initial window text.
  // When creation fails, no window holds the Label, so it is deleted here.
  l->window = createControlWindow(kLabelClass, p, reinterpret_cast<std::intptr_t>(l), l->props.text(label::kCaption));
  if (!l->window) {
    delete l;
    return 0;
  }
  return l->window;
}

int setProperty(forms::ControlWindow w, int own, const forms::PropertyValue& value, int* out) {
  if (out) *out = 0;
  Label* l = controlOf<Label>(w);
  // Accepts property numbers 0 through kDataField; the result and *out are always 0.
  if (!l || own < 0 || own > label::kDataField) return 0;
  setValue(*l, own, value);
  pw::invalidateRect(w, nullptr, false);
  return 0;
}

bool getProperty(forms::ControlWindow w, int own, forms::PropertyValue* out) {
  Label* l = controlOf<Label>(w);
  if (!l || !out || own < 0 || own > label::kDataField) return false;
  *out = propertyOf(l->props, own);
  return true;
}

forms::Bytes getAll(forms::ControlWindow w) {
  Label* l = controlOf<Label>(w);
  return l ? forms::writeUnitData(l->props) : forms::Bytes{};
}

}  // namespace

ControlOperation labelInterface(std::int32_t operation) {
  return forms::ControlOperations{create, setProperty, getAll, getProperty}(operation);
}

}  // namespace qelto::controls
