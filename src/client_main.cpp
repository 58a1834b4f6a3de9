// Process entry of the client: the program header (handler table, constant
// block, form description, component libraries, DLL commands) handed to the
// runtime frame, whose start routine loads LauncherForm and runs the loop.
//
// While a control type of the client's forms is still missing from the build,
// the client shows the window layer's demonstration window instead: a top-level
// window of ours with three child windows that paint themselves, come to the
// top when clicked, and follow the window's size, and a native push button.
#include <gtk/gtk.h>

#include <cstdio>

#include "forms/frame_binding.h"
#include "frame/runtime.h"
#include "platform/foreign_widget_host.h"
#include "platform/gbk.h"
#include "platform/gui.h"
#include "platform/message_loop.h"
#include "platform/message_queue.h"
#include "platform/window.h"
#include "shell/client_program.h"
#include "shell/desktop_process.h"
#include "shell/handlers.h"

using namespace qelto;
using namespace qelto::platform;

namespace {

constexpr int kButtonId = 200;
constexpr double kColours[][3] = {{0.85, 0.33, 0.24}, {0.25, 0.55, 0.85}, {0.35, 0.7, 0.35}};

MessageResult panelProcedure(WindowHandle w, std::uint32_t id, MessageParam first, MessageParam second) {
  switch (id) {
    case msg::kPaint: {
      auto* cr = reinterpret_cast<cairo_t*>(first);
      const double* c = kColours[childId(w) % 3];
      Rect r = clientRect(w);
      cairo_set_source_rgb(cr, c[0], c[1], c[2]);
      cairo_paint(cr);
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_rectangle(cr, 4.5, 4.5, r.width() - 9, r.height() - 9);
      cairo_stroke(cr);
      return 0;
    }
    case msg::kLeftButtonDown:
      placeWindow(w, ZPlace::Top);
      return 0;
    default:
      return defaultProcedure(w, id, first, second);
  }
}

MessageResult frameProcedure(WindowHandle w, std::uint32_t id, MessageParam first, MessageParam second) {
  switch (id) {
    case msg::kPaint: {
      auto* cr = reinterpret_cast<cairo_t*>(first);
      cairo_set_source_rgb(cr, 0.94, 0.94, 0.92);
      cairo_paint(cr);
      return 0;
    }
    case msg::kSize: {
      // The panels share the client area.
      Size s = unpackSize(second);
      for (WindowHandle p : childWindows(w)) {
        if (childId(p) == kButtonId) {
          moveWindow(p, Rect::fromSize(s.width - 130, s.height - 50, 110, 32));
          continue;
        }
        int k = childId(p) % 3;
        moveWindow(p, Rect::fromSize(20 + k * s.width / 5, 20 + k * s.height / 6, s.width / 2, s.height / 2));
      }
      return 0;
    }
    case msg::kFinalDestroy:
      postQuitMessage(0);
      return 0;
    default:
      return defaultProcedure(w, id, first, second);
  }
}


int runDemonstrationWindow(int argc, char** argv) {
  if (!initializeGui(&argc, &argv)) {
    std::fprintf(stderr, "qelto-client: no display\n");
    return 1;
  }
  registerClass({"QeltoDemoFrame", frameProcedure, classstyle::kDoubleClicks});
  registerClass({"QeltoDemoPanel", panelProcedure, classstyle::kDoubleClicks});
  CreateParams frame;
  frame.className = "QeltoDemoFrame";
  frame.text = std::string("qelto 微端 — window layer"_gbk);
  frame.style = style::kCaption | style::kBorder | style::kSizable | style::kSystemMenu | style::kMinimiseBox |
                style::kMaximiseBox;
  frame.rect = Rect::fromSize(100, 100, 640, 420);
  WindowHandle top = createWindow(frame);
  for (int k = 0; k < 3; ++k) {
    CreateParams panel;
    panel.className = "QeltoDemoPanel";
    panel.style = style::kChild | style::kVisible | (k == 1 ? style::kBorder : 0u);
    panel.parent = top;
    panel.childId = 100 + k;
    createWindow(panel);
  }
  registerClass({"QeltoDemoHost", {}, 0});
  CreateParams host;
  host.className = "QeltoDemoHost";
  host.style = style::kChild | style::kVisible;
  host.parent = top;
  host.childId = kButtonId;
  host.rect = Rect::fromSize(0, 0, 110, 32);
  GtkWidget* button = gtk_button_new_with_label(gbk::toUtf8("最大化 / 还原"_gbk).c_str());
  g_signal_connect(button, "clicked", G_CALLBACK(+[](GtkButton*, gpointer data) {
                     auto frameWindow = static_cast<WindowHandle>(GPOINTER_TO_INT(data));
                     showWindow(frameWindow, isMaximised(frameWindow) ? ShowCommand::Restore : ShowCommand::ShowMaximised);
                   }),
                   GINT_TO_POINTER(top));
  hostForeignWidget(createWindow(host), button);
  Rect c = clientRect(top);
  sendMessage(top, msg::kSize, 0, packSize(c.width(), c.height()));
  showWindow(top, ShowCommand::Normal);
  return platform::runMessageLoop();
}

int startRoutine() { return standardStart(shell::ExitCleanup); }

}  // namespace

int main(int argc, char** argv) {
  if (auto code = shell::startDesktopProcess(argc, argv)) return *code;
  shell::registerClientControls();
  if (const char* missing = shell::missingControlType()) {
    std::fprintf(stderr, "qelto-client: the %s control is not built yet; showing the window layer's demonstration\n",
                 missing);
    return runDemonstrationWindow(argc, argv);
  }
  forms::registerEngineWithFrame();
  return runProgram(shell::clientProgramHeader(), startRoutine, argc, argv);
}
