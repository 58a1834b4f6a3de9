/*
 * Draws and measures GBK-encoded text by converting it to UTF-8 and laying it out with Pango on a
 * cairo context made over the device context's bitmap. drawText first runs the text through
 * prepare, which handles line breaks and "&" prefixes. It then builds a layout that carries the
 * font's underline and strike-out plus the prefix underline, and either only measures the block or
 * places and draws it in the rectangle. textExtent and textOut skip prepare, so their "&"
 * characters stay as they are. The drawing calls report the area they touched through noteDamage
 * and release every layout they create.
 */
#include "platform/text_draw.h"

#include <pango/pangocairo.h>

#include <cmath>
#include <string>

#include "platform/gbk.h"

namespace qelto::platform {

namespace {

// Offsets are byte indices into utf8, as Pango attributes use; -1 means no underlined character.
struct PreparedText {
  std::string utf8;
  int underlineStart = -1;  // byte range of the prefix-underlined character
  int underlineEnd = -1;
};

// UTF-8 text with line breaks and "&" prefixes handled by the format.
PreparedText prepare(std::string_view gbkText, unsigned format) {
  std::string in = gbk::toUtf8(gbkText);
  PreparedText out;
  out.utf8.reserve(in.size());
  bool singleLine = format & kTextSingleLine;
  bool prefixes = !(format & kTextNoPrefix);
  // Example: "A\r\nB" becomes "A\nB", or "AB" with kTextSingleLine.
  for (std::size_t i = 0; i < in.size(); ++i) {
    char c = in[i];
    if (c == '\r' || c == '\n') {
      if (singleLine) continue;
      // CR LF counts as one break.
      if (c == '\r' && i + 1 < in.size() && in[i + 1] == '\n') ++i;
      out.utf8 += '\n';
      continue;
    }
    // "&&" gives "&", and "&F" gives an underlined "F".
    if (c == '&' && prefixes) {
      if (i + 1 >= in.size()) continue;  // a lone trailing "&" is dropped
      if (in[i + 1] == '&') {
        out.utf8 += '&';
        ++i;
        continue;
      }
      // The next character is shown underlined (the first marked one only).
      std::size_t len = 1;
      // The sequence length comes from the lead byte: 0xF0 and up is 4 bytes, 0xE0 is 3, 0xC0 is
      // 2, otherwise 1. It is clipped to the bytes left. Example: "&中" has lead byte 0xE4, so 3
      // bytes are underlined.
      auto lead = static_cast<unsigned char>(in[i + 1]);
      if (lead >= 0xF0) len = 4;
      else if (lead >= 0xE0) len = 3;
      else if (lead >= 0xC0) len = 2;
      len = std::min(len, in.size() - (i + 1));
      // Later marked characters still lose their "&" but are not underlined.
      if (out.underlineStart < 0) {
        out.underlineStart = static_cast<int>(out.utf8.size());
        out.underlineEnd = out.underlineStart + static_cast<int>(len);
      }
      out.utf8.append(in, i + 1, len);
      i += len;
      continue;
    }
    out.utf8 += c;
  }
  return out;
}

PangoLayout* makeLayout(const Font& font, const PreparedText& text) {
  PangoLayout* layout = pango_layout_new(textContext());
  pango_layout_set_font_description(layout, font.description());
  pango_layout_set_text(layout, text.utf8.data(), static_cast<int>(text.utf8.size()));
  PangoAttrList* attrs = pango_attr_list_new();
  // The font's underline and strike-out attributes keep their default range, which covers the
  // whole text.
  if (font.underline()) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
  if (font.strikeOut()) pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
  if (text.underlineStart >= 0) {
    PangoAttribute* u = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
    u->start_index = static_cast<guint>(text.underlineStart);
    u->end_index = static_cast<guint>(text.underlineEnd);
    pango_attr_list_insert(attrs, u);
  }
  // The layout keeps its own reference to the list, so it is released here.
  pango_layout_set_attributes(layout, attrs);
  pango_attr_list_unref(attrs);
  return layout;
}

void setColour(cairo_t* cr, Colour c) {
  // Colour components from 0 to 255 are scaled to cairo's 0 to 1.
  cairo_set_source_rgb(cr, redOf(c) / 255.0, greenOf(c) / 255.0, blueOf(c) / 255.0);
}

// A cairo context on the device context's surface, clipped to where it may draw.
cairo_t* beginCairo(const DeviceContext& dc) {
  // The clip is the union of the region's rectangles, and the caller destroys the context.
  cairo_t* cr = cairo_create(dc.bitmap().surface());
  Region clip = dc.effectiveClip();
  for (const Rect& r : clip.rects()) cairo_rectangle(cr, r.left, r.top, r.width(), r.height());
  cairo_clip(cr);
  return cr;
}

// Shows the layout at (x, y), turned by the font's angle around that point.
void showLayout(DeviceContext& dc, cairo_t* cr, PangoLayout* layout, double x, double y, int w, int h) {
  // The angle is negated because cairo turns clockwise in y-down space. The opaque box is turned
  // with the text.
  double angle = dc.font().angleDegrees();
  cairo_save(cr);
  cairo_translate(cr, x, y);
  if (angle != 0) cairo_rotate(cr, -angle * M_PI / 180.0);
  if (dc.backgroundMode() == BackgroundMode::Opaque) {
    setColour(cr, dc.backgroundColour());
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_fill(cr);
  }
  setColour(cr, dc.textColour());
  pango_cairo_show_layout(cr, layout);
  cairo_restore(cr);
}

}  // namespace

int drawText(DeviceContext& dc, std::string_view gbkText, Rect& rect, unsigned format) {
  // An empty text with kTextCalcRect collapses the rectangle to zero size at its top-left.
  if (gbkText.empty()) {
    if (format & kTextCalcRect) {
      rect.right = rect.left;
      rect.bottom = rect.top;
    }
    return 0;
  }
  PreparedText text = prepare(gbkText, format);
  PangoLayout* layout = makeLayout(dc.font(), text);
  // The wrap width is the rectangle's width, at least 1 pixel, in Pango units.
  bool wrap = (format & kTextWordBreak) && !(format & kTextSingleLine);
  if (wrap) {
    pango_layout_set_width(layout, std::max(1, rect.width()) * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  }
  // kTextCentre wins when kTextRight is also set.
  PangoAlignment align = (format & kTextCentre) ? PANGO_ALIGN_CENTER : (format & kTextRight) ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT;
  pango_layout_set_alignment(layout, align);
  PangoRectangle ink, logical;
  pango_layout_get_pixel_extents(layout, &ink, &logical);
  int textW = logical.width, textH = logical.height;

  if (format & kTextCalcRect) {
    // Example: with a 100-wide rectangle, a 250-wide text gives right = left + 250 when not
    // wrapped, or left + 100 when wrapped.
    rect.right = rect.left + (wrap ? std::min(textW, rect.width()) : textW);
    rect.bottom = rect.top + textH;
    g_object_unref(layout);
    return textH;
  }
  // Without a bitmap nothing is drawn and 0 is returned.
  if (!dc.bitmap()) {
    g_object_unref(layout);
    return 0;
  }

  // Where the text block goes in the rectangle. A wrapped layout has the
  // rectangle's width and aligns its lines itself.
  double x = rect.left;
  // Example: for a rectangle 0 to 100 with textW 31, centring gives x = floor(69 / 2) = 34.
  // logical.x is subtracted so the logical box's left edge lands on x.
  if (!wrap) {
    if (format & kTextCentre)
      x = rect.left + std::floor((rect.width() - textW) / 2.0);
    else if (format & kTextRight)
      x = rect.right - textW;
    x -= logical.x;
  }
  double y = rect.top;
  // Vertical placement applies only to single-line text; other text starts at the top.
  if (format & kTextSingleLine) {
    if (format & kTextVCentre)
      y = rect.top + std::floor((rect.height() - textH) / 2.0);
    else if (format & kTextBottom)
      y = rect.bottom - textH;
  }

  cairo_t* cr = beginCairo(dc);
  // This clip is intersected with the device context's clip.
  if (!(format & kTextNoClip)) {
    cairo_rectangle(cr, rect.left, rect.top, rect.width(), rect.height());
    cairo_clip(cr);
  }
  int boxW = wrap ? rect.width() : textW;
  showLayout(dc, cr, layout, x, y, boxW, textH);
  cairo_destroy(cr);
  // Without clipping the box may spill past the rectangle, so both are united. Turned text may
  // land anywhere, so the whole context is marked.
  Rect drawn = (format & kTextNoClip) ? Rect::fromSize(static_cast<int>(x), static_cast<int>(y), boxW, textH).unite(rect)
                                       : rect;
  if (dc.font().angleDegrees() != 0) drawn = Rect{0, 0, dc.size().width, dc.size().height};
  dc.noteDamage(drawn);
  g_object_unref(layout);
  return textH;
}

// The text skips prepare, so each "&" counts as a visible character.
Size textExtent(const DeviceContext& dc, std::string_view gbkText) {
  if (gbkText.empty()) return {0, 0};
  PreparedText text{gbk::toUtf8(gbkText)};
  PangoLayout* layout = makeLayout(dc.font(), text);
  PangoRectangle logical;
  pango_layout_get_pixel_extents(layout, nullptr, &logical);
  g_object_unref(layout);
  return {logical.width, logical.height};
}

void textOut(DeviceContext& dc, int x, int y, std::string_view gbkText) {
  if (gbkText.empty() || !dc.bitmap()) return;
  PreparedText text{gbk::toUtf8(gbkText)};
  PangoLayout* layout = makeLayout(dc.font(), text);
  PangoRectangle logical;
  pango_layout_get_pixel_extents(layout, nullptr, &logical);
  cairo_t* cr = beginCairo(dc);
  // The opaque background box is the text's logical size.
  showLayout(dc, cr, layout, x, y, logical.width, logical.height);
  cairo_destroy(cr);
  dc.noteDamage(dc.font().angleDegrees() != 0 ? Rect{0, 0, dc.size().width, dc.size().height}
                                              : Rect::fromSize(x, y, logical.width, logical.height));
  g_object_unref(layout);
}

}  // namespace qelto::platform
