/*
 * Implements a one-line link control that opens a web or mail address when clicked. create
 * registers the window class on first use, reads and clamps the property record, and stores each
 * window's state in a process-wide map keyed by window handle. The window procedure and the
 * property routines look their window up in that map. paint draws the caption, or the address when
 * there is no caption, in the normal, visited or hover colour. Mouse moves track hover using
 * pointer capture, and a left click opens the address built by linkAddress and withWebScheme. The
 * final-destroy message erases the entry before telling the runtime, and OpenLink and the test
 * queries reuse the same lookup.
 */
#include "controls/hyper_linker.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>

#include "forms/component_types.h"
#include "forms/engine.h"
#include "forms/unit_data.h"
#include "frame/runtime.h"
#include "platform/default_handler.h"
#include "platform/text_draw.h"
#include "platform/window.h"
#include "platform/window_icon_cursor.h"
#include "platform/window_paint.h"

namespace qelto::controls {

namespace pw = qelto::platform;
namespace hl = forms::hyperlinker;

namespace {

constexpr const char* kClass = "_QZ_HyperLinker";
constexpr std::string_view kMailto = "mailto:";

// Per-window state; unit holds the property values in schema order, indexed by the hl:: property
// numbers.
struct HyperLink {
  std::uint32_t formId = 0, itemId = 0;
  forms::UnitData unit;
  bool hover = false;
  bool visited = false;
  forms::Bytes scratch;  // the last property value read, valid until the next read
};

// Allocated on first call and never deleted, so the map is not destroyed along with other statics
// at exit.
std::map<pw::WindowHandle, std::unique_ptr<HyperLink>>& links() {
  static auto* m = new std::map<pw::WindowHandle, std::unique_ptr<HyperLink>>();
  return *m;
}

// Null for a window this file did not create, or one whose entry was already erased; procedure
// then falls back to default handling.
HyperLink* find(pw::WindowHandle w) {
  auto it = links().find(w);
  return it == links().end() ? nullptr : it->second.get();
}

const forms::UnitDataSchema& schema() { return *forms::unitDataSchema(forms::kHyperLinkerType); }

// The address without a web scheme added; openAddress applies withWebScheme afterwards.
std::string addressOf(const HyperLink& h) {
  return linkAddress(h.unit.integer(hl::kLinkKind), h.unit.text(hl::kMailAddress), h.unit.text(hl::kWebAddress));
}

// Frame styles of the Border property: none, or a sunken edge, or a plain line.
std::uint32_t borderStyle(std::int32_t border) {
  // After clampChoices, Border is 0..5: 0 gives no frame, 2 a plain line, and each of 1, 3, 4 and
  // 5 a sunken edge.
  switch (border) {
    case 0: return 0;
    case 2: return pw::style::kBorder;
    default: return pw::style::kClientEdge;
  }
}

// Invalidates the whole client area without erasing it; paint fills the update box with the back
// colour itself.
void repaint(pw::WindowHandle w) { pw::invalidateRect(w, nullptr, false); }

void paint(pw::WindowHandle w, HyperLink& h, pw::MessageParam a, pw::MessageParam b) {
  pw::PaintSession paint(w, a, b);
  if (paint.updateRegion().isEmpty()) return;
  pw::DeviceContext& dc = paint.dc();
  pw::fillRect(dc, paint.updateBox(), pw::Brush::solid(pw::resolveColour(h.unit.word(hl::kBackColour))));
  std::string text = pw::windowText(w);
  // With no caption, the raw address is shown: WebAddress for any nonzero LinkKind, otherwise
  // MailAddress without the "mailto:" prefix.
  if (text.empty())
    text = std::string(h.unit.integer(hl::kLinkKind) != 0 ? h.unit.text(hl::kWebAddress) : h.unit.text(hl::kMailAddress));
  dc.setBackgroundMode(pw::BackgroundMode::Transparent);
  // Hover takes precedence over visited, and visited over normal.
  pw::Colour colour = h.hover     ? h.unit.word(hl::kHoverColour)
                      : h.visited ? h.unit.word(hl::kVisitedColour)
                                  : h.unit.word(hl::kNormalColour);
  dc.setTextColour(pw::resolveColour(colour));
  auto font = h.unit.text(hl::kFont);
  // A Font property of any length other than 60 bytes draws with a default Font.
  dc.selectFont(font.size() == 60 ? pw::Font::fromBytes(font) : pw::Font());
  pw::Rect r = pw::clientRect(w);
  pw::drawText(dc, text, r, pw::kTextCentre | pw::kTextVCentre | pw::kTextSingleLine | pw::kTextNoClip | pw::kTextNoPrefix);
}

// When the pointer enters, the control sets hover and captures the mouse, so it keeps getting
// moves once the pointer leaves. The first move outside clears hover and releases capture. A move
// inside while hovering takes capture back if it was lost.
void mouseMove(pw::WindowHandle w, HyperLink& h, pw::MessageParam b) {
  bool inside = pw::clientRect(w).contains(pw::unpackPoint(b));
  if (h.hover && !inside) {
    h.hover = false;
    if (pw::captureWindow() == w) pw::releaseCapture();
    repaint(w);
  } else if (h.hover) {
    if (pw::captureWindow() != w) pw::setCapture(w);
  } else if (inside) {
    h.hover = true;
    repaint(w);
    pw::setCapture(w);
  }
}

pw::MessageResult procedure(pw::WindowHandle w, std::uint32_t id, pw::MessageParam a, pw::MessageParam b) {
  HyperLink* h = find(w);
  if (!h) return pw::defaultProcedure(w, id, a, b);
  switch (id) {
    case pw::msg::kPaint: paint(w, *h, a, b); return 0;
    case pw::msg::kMouseMove: mouseMove(w, *h, b); return 0;
    case pw::msg::kLeftButtonDown:
      // visited records only whether this click's open succeeded, and the control is repainted
      // only when it did.
      h->visited = openAddress(addressOf(*h));
      if (h->visited) repaint(w);
      return 0;
    case pw::msg::kCaptureChanged:
      // Capture taken away (another window, a menu): the pointer is no longer ours to track.
      if (h->hover && static_cast<pw::WindowHandle>(b) != w) {
        h->hover = false;
        repaint(w);
      }
      return 0;
    case pw::msg::kFinalDestroy: {
      // The ids are copied first because erase destroys *h; the runtime is notified only after the
      // entry is gone.
      std::uint32_t formId = h->formId, itemId = h->itemId;
      links().erase(w);
      runtimeNotify(forms::notifycode::kWindowDestroyed, formId, itemId);
      return 0;
    }
    default: return pw::defaultProcedure(w, id, a, b);
  }
}

void clampChoices(forms::UnitData& unit) {
  // Keeps LinkKind in 0..1 and Border in 0..5; for example, a stored Border of 9 becomes 5 and -1
  // becomes 0.
  unit.setWord(hl::kLinkKind, static_cast<std::uint32_t>(std::clamp(unit.integer(hl::kLinkKind), 0, 1)));
  unit.setWord(hl::kBorder, static_cast<std::uint32_t>(std::clamp(unit.integer(hl::kBorder), 0, 5)));
}

forms::ControlWindow create(const forms::CreateControlParams& p) {
  // Registration happens once per process, on the first create; the hand cursor is set on the
  // class, so every link window shows it.
  if (!pw::isClassRegistered(kClass)) {
    pw::registerClass({kClass, procedure, pw::classstyle::kDoubleClicks | pw::classstyle::kRedrawOnResize});
    pw::setClassCursor(kClass, pw::Cursor::standard(pw::StandardCursor::Hand));
  }
  auto unit = forms::readUnitData(schema(), p.unitData);
  // A record the schema cannot read creates no window and returns 0.
  if (!unit) return 0;
  clampChoices(*unit);
  pw::CreateParams cp;
  cp.className = kClass;
  cp.text = std::string(unit->text(hl::kCaption));
  cp.style = pw::style::kChild | pw::style::kClipSiblings | borderStyle(unit->integer(hl::kBorder)) |
             (p.style & (pw::style::kVisible | pw::style::kDisabled | pw::style::kTabStop));
  cp.rect = pw::Rect::fromSize(p.left, p.top, p.width, p.height);
  cp.parent = p.parent;
  cp.childId = p.childId;
  auto h = std::make_unique<HyperLink>();
  h->formId = p.formId;
  h->itemId = p.itemId;
  h->unit = std::move(*unit);
  // If creation fails, h is freed by its unique_ptr. Messages sent during creation find no map
  // entry yet and go to defaultProcedure.
  pw::WindowHandle w = pw::createWindow(cp);
  if (!w) return 0;
  links()[w] = std::move(h);
  return w;
}

// Caption, both addresses and Font are stored as bytes, and every other property as a word;
// choices are re-clamped after each store. An address change returns without a repaint when a
// caption exists, because the shown text does not change. The result and *out are always 0.
int setProperty(forms::ControlWindow w, int own, const forms::PropertyValue& value, int* out) {
  if (out) *out = 0;
  HyperLink* h = find(w);
  if (!h || own < 0 || own >= static_cast<int>(h->unit.values.size())) return 0;
  forms::UnitData& u = h->unit;
  switch (own) {
    case hl::kCaption:
    case hl::kMailAddress:
    case hl::kWebAddress:
    case hl::kFont: u.setBytes(own, value.bytes()); break;
    default: u.setWord(own, value.word); break;
  }
  clampChoices(u);
  switch (own) {
    case hl::kCaption: pw::setWindowText(w, u.text(hl::kCaption)); break;
    case hl::kMailAddress:
    case hl::kWebAddress:
      if (!u.text(hl::kCaption).empty()) return 0;
      break;
    case hl::kBorder:
      pw::setStyle(w, (pw::windowStyle(w) & ~(pw::style::kBorder | pw::style::kClientEdge)) |
                          borderStyle(u.integer(hl::kBorder)));
      break;
    default: break;
  }
  repaint(w);
  return 0;
}

bool getProperty(forms::ControlWindow w, int own, forms::PropertyValue* out) {
  HyperLink* h = find(w);
  if (!h || own < 0 || own >= static_cast<int>(h->unit.values.size())) return false;
  const forms::UnitValue& v = h->unit.values[static_cast<std::size_t>(own)];
  // Copied into scratch so the pointer in *out stays valid until the next getProperty on this
  // control; an empty value gives a null pointer with size 0.
  h->scratch = v.bytes;
  *out = forms::PropertyValue{v.word, 0, h->scratch.empty() ? nullptr : h->scratch.data(),
                              static_cast<std::uint32_t>(h->scratch.size())};
  return true;
}

forms::Bytes getAll(forms::ControlWindow w) {
  HyperLink* h = find(w);
  // An unknown window gives an empty record.
  return h ? forms::writeUnitData(h->unit) : forms::Bytes{};
}

}  // namespace

ControlOperation hyperLinkerInterface(std::int32_t number) {
  return forms::ControlOperations{create, setProperty, getAll, getProperty}(number);
}

// For kind 0, mail "x@y" gives "mailto:x@y", and empty mail gives "". Any nonzero kind returns
// WebAddress as is, even when it is empty.
std::string linkAddress(std::int32_t linkKind, std::string_view mailAddress, std::string_view webAddress) {
  if (linkKind != 0) return std::string(webAddress);
  if (mailAddress.empty()) return {};
  return std::string(kMailto) + std::string(mailAddress);
}

std::string withWebScheme(std::string_view address) {
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  std::size_t colon = address.find(':');
  bool scheme = colon != std::string_view::npos && colon > 0 && letter(address[0]) &&
                std::all_of(address.begin(), address.begin() + static_cast<std::ptrdiff_t>(colon), [&](char c) {
                  return letter(c) || digit(c) || c == '+' || c == '-' || c == '.';
                });
  if (scheme) {
    // "host:port" followed by nothing, a path, a query or a fragment is no scheme.
    std::size_t end = colon + 1;
    while (end < address.size() && digit(address[end])) ++end;
    bool port = end > colon + 1 && (end == address.size() || std::string_view("/?#").find(address[end]) != std::string_view::npos);
    if (!port) return std::string(address);
  }
  return "http://" + std::string(address);
}

bool openAddress(std::string_view address) {
  if (address.empty()) return false;
  std::string full = withWebScheme(address);
  // The web-page handler is tried only when the default handler fails.
  return pw::openWithDefaultHandler(full) || pw::openWithWebPageHandler(full);
}

void OpenLink(TypedValue*, int argCount, TypedValue* args) {
  // Does nothing without at least one item-reference argument, or when the item has no window or
  // its window is not a hyperlink here.
  if (argCount < 1 || !args || args[0].type != type::kItemRef) return;
  pw::WindowHandle w = forms::Engine::instance().itemWindow(args[0].low, args[0].high);
  if (HyperLink* h = w ? find(w) : nullptr) openAddress(addressOf(*h));
}

bool hyperLinkVisited(pw::WindowHandle window) {
  HyperLink* h = find(window);
  return h && h->visited;
}

bool hyperLinkHovered(pw::WindowHandle window) {
  HyperLink* h = find(window);
  return h && h->hover;
}

}  // namespace qelto::controls
