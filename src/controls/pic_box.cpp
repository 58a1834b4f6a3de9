/*
 * Implements a picture box that shows a still bitmap or plays an animated GIF through GifPlayer.
 * loadPicture rebuilds the display state whenever Picture changes, or Animate changes on a GIF: it
 * stops the old player, takes a new generation number and decodes the bytes. The first paint
 * starts the player. Its callback posts a frame message carrying the generation and frame number,
 * and the procedure draws that frame straight to the window DC when the generation matches and the
 * window is visible. Each drawn frame is recorded for picBoxShownFrames. Paint draws the border,
 * the background colour and the picture according to DisplayMode.
 */
#include "controls/pic_box.h"

#include <atomic>
#include <deque>
#include <memory>

#include "controls/control_paint.h"
#include "controls/control_support.h"
#include "controls/gif_player.h"
#include "forms/component_types.h"
#include "pictures/picture.h"
#include "pictures/rendering.h"
#include "platform/message_queue.h"
#include "platform/screen_metrics.h"
#include "platform/window_paint.h"

namespace qelto::controls {

namespace {

namespace pw = qelto::platform;
namespace picbox = forms::picbox;

// Upper size of the shown-frame history; past it, the oldest record is dropped.
constexpr std::size_t kShownFramesKept = 512;

// Every player gets a number of its own, so that a frame posted by a player
// that is gone is never taken for one of the current player.
std::atomic<std::uintptr_t> g_generations{0};

struct PicBox {
  pw::WindowHandle window = 0;
  std::uint32_t formId = 0, itemId = 0;
  forms::UnitData props;
  // Taken from Animate at create; setProperty changes it only while Picture holds a GIF.
  bool animation = true;
  pw::Colour background = 0;
  pw::Bitmap still;
  std::unique_ptr<GifPlayer> player;
  std::uintptr_t generation = 0;
  std::uint64_t lastShownFrame = 0;  // of the current player
  // Each record holds the frame number, the message clock and the canvas's centre pixel.
  std::deque<ShownFrame> shown;

