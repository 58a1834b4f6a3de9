// From a written address to the page's DocumentReady for a page on loopback:
// the browser control on a form beside a bare WebKit view in a plain toolkit
// window (the reference), in the same process, loading the same page from the
// same server.
//
// Each round loads the page once in each, the two taking turns going first
// (control-bare, bare-control, ...), so both see the same machine load; after
// each load the main loop runs until the processes are idle again, so that
// no load overlaps what follows the other's (painting). Warm-up rounds are discarded. Reported per side: median,
// quartiles and interquartile range; then the ratio of the medians, the
// median of the per-round ratios, and a bootstrap interval of the ratio of
// medians (rounds resampled), which says how far the machine's noise moves it.
//
// Besides the wall time, the processor time of the whole process tree (this
// process, the web and network processes) during each load: it measures the
// work, not the waiting, and holds better while other programs run.
//
//   browser_load_bench [--rounds N] [--warmup N] [--settle-ms N] [--runs N] [--cpu N] [--scripted]
//
// --runs repeats the whole measurement in the same process, to see whether
// repeated runs agree. --cpu N keeps every process of the run on processor N:
// on a busy machine both views then wait for the same competitors, instead of
// each web process for those of the processor it happened to be placed on.
// --scripted loads a page with a script of its own instead of a plain one.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <dirent.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <span>
#include <string>
#include <vector>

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

// The page, without a script of its own (the browser needs no script
// engine for it) or with one, as the site's pages have.
const char kPage[] =
    "<!DOCTYPE html><html><head><meta charset='utf-8'><title>bench</title><style>p{font:16px sans-serif}</style>"
    "</head><body><h1>A local page</h1><p>Some text, a list and a table.</p><ul><li>one</li><li>two</li></ul>"
    "<table><tr><td>a</td><td>b</td></tr></table></body></html>";
const char kScriptedPage[] =
    "<!DOCTYPE html><html><head><meta charset='utf-8'><title>bench</title><style>p{font:16px sans-serif}</style>"
    "<script>addEventListener('DOMContentLoaded', function () { document.querySelector('p').textContent += ' "
    "Ready.'; });</script></head><body><h1>A local page</h1><p>Some text, a list and a table.</p><ul><li>one</li>"
    "<li>two</li></ul><table><tr><td>a</td><td>b</td></tr></table></body></html>";

testing::BrowserTestServer& server() {
  static testing::BrowserTestServer s;
  static bool paged = (s.page("/plain.html", kPage), s.page("/scripted.html", kScriptedPage), true);
  (void)paged;
  return s;
}

std::string g_pagePath = "/plain.html";

void runUntil(const int& counter, int target) {
  while (counter < target) {
    g_main_context_iteration(nullptr, TRUE);
    platform::processPendingMessages();
  }
}

void runFor(int ms) {
  bool done = false;
  g_timeout_add(static_cast<guint>(ms), [](gpointer d) -> gboolean {
    *static_cast<bool*>(d) = true;
    return G_SOURCE_REMOVE;
  }, &done);
  while (!done) {
    g_main_context_iteration(nullptr, TRUE);
    platform::processPendingMessages();
  }
}

void setUpControl() {
  forms::registerEngineWithFrame();
  initRuntime();
  controls::registerHtmlViewer();
  static const void* const handlers[] = {reinterpret_cast<const void*>(&OnDocumentReady)};
  forms::Engine::instance().loadDescription({browser_bench_forms, browser_bench_formsLength}, {handlers, 1});
  forms::LoadFormRequest r{kForm, 0, 0};
  runtimeNotify(forms::notifycode::kLoadForm, reinterpret_cast<std::intptr_t>(&r), 0);
}

WebKitWebView* g_bare = nullptr;

void setUpBareView() {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
  gtk_window_move(GTK_WINDOW(window), 800, 0);
  GtkWidget* v = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), v);
  gtk_widget_show_all(window);
  g_signal_connect(v, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent e, gpointer) {
                     if (e == WEBKIT_LOAD_FINISHED) ++g_bareFinished;
                   }),
                   nullptr);
  g_bare = WEBKIT_WEB_VIEW(v);
}

// The processor time of this process and all it started (web, network and
// sandbox processes), in ns, summed over their threads' scheduler run times.
// Unlike the wall time it does not grow while other programs hold the processors.
std::vector<int> g_tree;

void findProcessTree() {
  std::vector<std::pair<int, int>> parents;  // pid, parent
  if (DIR* d = opendir("/proc")) {
    while (dirent* e = readdir(d)) {
      int pid = std::atoi(e->d_name);
      if (pid <= 0) continue;
      std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
      std::string line;
      if (!std::getline(stat, line)) continue;
      // pid (name) state ppid ...: the name may hold spaces, so read after its last ')'.
      std::size_t close = line.rfind(')');
      if (close == std::string::npos) continue;
      char state;
      int parent;
      if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) == 2) parents.emplace_back(pid, parent);
    }
    closedir(d);
  }
  g_tree = {getpid()};
  for (std::size_t i = 0; i < g_tree.size(); ++i)
    for (auto [pid, parent] : parents)
      if (parent == g_tree[i]) g_tree.push_back(pid);
}

