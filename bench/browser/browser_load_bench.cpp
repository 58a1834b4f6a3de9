// From a written address to the page's DocumentReady for a page on loopback:
// the browser control on a form beside a bare WebKit view in a plain toolkit
// window (the reference), loading the same page alternately in the same run.
// The ratio of their medians is the counter "control/bare" of the control's run.
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <span>
#include <string>
#include <vector>
#include <algorithm>

#include "browser_test_server.h"
#include "controls/html_viewer.h"
#include "forms/engine.h"
#include "forms/frame_binding.h"
#include "forms/property_values.h"
#include "frame/runtime.h"
#include "frame/values.h"
#include "platform/message_loop.h"

extern const std::uint8_t browser_bench_forms[];
extern const std::uint32_t browser_bench_formsLength;

namespace {

using namespace qelto;
constexpr std::uint32_t kForm = 0x52010001, kBrowser = 0x16010001;
constexpr int kUrlProperty = 11;

int g_ready = 0;
int g_bareFinished = 0;

forms::HandlerResult OnDocumentReady(std::span<const std::uint64_t>) {
  ++g_ready;
  return {};
}

const char kPage[] =
    "<!DOCTYPE html><html><head><meta charset='utf-8'><title>bench</title><style>p{font:16px sans-serif}</style>"
    "</head><body><h1>A local page</h1><p>Some text, a list and a table.</p><ul><li>one</li><li>two</li></ul>"
    "<table><tr><td>a</td><td>b</td></tr></table></body></html>";

testing::BrowserTestServer& server() {
  static testing::BrowserTestServer s;
  static bool paged = (s.page("/page.html", kPage), true);
  (void)paged;
  return s;
}

void runUntil(const int& counter, int target) {
  while (counter < target) {
    g_main_context_iteration(nullptr, TRUE);
    platform::processPendingMessages();
  }
}

void setUpControl() {
  static bool done = false;
  if (done) return;
  done = true;
  forms::registerEngineWithFrame();
  initRuntime();
  controls::registerHtmlViewer();
  static const void* const handlers[] = {reinterpret_cast<const void*>(&OnDocumentReady)};
  forms::Engine::instance().loadDescription({browser_bench_forms, browser_bench_formsLength}, {handlers, 1});
  forms::LoadFormRequest r{kForm, 0, 0};
  runtimeNotify(forms::notifycode::kLoadForm, reinterpret_cast<std::intptr_t>(&r), 0);
}

WebKitWebView* bareView() {
  static WebKitWebView* view = [] {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
    gtk_window_move(GTK_WINDOW(window), 820, 0);
    GtkWidget* v = webkit_web_view_new();
    gtk_container_add(GTK_CONTAINER(window), v);
    gtk_widget_show_all(window);
    g_signal_connect(v, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent e, gpointer) {
                       if (e == WEBKIT_LOAD_FINISHED) ++g_bareFinished;
                     }),
                     nullptr);
    return WEBKIT_WEB_VIEW(v);
  }();
  return view;
}


int g_serial = 0;

double loadWithControl() {
  // A fresh query each time: the server answers "no-store", and nothing comes from a cache.
  std::string address = server().url("/page.html?c" + std::to_string(++g_serial));
  Text t = newText(address);
  std::uint64_t words = forms::pointerWords(t);
  int target = g_ready + 1;
  auto start = std::chrono::steady_clock::now();
  forms::Engine::instance().writeProperty(kForm, kBrowser, kUrlProperty, 0, static_cast<std::uint32_t>(words),
                                          static_cast<std::uint32_t>(words >> 32));
  runUntil(g_ready, target);
  auto end = std::chrono::steady_clock::now();
  runtimeFree(t);
  return std::chrono::duration<double>(end - start).count();
}

double loadWithBareView() {
  std::string address = server().url("/page.html?b" + std::to_string(++g_serial));
  int target = g_bareFinished + 1;
  auto start = std::chrono::steady_clock::now();
  webkit_web_view_load_uri(bareView(), address.c_str());
  runUntil(g_bareFinished, target);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Both views warm (their web processes started, the page's first load done) before timing.
void warmUp() {
  static bool done = false;
  if (done) return;
  done = true;
  setUpControl();
  for (int i = 0; i < 3; ++i) {
    loadWithControl();
    loadWithBareView();
  }
}

void BM_BareViewLoad(benchmark::State& state) {
  warmUp();
  for (auto _ : state) {
    double s = loadWithBareView();

    state.SetIterationTime(s);
    loadWithControl();  // interleaved, so both see the same machine load
  }
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void BM_ControlLoad(benchmark::State& state) {
  warmUp();
  std::vector<double> control, bare;
  bool controlFirst = true;
  for (auto _ : state) {
    // Each goes first every other round: neither always loads while the other's page settles.
    if (!controlFirst) bare.push_back(loadWithBareView());
    double s = loadWithControl();
    control.push_back(s);
    state.SetIterationTime(s);
    if (controlFirst) bare.push_back(loadWithBareView());
    controlFirst = !controlFirst;
  }
  // Medians: a loaded machine's outliers say nothing about either view.
  double b = median(bare);
  state.counters["control/bare"] = b > 0 ? median(control) / b : 0;
}

BENCHMARK(BM_BareViewLoad)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_ControlLoad)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
