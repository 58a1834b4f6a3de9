// Loads and destroys a form holding every drawn control 1000 times — picture
// buttons with pictures, labels with a font and a background picture, push
// buttons, picture boxes with a still picture and a playing GIF — and
// reports the process's resident memory and its growth per cycle after a
// warm-up. Run on a display: tests/support/on-display.sh DIR build/bench/controls/controls_memory_bench [cycles]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <span>
#include <vector>

#include "controls/drawn_controls.h"
#include "controls/pic_box.h"
#include "forms/component_types.h"
#include "forms/engine.h"
#include "forms/frame_binding.h"
#include "forms/unit_data.h"
#include "frame/runtime.h"
#include "frame/values.h"
#include "platform/message_loop.h"
#include "platform/message_queue.h"
#include "platform/window.h"
#include "test_pictures.h"

// The compiled description of the forms, handed with its length to loadDescription in main.
extern const std::uint8_t bench_forms[];
extern const std::uint32_t bench_formsLength;

namespace {

using namespace qelto;
namespace ct = qelto::controls::testing;

// Each name listed in the included file becomes a handler that returns an empty result, so events
// the forms raise during a cycle do no work of their own.
#define QELTO_HANDLER(name) \
  forms::HandlerResult name(std::span<const std::uint64_t>) { return {}; }
#include "bench_forms_handlers.inc"
#undef QELTO_HANDLER

// The same included file expanded a second time, so the addresses follow the handlers' order; the
// table and its count go to loadDescription.
const void* const kHandlers[] = {
#define QELTO_HANDLER(name) reinterpret_cast<const void*>(&name),
#include "bench_forms_handlers.inc"
#undef QELTO_HANDLER
};

// The form loaded, written to and destroyed in every cycle, and whose item window is looked up.
constexpr std::uint32_t kShowcase = 0x52010001;
// Added to each property index taken from forms::picbtn, forms::label and forms::picbox before the
// write.
constexpr int kOwn = 8;

// The second field of statm is the resident size in pages, turned into KiB by the page size: 1000
// pages of 4096 bytes give 4000 KiB.
long residentKiB() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Handles pending messages until the message clock has advanced by ms, sleeping 1 ms between
// passes, so timers such as the animation's get their turn.
void pump(int ms) {
  auto end = platform::messageClock() + static_cast<std::uint32_t>(ms);
  while (platform::messageClock() < end) {
    platform::processPendingMessages();
    usleep(1000);
  }
}

// Copies the bytes into a runtime binary block, writes it as a pointer value split into low and
// high words, and frees the block once the write has returned.
void writeBytes(std::uint32_t item, int index, const std::vector<std::uint8_t>& bytes) {
  std::uint8_t* block = newBinary(bytes);
  TypedValue v = makePointer(type::kBinary, block);
  forms::Engine::instance().writeProperty(kShowcase, item, index, 0, v.low, v.high);
  runtimeFree(block);
}

// One cycle loads the form, gives five controls their pictures, waits for the animation and
// destroys the form; a failed load aborts, so a run of empty cycles is never reported as a result.
void cycle(const std::vector<std::uint8_t>& bmp, const std::vector<std::uint8_t>& gif) {
  forms::LoadFormRequest r{kShowcase, 0, 0};
  if (runtimeNotify(forms::notifycode::kLoadForm, reinterpret_cast<std::intptr_t>(&r), 0) != 0) std::abort();
  writeBytes(0x16010010, kOwn + forms::picbtn::kNormalPicture, bmp);
  writeBytes(0x16010011, kOwn + forms::picbtn::kHoverPicture, bmp);
  writeBytes(0x16010021, kOwn + forms::label::kBackPicture, bmp);
  writeBytes(0x16010040, kOwn + forms::picbox::kPicture, bmp);
  writeBytes(0x16010041, kOwn + forms::picbox::kPicture, gif);
  // Until the box has shown a frame of its animation (or a second has passed).
  platform::WindowHandle box = forms::Engine::instance().itemWindow(kShowcase, 0x16010041);
  // At most 1000 pumps of 1 ms, so the animation's frame memory is part of every cycle that
  // completes within about a second.
  for (int i = 0; i < 1000 && controls::picBoxShownFrames(box).empty(); ++i) pump(1);
  // The 2 ms pump after destroying lets messages the destruction posted be handled before the next
  // load.
  forms::Engine::instance().destroyForm(kShowcase);
  pump(2);
}

}  // namespace

int main(int argc, char** argv) {
  // A tenth of the cycles warm up: 1000 cycles give 100 warm-up and 900 measured ones.
  int cycles = argc > 1 ? std::atoi(argv[1]) : 1000;
  int warmUp = cycles / 10;
  forms::registerEngineWithFrame();
  initRuntime();
  controls::registerDrawnControls();
  if (!forms::Engine::instance().loadDescription({bench_forms, bench_formsLength},
                                                 {kHandlers, static_cast<std::uint32_t>(std::size(kHandlers))})) {
    std::fprintf(stderr, "the forms did not load\n");
    return 1;
  }
  // The same two pictures serve every cycle: a 40 by 30 checkerboard of two colours chosen by the
  // parity of x + y, and an animation.
  auto bmp = ct::bmp24(40, 30, [](int x, int y) { return (x + y) % 2 ? 0xFF8000u : 0x0080FFu; });
  auto gif = ct::stripAnimation(60, 40, 12, 1);
  long start = residentKiB(), afterWarmUp = 0;
  for (int i = 0; i < cycles; ++i) {
    // Read once warmUp cycles have run, before the next one starts.
    if (i == warmUp) afterWarmUp = residentKiB();
    cycle(bmp, gif);
  }
  long end = residentKiB();
  // Growth in bytes per measured cycle: 90 KiB over 900 cycles gives 102.4 bytes.
  double perCycle = static_cast<double>(end - afterWarmUp) * 1024.0 / (cycles - warmUp);
  std::printf("cycles %d (warm-up %d)\nresident KiB: start %ld, after warm-up %ld, end %ld\n", cycles, warmUp, start,
              afterWarmUp, end);
  std::printf("growth per cycle after warm-up: %.1f bytes (%s 1 KiB)\n", perCycle,
              perCycle < 1024 ? "below" : "NOT below");
  return 0;
}