std::uint64_t processCpuNs(int pid) {
  std::uint64_t total = 0;
  std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* d = opendir(tasks.c_str());
  if (!d) return 0;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    std::ifstream stat(tasks + "/" + e->d_name + "/schedstat");
    std::uint64_t ns = 0;
    if (stat >> ns) total += ns;
  }
  closedir(d);
  return total;
}

struct CpuNs {
  std::uint64_t own = 0;  // this process (the toolkit side of both views, and the page server's thread)
  std::uint64_t all = 0;
};

// Read before a load with this process last and after it with this process
// first, so that reading the other processes' counters falls outside the load.
CpuNs treeCpuNs(bool ownFirst) {
  CpuNs t;
  std::uint64_t others = 0;
  if (ownFirst) t.own = processCpuNs(g_tree.front());
  for (std::size_t i = 1; i < g_tree.size(); ++i) others += processCpuNs(g_tree[i]);
  if (!ownFirst) t.own = processCpuNs(g_tree.front());
  t.all = t.own + others;
  return t;
}

// Lets both views finish what follows a load (painting, the history) before
// the next one starts: at least minMs, then until the process tree has used
// less than a tenth of a processor for 10 ms (at most one second more).
int g_settleTotalMs = 0, g_settles = 0;

void settle(int minMs) {
  auto start = std::chrono::steady_clock::now();
  runFor(minMs);
  for (int i = 0; i < 100; ++i) {
    std::uint64_t before = treeCpuNs(true).all;
    runFor(10);
    if (treeCpuNs(true).all - before < 1'000'000) break;
  }
  g_settleTotalMs += static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
  ++g_settles;
}

struct Sample {
  double wallMs;
  double cpuMs;
  double ownCpuMs;
};

Sample sample(std::chrono::steady_clock::time_point start, std::chrono::steady_clock::time_point end, CpuNs before,
              CpuNs after) {
  return {std::chrono::duration<double, std::milli>(end - start).count(),
          static_cast<double>(after.all - before.all) / 1e6, static_cast<double>(after.own - before.own) / 1e6};
}

int g_serial = 0;

// A fresh query each time: the server answers "no-store", and nothing comes from a cache.
std::string nextAddress() { return server().url(g_pagePath + "?" + std::to_string(++g_serial)); }

Sample loadWithControl() {
  std::string address = nextAddress();
  Text t = newText(address);
  std::uint64_t words = forms::pointerWords(t);
  int target = g_ready + 1;
  CpuNs cpu = treeCpuNs(false);
  auto start = std::chrono::steady_clock::now();
  forms::Engine::instance().writeProperty(kForm, kBrowser, kUrlProperty, 0, static_cast<std::uint32_t>(words),
                                          static_cast<std::uint32_t>(words >> 32));
  runUntil(g_ready, target);
  auto end = std::chrono::steady_clock::now();
  Sample s = sample(start, end, cpu, treeCpuNs(true));
  runtimeFree(t);
  return s;
}

Sample loadWithBareView() {
  std::string address = nextAddress();
  int target = g_bareFinished + 1;
  CpuNs cpu = treeCpuNs(false);
  auto start = std::chrono::steady_clock::now();
  webkit_web_view_load_uri(g_bare, address.c_str());
  runUntil(g_bareFinished, target);
  auto end = std::chrono::steady_clock::now();
  return sample(start, end, cpu, treeCpuNs(true));
}

// The q-quantile, interpolated between the sorted samples.
double quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  double pos = q * static_cast<double>(v.size() - 1);
  auto i = static_cast<std::size_t>(pos);
  double f = pos - static_cast<double>(i);
  return i + 1 < v.size() ? v[i] * (1 - f) + v[i + 1] * f : v[i];
}
double median(const std::vector<double>& v) { return quantile(v, 0.5); }

struct Options {
  int rounds = 200;
  int warmup = 20;
  int settleMs = 10;
  int runs = 1;
  int cpu = -1;  // all processes on this processor; -1: wherever the system puts them
  bool scripted = false;
};

bool parse(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--scripted")) {
      o->scripted = true;
      continue;
    }
    int* target = !std::strcmp(argv[i], "--rounds")      ? &o->rounds
                  : !std::strcmp(argv[i], "--warmup")    ? &o->warmup
                  : !std::strcmp(argv[i], "--settle-ms") ? &o->settleMs
                  : !std::strcmp(argv[i], "--runs")      ? &o->runs
                  : !std::strcmp(argv[i], "--cpu")       ? &o->cpu
                                                         : nullptr;
    if (!target || i + 1 >= argc) return false;
    *target = std::atoi(argv[++i]);
  }
  return o->rounds > 0 && o->warmup >= 0 && o->settleMs >= 0 && o->runs > 0;
}

