/*
 * Keeps each picture button's state with its window and turns the window messages into calls on
 * the shared button state functions. Those functions return an outcome, and apply() carries it out
 * in three steps: the mouse capture, a repaint when the visual state changed, and event 0 for a
 * click. Each of the four picture properties is kept decoded as a bitmap in its own slot.
 * pictureToDraw picks the slot to show from the visual state, the enabled flag and which slots are
 * filled. When a region colour is set, the window is cut to the shape of that picture, so the
 * shape follows every change of picture.
 */
#include "controls/pic_btn.h"

#include <array>

#include "controls/control_support.h"
#include "controls/pic_btn_state.h"
#include "forms/component_types.h"
#include "pictures/rendering.h"
#include "platform/window_paint.h"
#include "platform/window_shape.h"

namespace qelto::controls {

namespace {

namespace pw = qelto::platform;
namespace picbtn = forms::picbtn;

// setProperty gets the slot as own minus kNormalPicture, and buildBitmap looks the property up
// here, so the two agree only while the four picture properties are numbered consecutively in this
// slot order.
constexpr int kPictureOwn[4] = {picbtn::kNormalPicture, picbtn::kHoverPicture, picbtn::kPressedPicture,
                                picbtn::kDisabledPicture};

// One per window; controlOf finds it again through the pointer handed to createControlWindow.
struct PicBtn {
  pw::WindowHandle window = 0;
  std::uint32_t formId = 0, itemId = 0;
  forms::UnitData props;
  PicBtnState state;
  // An empty Bitmap marks a slot without a usable picture (no bytes, or bytes that did not
  // convert); present() turns these into the flags pictureToDraw reads.
  std::array<pw::Bitmap, 4> bitmaps;
  pw::Colour formBackground = 0;