  std::uint32_t word(int own) const { return props.word(own); }
  // DisplayMode clamped to 0..2.
  std::uint32_t mode() const { return clampChoice(word(picbox::kDisplayMode), 2); }
};

void stopPlayer(PicBox& b) {
  if (b.player) b.player->stop();
}

bool isGif(std::span<const std::uint8_t> bytes) {
  return pictures::DetectPictureFormat(bytes.data(), bytes.size()) == pictures::KindGif;
}

// Stops the player, drops the picture and takes the new one from Picture.
void loadPicture(PicBox& b) {
  stopPlayer(b);
  b.player.reset();
  b.still = pw::Bitmap();
  // Taking a new generation before opening the new player makes frame messages already queued by
  // the old player fail the check in procedure.
  b.generation = ++g_generations;
  b.lastShownFrame = 0;
  auto bytes = b.props.bytes(picbox::kPicture);
  if (!bytes.empty()) {
    // A GIF with animation off is decoded like any other picture, as a still.
    if (isGif(bytes) && b.animation) {
      b.player = GifPlayer::open(bytes, b.background);
      // A single-frame GIF keeps its first frame as a still and drops the player, so nothing
      // plays; if open fails, there is no player and no still.
      if (b.player && b.player->singleFrame()) {
        b.still = b.player->firstFrame();
        b.player.reset();
      }
    } else {
      b.still = pictures::PictureBytesToBitmap(bytes.data(), bytes.size(), b.background);
    }
  }
  pw::invalidateRect(b.window, nullptr, true);
}

// Border width by style: 0 gives 0, 3 or 5 gives 1, and 1, 2 or 4 gives 2. Frame messages use this
// rectangle because they draw outside paint.
pw::Rect innerRect(const PicBox& b) {
  pw::Rect client = pw::clientRect(b.window);
  int style = static_cast<int>(clampChoice(b.word(picbox::kBorder), 5));
  int width = style == 0 ? 0 : style == 3 || style == 5 ? 1 : 2;
  return client.inflate(-width, -width);
}

// Draws a picture into the inner rectangle by the display mode.
void drawByMode(pw::DeviceContext& dc, const pw::Bitmap& picture, const pw::Rect& inner, std::uint32_t mode) {
  if (!picture || inner.isEmpty()) return;
  pw::Region clip(inner);
  dc.selectClipRegion(&clip);
  // Halftone stretching is used only above 16 bits per pixel.
  dc.setStretchMode(pw::displayBitsPerPixel() > 16 ? pw::StretchMode::Halftone : pw::StretchMode::ColourOnColour);
  // Mode 1 stretches the picture to inner, 2 fits it, and 0 draws it at natural size from the
  // top-left, clipped to inner. A same-size target takes the plain copy below, which is always the
  // case in mode 0.
  pw::Rect at = mode == 1   ? inner
                : mode == 2 ? fittedRect(inner, picture.size())
                            : pw::Rect::fromSize(inner.left, inner.top, picture.width(), picture.height());
  if (at.width() == picture.width() && at.height() == picture.height())
    pw::bitBlt(dc, at.left, at.top, at.width(), at.height(), picture, 0, 0, pw::kSrcCopy);
  else if (!at.isEmpty())
    pw::stretchBlt(dc, at.left, at.top, at.width(), at.height(), picture, 0, 0, picture.width(), picture.height(),
                   pw::kSrcCopy);
  dc.selectClipRegion(nullptr);
}

void startPlayer(PicBox& b) {
  // Paint calls this every time; it acts only when a player exists and is not already playing.
  if (!b.player || b.player->playing()) return;
  pw::WindowHandle window = b.window;
  std::uintptr_t generation = b.generation;
  // The callback captures the handle and generation by value and only posts a message; all drawing
  // happens when the window procedure handles it.
  b.player->start([window, generation](std::uint64_t frame) {
    pw::postMessage(window, kPlayerFrameMessage, static_cast<pw::MessageParam>(generation),
                    static_cast<pw::MessageParam>(frame));
  });
}

void showCanvas(PicBox& b, pw::DeviceContext& dc) {
  b.player->show([&](const pw::Bitmap& canvas, std::uint64_t frame) {
    // A GUI thread that lags behind takes several frame messages at once: the
    // first shows the newest frame, the others find it on the screen already.
    if (frame != 0 && frame == b.lastShownFrame) return;
    drawByMode(dc, canvas, innerRect(b), b.mode());
    // Frame 0 is drawn but neither recorded nor used for the repeat check.
    if (frame == 0) return;
    b.lastShownFrame = frame;
    b.shown.push_back({frame, pw::messageClock(), canvas.pixel(canvas.width() / 2, canvas.height() / 2)});
    if (b.shown.size() > kShownFramesKept) b.shown.pop_front();
  });
}

void paint(PicBox& b, pw::MessageParam first, pw::MessageParam second) {
  pw::PaintSession session(b.window, first, second);
  pw::DeviceContext& dc = session.dc();
  pw::Rect client = pw::clientRect(b.window);
  pw::Rect inner = drawBorder(dc, client, static_cast<int>(clampChoice(b.word(picbox::kBorder), 5)));
  pw::fillRect(dc, inner, pw::Brush::solid(b.background));
  if (b.player) {
    // The first paint starts the player; every paint shows its canvas.
    startPlayer(b);
    // Paint redraws the current canvas without adding to the shown history.
    b.player->show([&](const pw::Bitmap& canvas, std::uint64_t) { drawByMode(dc, canvas, inner, b.mode()); });
  } else {
    drawByMode(dc, b.still, inner, b.mode());
  }
}

pw::MessageResult procedure(pw::WindowHandle w, std::uint32_t id, pw::MessageParam a, pw::MessageParam c) {
  PicBox* b = controlOf<PicBox>(w);
  if (!b) return pw::defaultProcedure(w, id, a, c);
  switch (id) {
    case pw::msg::kPaint:
      paint(*b, a, c);
      return 0;
    case kPlayerFrameMessage:
      // A frame message is ignored without a player, from an older generation, or while the window
      // is hidden.
      if (b->player && static_cast<std::uintptr_t>(a) == b->generation && pw::isVisible(w)) {
        pw::DeviceContext dc = pw::windowDC(w);
        showCanvas(*b, dc);
      }
      return 0;
    case pw::msg::kDestroy:
      // Stopping at destroy keeps the player from posting more frames; the state itself is
      // released at final destroy.
      stopPlayer(*b);
      return pw::defaultProcedure(w, id, a, c);
    case pw::msg::kFinalDestroy:
      endControl(w, b);
      return 0;
    default:
      return pw::defaultProcedure(w, id, a, c);
  }
}

forms::ControlWindow create(const forms::CreateControlParams& p) {
  auto props = readProperties(forms::kPicBoxType, p.unitData);
  if (!props) return 0;
  auto* b = new PicBox;
  b->formId = p.formId;
  b->itemId = p.itemId;
  b->props = std::move(*props);
  b->props.setWord(picbox::kBorder, clampChoice(b->word(picbox::kBorder), 5));
  b->props.setWord(picbox::kDisplayMode, clampChoice(b->word(picbox::kDisplayMode), 2));
  b->animation = b->word(picbox::kAnimate) != 0;
  // Resolved once here and again only when BackColour is set.
  b->background = pw::resolveColour(b->word(picbox::kBackColour));
  ensureClass(kPicBoxClass, procedure);
  b->window = createControlWindow(kPicBoxClass, p, reinterpret_cast<std::intptr_t>(b));
  if (!b->window) {
    delete b;
    return 0;
  }
  // Loaded after the window exists, because loadPicture invalidates the window and the player's
  // callback needs its handle.
  loadPicture(*b);
  return b->window;
}

int setProperty(forms::ControlWindow w, int own, const forms::PropertyValue& value, int* out) {
  if (out) *out = 0;
  PicBox* b = controlOf<PicBox>(w);
  if (!b || own < 0 || own > picbox::kDataField) return 0;
  switch (own) {
    case picbox::kBorder:
      b->props.setWord(own, clampChoice(value.word, 5));
      pw::invalidateRect(w, nullptr, true);
      break;
    case picbox::kBackColour:
      b->props.setWord(own, value.word);
      b->background = pw::resolveColour(value.word);
      pw::invalidateRect(w, nullptr, true);
      break;
    case picbox::kPicture:
      b->props.setBytes(own, value.bytes());
      loadPicture(*b);
      break;
    case picbox::kDisplayMode: {
      std::uint32_t mode = clampChoice(value.word, 2);
      // The box repaints at once only when the clamped mode actually changed.
      bool changed = mode != b->word(own);
      b->props.setWord(own, mode);
      if (changed) {
        pw::invalidateRect(w, nullptr, true);
        pw::updateNow(w);
      }
      break;
    }
    case picbox::kAnimate:
      b->props.setWord(own, value.word != 0);
      // A GIF plays again from its start, or shows its first frame still.
      if (isGif(b->props.bytes(picbox::kPicture))) {
        b->animation = value.word != 0;
        loadPicture(*b);
      }
      break;
    default:
      storeProperty(b->props, own, value);
      break;
  }
  return 0;
}

bool getProperty(forms::ControlWindow w, int own, forms::PropertyValue* out) {
  PicBox* b = controlOf<PicBox>(w);
  if (!b || !out || own < 0 || own > picbox::kDataField) return false;
  *out = propertyOf(b->props, own);
  return true;
}

forms::Bytes getAll(forms::ControlWindow w) {
  PicBox* b = controlOf<PicBox>(w);
  return b ? forms::writeUnitData(b->props) : forms::Bytes{};
}

}  // namespace

ControlOperation picBoxInterface(std::int32_t operation) {
  return forms::ControlOperations{create, setProperty, getAll, getProperty}(operation);
}

std::vector<ShownFrame> picBoxShownFrames(pw::WindowHandle window) {
  // The class name is checked first, so any other window gives an empty list.
  PicBox* b = pw::className(window) == kPicBoxClass ? controlOf<PicBox>(window) : nullptr;
  return b ? std::vector<ShownFrame>(b->shown.begin(), b->shown.end()) : std::vector<ShownFrame>{};
}

bool picBoxPlaying(pw::WindowHandle window) {
  PicBox* b = pw::className(window) == kPicBoxClass ? controlOf<PicBox>(window) : nullptr;
  return b && b->player && b->player->playing();
}

}  // namespace qelto::controls