// 5 % and 95 % points of the ratio of medians over rounds drawn with replacement.
std::pair<double, double> bootstrapRatio(const std::vector<double>& control, const std::vector<double>& bare) {
  std::mt19937 random(12345);
  std::uniform_int_distribution<std::size_t> pick(0, control.size() - 1);
  std::vector<double> ratios, c(control.size()), b(bare.size());
  for (int k = 0; k < 2000; ++k) {
    for (std::size_t i = 0; i < c.size(); ++i) {
      std::size_t j = pick(random);
      c[i] = control[j];
      b[i] = bare[j];
    }
    ratios.push_back(median(c) / median(b));
  }
  return {quantile(ratios, 0.05), quantile(ratios, 0.95)};
}

void printSide(const char* name, const std::vector<double>& v) {
  double q1 = quantile(v, 0.25), q3 = quantile(v, 0.75);
  std::printf("    %-10s median %7.2f ms   quartiles %7.2f .. %7.2f ms   IQR %6.2f ms\n", name, median(v), q1, q3,
              q3 - q1);
}

// Prints one measure of a run and returns the ratio of its medians.
double report(const char* measure, const std::vector<double>& control, const std::vector<double>& bare) {
  std::vector<double> paired;
  for (std::size_t i = 0; i < control.size(); ++i) paired.push_back(control[i] / bare[i]);
  double ratio = median(control) / median(bare);
  auto [low, high] = bootstrapRatio(control, bare);
  std::printf("  %s\n", measure);
  printSide("bare view", bare);
  printSide("control", control);
  std::printf("    control/bare: ratio of medians %.3f (bootstrap 5-95 %%: %.3f .. %.3f), per-round ratios: median "
              "%.3f, quartiles %.3f .. %.3f\n",
              ratio, low, high, median(paired), quantile(paired, 0.25), quantile(paired, 0.75));
  return ratio;
}

void printRuns(const char* measure, std::vector<double> ratios) {
  auto [lo, hi] = std::minmax_element(ratios.begin(), ratios.end());
  std::printf("%s ratio of medians over %zu runs: median %.3f, range %.3f .. %.3f\n", measure, ratios.size(),
              median(ratios), *lo, *hi);
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  Options o;
  if (!parse(argc, argv, &o)) {
    std::fprintf(stderr, "usage: %s [--rounds N] [--warmup N] [--settle-ms N] [--runs N] [--cpu N] [--scripted]\n", argv[0]);
    return 2;
  }
  if (o.cpu >= 0) {
    // Before any web process starts: they inherit it.
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(o.cpu, &set);
    if (sched_setaffinity(0, sizeof set, &set) != 0) {
      std::perror("sched_setaffinity");
      return 2;
    }
  }
  if (o.scripted) g_pagePath = "/scripted.html";
  findProcessTree();
  setUpControl();
  setUpBareView();
  std::printf("From url written to DocumentReady (control) / load finished (bare view), page %s on 127.0.0.1;\n"
              "%d rounds of one load each, turns alternating, after %d warm-up rounds; after each load at least %d ms and\n"
              "until the processes are idle; %s\n",
              g_pagePath.c_str(), o.rounds, o.warmup, o.settleMs,
              o.cpu >= 0 ? ("all processes on processor " + std::to_string(o.cpu)).c_str() : "processors unpinned");
  std::vector<double> wallRatios, cpuRatios;
  for (int run = 0; run < o.runs; ++run) {
    std::vector<double> controlWall, bareWall, controlCpu, bareCpu, controlOwn, bareOwn;
    for (int round = -o.warmup; round < o.rounds; ++round) {
      if (round == 0) findProcessTree();  // the web processes are running by now
      Sample c, b;
      if (round % 2 == 0) {
        c = loadWithControl();
        settle(o.settleMs);
        b = loadWithBareView();
      } else {
        b = loadWithBareView();
        settle(o.settleMs);
        c = loadWithControl();
      }
      settle(o.settleMs);
      if (round < 0) continue;
      controlWall.push_back(c.wallMs);
      bareWall.push_back(b.wallMs);
      controlCpu.push_back(c.cpuMs);
      bareCpu.push_back(b.cpuMs);
      controlOwn.push_back(c.ownCpuMs);
      bareOwn.push_back(b.ownCpuMs);
    }
    std::printf("run %d (%zu processes, %.0f ms to idle after a load on average)\n", run + 1, g_tree.size(),
                g_settles ? static_cast<double>(g_settleTotalMs) / g_settles : 0.0);
    g_settleTotalMs = g_settles = 0;
    wallRatios.push_back(report("wall time", controlWall, bareWall));
    cpuRatios.push_back(report("processor time, all processes", controlCpu, bareCpu));
    report("processor time, this process only", controlOwn, bareOwn);
    std::fflush(stdout);
  }
  if (o.runs > 1) {
    printRuns("wall time:", wallRatios);
    printRuns("processor time:", cpuRatios);
  }
  return 0;
}