  std::array<bool, 4> present() const {
    return {bool(bitmaps[0]), bool(bitmaps[1]), bool(bitmaps[2]), bool(bitmaps[3])};
  }
  // Null when pictureToDraw finds nothing, e.g. an enabled button in the Normal state with no
  // normal picture; a Pressed button without a pressed picture falls back to slot 0 when that slot
  // is filled.
  const pw::Bitmap* bitmapToDraw() const {
    int slot = pictureToDraw(state.visual, pw::isEnabled(window), present());
    return slot < 0 ? nullptr : &bitmaps[static_cast<std::size_t>(slot)];
  }
  // Pictures are converted against the form's background colour, read once at creation.
  void buildBitmap(int slot) {
    auto bytes = props.bytes(kPictureOwn[slot]);
    bitmaps[static_cast<std::size_t>(slot)] =
        bytes.empty() ? pw::Bitmap() : pictures::PictureBytesToBitmap(bytes.data(), bytes.size(), formBackground);
  }
};

// Cuts the window to the non-key pixels of the picture it draws, or gives it
// back its rectangle; then repaints it all.
void applyRegion(PicBtn& b) {
  // kDefaultColour means no shaping; the window keeps its rectangle.
  pw::Colour key = b.props.word(picbtn::kRegionColour);
  std::optional<pw::Region> shape;
  if (key != pw::kDefaultColour)
    if (const pw::Bitmap* bitmap = b.bitmapToDraw(); bitmap && *bitmap) shape = pictures::BitmapToRegion(*bitmap, key);
  pw::setWindowRegion(b.window, shape ? &*shape : nullptr, true);
  pw::invalidateRect(b.window, nullptr, true);
}

// applyRegion only invalidates; updateNow paints at once, so the new picture shows before further
// input is handled.
void refresh(PicBtn& b) {
  applyRegion(b);
  pw::updateNow(b.window);
}

// A repaint, and possibly a new region, only when the input actually moved the visual state.
void setVisual(PicBtn& b, VisualState before) {
  if (b.state.visual != before) refresh(b);
}

// The picture is copied at its own size from the top-left corner, not scaled to the client area.
void paint(PicBtn& b, pw::MessageParam first, pw::MessageParam second) {
  pw::PaintSession session(b.window, first, second);
  pw::DeviceContext& dc = session.dc();
  pw::Rect client = pw::clientRect(b.window);
  // Whatever the picture leaves uncovered shows black.
  pw::fillRect(dc, client, pw::Brush::solid(0));
  if (const pw::Bitmap* bitmap = b.bitmapToDraw(); bitmap && *bitmap)
    pw::bitBlt(dc, 0, 0, bitmap->width(), bitmap->height(), *bitmap, 0, 0, pw::kSrcCopy);
}

// Over the button: ours is the window under the point (inside its shape), or
// there is none there and the point lies in the client rectangle.
bool pointerOver(const PicBtn& b, pw::Point client) {
  // The region test needs coordinates relative to the window's outer rectangle, e.g. screen x 130
  // with the outer left at 100 gives 30.
  pw::Point screen = pw::clientToScreen(b.window, client);
  bool inside = pw::clientRect(b.window).contains(client);
  pw::WindowHandle under = pw::windowFromPoint(screen);
  if (under == 0) return inside;
  // Another window on top, or a point cut away by our own region (another window then lies under
  // it), means the pointer is not over the button.
  if (under != b.window) return false;
  auto shape = pw::windowRegion(b.window);
  pw::Rect outer = pw::screenRect(b.window);
  return !shape || shape->contains({screen.x - outer.left, screen.y - outer.top});
}

// The capture is changed before the repaint, and the click event is raised only after the new
// visual state has been drawn.
void apply(PicBtn& b, const PicBtnOutcome& out, VisualState before) {
  if (out.capture && pw::captureWindow() != b.window) pw::setCapture(b.window);
  if (out.release && pw::captureWindow() == b.window) pw::releaseCapture();
  setVisual(b, before);
  if (out.click) raiseControlEvent(b.formId, b.itemId, 0);
}

pw::MessageResult procedure(pw::WindowHandle w, std::uint32_t id, pw::MessageParam a, pw::MessageParam c) {
  PicBtn* b = controlOf<PicBtn>(w);
  if (!b) return pw::defaultProcedure(w, id, a, c);
  pw::Point p = pw::unpackPoint(c);
  // Kept so that apply can compare it with the state after the handler has run.
  VisualState before = b->state.visual;
  switch (id) {
    case pw::msg::kPaint:
      paint(*b, a, c);
      return 0;
    case pw::msg::kLeftButtonDown:
    // A double click counts as a press, so a quick second click still pushes the button.
    case pw::msg::kLeftButtonDoubleClick:
      apply(*b, onLeftDown(b->state, pw::clientRect(w).contains(p), pw::isEnabled(w)), before);
      return 0;
    case pw::msg::kMouseMove: {
      bool held = (pw::mouseKeyState(a) & pw::keystate::kLeftButton) != 0;
      // The pointer test asks the X server; skip it when the state cannot change.
      bool over = !b->state.toggle && pw::isEnabled(w) && pointerOver(*b, p);
      apply(*b, onMouseMove(b->state, over, held, pw::isEnabled(w)), before);
      return 0;
    }
    case pw::msg::kLeftButtonUp:
      apply(*b, onLeftUp(b->state, pw::clientRect(w).contains(p), pw::isEnabled(w)), before);
      return 0;
    // Enabling or disabling can change the slot drawn (the disabled picture), and with it the
    // shape, so both are redone.
    case pw::msg::kEnable:
      refresh(*b);
      return 0;
    case pw::msg::kFinalDestroy:
      endControl(w, b);
      return 0;
    default:
      return pw::defaultProcedure(w, id, a, c);
  }
}

// Fails with 0 when the properties do not read or no window can be made; the structure is deleted
// in that second case.
forms::ControlWindow create(const forms::CreateControlParams& p) {
  auto props = readProperties(forms::kPicBtnType, p.unitData);
  if (!props) return 0;
  auto* b = new PicBtn;
  b->formId = p.formId;
  b->itemId = p.itemId;
  b->props = std::move(*props);
  b->formBackground = formBackColour(p.formId);
  ensureClass(kPicBtnClass, procedure);
  b->window = createControlWindow(kPicBtnClass, p, reinterpret_cast<std::intptr_t>(b));
  if (!b->window) {
    delete b;
    return 0;
  }
  // toggle must be set before setChecked, which does nothing for a push button.
  b->state.toggle = b->props.word(picbtn::kButtonKind) == 1;
  for (int slot = 0; slot < 4; ++slot) b->buildBitmap(slot);
  applyRegion(*b);
  setChecked(b->state, b->props.word(picbtn::kChecked) != 0);
  return b->window;
}

int setProperty(forms::ControlWindow w, int own, const forms::PropertyValue& value, int* out) {
  if (out) *out = 0;
  PicBtn* b = controlOf<PicBtn>(w);
  if (!b) return 0;
  VisualState before = b->state.visual;
  switch (own) {
    case picbtn::kButtonKind: {
      // The stored kind alone decides toggle; a change does not reset the checked state or redraw.
      std::uint32_t kind = clampChoice(value.word, 1);
      b->props.setWord(own, kind);
      b->state.toggle = kind == 1;
      return 0;
    }
    case picbtn::kChecked:
      // The checked flag is stored as 0 or 1; a push button keeps the stored value but setChecked
      // ignores it.
      b->props.setWord(own, value.word != 0);
      setChecked(b->state, value.word != 0);
      setVisual(*b, before);
      return 0;
    case picbtn::kNormalPicture:
    case picbtn::kHoverPicture:
    case picbtn::kPressedPicture:
    case picbtn::kDisabledPicture: {
      int slot = own - picbtn::kNormalPicture;
      b->props.setBytes(own, value.bytes());
      b->buildBitmap(slot);
      // The normal slot always counts, since every other state can fall back to it; the other
      // slots are repainted only when they are the one being drawn.
      bool shows = slot == kNormalSlot || (slot == kHoverSlot && b->state.visual == VisualState::Hover) ||
                   (slot == kPressedSlot && b->state.visual == VisualState::Pressed) ||
                   (slot == kDisabledSlot && !pw::isEnabled(w));
      if (shows) refresh(*b);
      return 0;
    }
    case picbtn::kRegionColour:
      // An unchanged colour returns early and skips the reshape and repaint.
      if (b->props.word(own) == value.word) return 0;
      b->props.setWord(own, value.word);
      refresh(*b);
      return 0;
    default:
      return 0;
  }
}

bool getProperty(forms::ControlWindow w, int own, forms::PropertyValue* out) {
  PicBtn* b = controlOf<PicBtn>(w);
  if (!b || !out || own < 0 || own > picbtn::kRegionColour) return false;
  *out = propertyOf(b->props, own);
  // Clicks flip the live checked state without writing the property, so the live value is
  // reported.
  if (own == picbtn::kChecked) out->word = b->state.checked;
  return true;
}

forms::Bytes getAll(forms::ControlWindow w) {
  PicBtn* b = controlOf<PicBtn>(w);
  if (!b) return {};
  forms::UnitData data = b->props;
  // For the same reason, a toggle button saves its live checked state; a push button saves the
  // value as stored.
  if (b->state.toggle) data.setWord(picbtn::kChecked, b->state.checked);
  return forms::writeUnitData(data);
}

}  // namespace

ControlOperation picBtnInterface(std::int32_t operation) {
  return forms::ControlOperations{create, setProperty, getAll, getProperty}(operation);
}

// The class is checked first so that controlOf is never used on another control's window.
int picBtnVisualState(pw::WindowHandle window) {
  if (pw::className(window) != kPicBtnClass) return -1;
  PicBtn* b = controlOf<PicBtn>(window);
  return b ? static_cast<int>(b->state.visual) : -1;
}

}  // namespace qelto::controls
