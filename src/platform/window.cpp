// Window records, classes, procedures, creation and destruction, texts and family.
#include "platform/window.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "platform/gbk.h"
#include "platform/gui.h"
#include "platform/message_queue.h"
#include "platform/native_window.h"
#include "platform/window_internal.h"

namespace qelto::platform {
namespace detail {
namespace {

// Writers in removeRecord and createWindow and the reader in isWindow take this lock; find() reads
// the map without it.
std::mutex g_tableMutex;  // guards g_windows against readers on other threads
std::unordered_map<WindowHandle, std::unique_ptr<WindowObject>> g_windows;
// Each top-level's handle is appended when it is created and removed in removeRecord, so walks
// over it run in creation order.
std::vector<WindowHandle> g_topLevels;  // creation order
// The transparent comparator lets lookups by string_view avoid building a string.
std::map<std::string, std::shared_ptr<ClassRecord>, std::less<>> g_classes;
// Handles are even numbers, starting here and stepping by 2.
WindowHandle g_nextHandle = 0x10002;
// Records of destroyed windows stay allocated until the next safe point, so
// that code up the stack that still holds a reference reads a dead record
// instead of freed memory.
std::vector<std::unique_ptr<WindowObject>> g_graveyard;

constexpr const char* kWidgetKey = "qelto-window";

// After the last handle, 0x7FFFFFF0, the counter wraps to 0x10002; handles still in use are
// skipped.
WindowHandle allocateHandle() {
  for (;;) {
    WindowHandle h = g_nextHandle;
    g_nextHandle = g_nextHandle >= 0x7FFFFFF0 ? 0x10002 : g_nextHandle + 2;
    if (!g_windows.count(h)) return h;
  }
}

}  // namespace

// A client edge gives 2 regardless of the window's kind; a plain border gives 1 only on a child;
// anything else gives 0.
int WindowObject::inset() const {
  if (style & style::kClientEdge) return 2;
  if (isChild() && (style & style::kBorder)) return 1;
  return 0;
}

// Handle 0 never names a window. The pointer is only valid until the window's record is removed.
WindowObject* find(WindowHandle handle) {
  if (handle == 0) return nullptr;
  auto it = g_windows.find(handle);
  return it == g_windows.end() ? nullptr : it->second.get();
}

// Throws std::out_of_range for an unknown handle, so it serves only where the window is known to
// exist.
WindowObject& require(WindowHandle handle) { return *g_windows.at(handle); }

// Answers null for a top-level or a window whose parent is gone.
std::vector<WindowHandle>* siblingList(WindowObject& w) {
  WindowObject* p = find(w.parent);
  return p && w.isChild() ? &p->children : nullptr;
}

// The handle travels as an integer in the widget's object data; windowOfWidget reads it back and
// unregisterWidget clears it.
void registerWidget(GtkWidget* widget, WindowHandle handle) {
  g_object_set_data(G_OBJECT(widget), kWidgetKey, GINT_TO_POINTER(handle));
}

void unregisterWidget(GtkWidget* widget) { g_object_set_data(G_OBJECT(widget), kWidgetKey, nullptr); }

namespace {
// Raised and lowered by callProcedure around every procedure call.
int g_procedureDepth = 0;  // window procedure calls running on the GUI thread
}  // namespace

// A nested loop inside a procedure is no safe point: code further up the
// stack (a paint walking children, a destruction in progress) may still hold
// records of windows destroyed meanwhile.
void buryGraveyard() {
  // Records are freed only when no procedure is running, so none of them can still be in use
  // further up the stack.
  if (g_procedureDepth == 0) g_graveyard.clear();
}

namespace {

// The record leaves the map under the lock but is parked, not freed, until buryGraveyard.
void removeRecord(WindowHandle h) {
  std::unique_ptr<WindowObject> dead;
  {
    std::lock_guard lock(g_tableMutex);
    auto it = g_windows.find(h);
    if (it == g_windows.end()) return;
    dead = std::move(it->second);
    g_windows.erase(it);
  }
  std::erase(g_topLevels, h);
  g_graveyard.push_back(std::move(dead));
}

// Destroys one window and its children; owned windows are handled by the caller.
void destroyTree(WindowHandle h) {
  WindowObject* w = find(h);
  if (!w) return;
  // Set first so that later destroyWindow calls on this window and child walks skip it.
  w->destroying = true;
  killTimersOf(h);
  forgetFocusAndCapture(*w);
  sendMessage(h, msg::kDestroy);
  if ((w = find(h)) == nullptr) return;
  std::vector<WindowHandle> kids = w->children;
  for (WindowHandle c : kids) {
    if (WindowObject* cw = find(c); cw && !cw->destroying) destroyTree(c);
  }
  if ((w = find(h)) == nullptr) return;
  forgetFocusAndCapture(*w);
  sendMessage(h, msg::kFinalDestroy);
  if ((w = find(h)) == nullptr) return;
  if (WindowObject* p = find(w->parent)) std::erase(p->children, h);
  // Lowering the class's window count lets unregisterClass succeed once it reaches zero.
  if (w->cls) --w->cls->windows;
  detachFromGeometry(*w);
  // A foreign window is released, not destroyed. For a top-level, destroying the toplevel also
  // takes its surface, and both are unregistered first so windowOfWidget no longer maps them.
  if (w->foreign) {
    releaseForeign(*w);
  } else if (w->toplevel) {
    unregisterWidget(w->toplevel);
    unregisterWidget(w->surface);
    gtk_widget_destroy(w->toplevel);
  } else if (w->surface) {
    unregisterWidget(w->surface);
    gtk_widget_destroy(w->surface);
  }
  w->toplevel = nullptr;
  w->surface = nullptr;
  removeRecord(h);
}

}  // namespace
}  // namespace detail

using namespace detail;

// Handles only closing (destroys the window), the end-session query (answers 1), mnemonic menus
// and activation; every other message answers 0.
MessageResult defaultProcedure(WindowHandle window, std::uint32_t id, MessageParam first, MessageParam) {
  switch (id) {
    case msg::kClose:
      destroyWindow(window);
      return 0;
    case msg::kQueryEndSession:
      return 1;
    case msg::kSystemChar:
      openMenuByMnemonic(window, static_cast<std::uint32_t>(first));
      return 0;
    case msg::kActivate:
      // On activation, focus moves to the window unless it is minimised or focus already lies in
      // it or one of its descendants.
      if (first != 0 && !isMinimised(window)) {
        WindowHandle f = focusWindow();
        if (f != window && !isDescendant(window, f)) setFocus(window);
      }
      return 0;
    default:
      return 0;
  }
}

// An empty procedure falls back on defaultProcedure. The counter is lowered by the destructor, so
// it is restored even when the procedure throws.
MessageResult callProcedure(const WindowProcedure& procedure, WindowHandle window, std::uint32_t id,
                            MessageParam first, MessageParam second) {
  struct Depth {
    Depth() { ++g_procedureDepth; }
    ~Depth() { --g_procedureDepth; }
  } depth;
  return procedure ? procedure(window, id, first, second) : defaultProcedure(window, id, first, second);
}

// Rejects an empty name and a name already registered; the first registration of a name stays.
bool registerClass(const WindowClass& windowClass) {
  if (windowClass.name.empty() || g_classes.count(windowClass.name)) return false;
  auto rec = std::make_shared<ClassRecord>();
  rec->info = windowClass;
  g_classes.emplace(windowClass.name, std::move(rec));
  return true;
}

bool isClassRegistered(std::string_view name) { return g_classes.find(name) != g_classes.end(); }

// Refuses while any window of the class still exists.
bool unregisterClass(std::string_view name) {
  auto it = g_classes.find(name);
  if (it == g_classes.end() || it->second->windows > 0) return false;
  g_classes.erase(it);
  return true;
}

// Only on the GUI thread. Answers 0 for an unknown class or a child whose parent is missing, being
// destroyed or foreign. An owner is replaced by its top-level.
WindowHandle createWindow(const CreateParams& params) {
  if (!isGuiThread()) return 0;
  auto cit = g_classes.find(params.className);
  if (cit == g_classes.end()) return 0;
  bool child = (params.style & style::kChild) != 0;
  WindowObject* parent = child ? find(params.parent) : nullptr;
  if (child && (!parent || parent->destroying || parent->foreign)) return 0;
  WindowObject* owner = child ? nullptr : find(params.owner);
  if (owner) owner = find(topLevelOf(owner->handle));

  auto obj = std::make_unique<WindowObject>();
  WindowObject& w = *obj;
  w.handle = allocateHandle();
  w.cls = cit->second;
  w.procedure = w.cls->info.procedure;
  // The state bits are not stored in the style; they are applied once the window exists, through
  // showWindow or the minimised and maximised flags.
  w.style = params.style & ~(style::kVisible | style::kDisabled | style::kMinimised | style::kMaximised);
  if (params.style & style::kTabStop) w.style |= style::kTabStop;
  w.enabled = !(params.style & style::kDisabled);
  w.parent = child ? parent->handle : 0;
  w.owner = owner ? owner->handle : 0;
  w.childId = params.childId;
  w.text = params.text;
  w.userData = params.userData;
  w.rect = params.rect;
  // An inverted rectangle is collapsed, e.g. left 10 and right 5 gives right 10 and width 0.
  if (w.rect.right < w.rect.left) w.rect.right = w.rect.left;
  if (w.rect.bottom < w.rect.top) w.rect.bottom = w.rect.top;
  WindowHandle h = w.handle;

  w.surface = newSurface(h);
  registerWidget(w.surface, h);
  surfaceSetSize(w.surface, w.rect.width(), w.rect.height());
  surfaceSetInset(w.surface, w.inset(), (w.style & style::kClientEdge) != 0);
  if (child) {
    surfaceAddChild(parent->surface, w.surface, w.rect);
    // The newest child goes to the front of the parent's list.
    parent->children.insert(parent->children.begin(), h);
  } else {
    w.toplevel = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    registerWidget(w.toplevel, h);
    gtk_container_add(GTK_CONTAINER(w.toplevel), w.surface);
    gtk_widget_show(w.surface);
    gtk_window_set_title(GTK_WINDOW(w.toplevel), gbk::toUtf8(w.text).c_str());
    if (owner) {
      // The hint names the owner's X window, which an owner never shown (the
      // runtime's hidden owner window) has only once it is realized.
      gtk_widget_realize(owner->toplevel);
      gtk_window_set_transient_for(GTK_WINDOW(w.toplevel), GTK_WINDOW(owner->toplevel));
    }
  }
  ++w.cls->windows;
  {
    std::lock_guard lock(g_tableMutex);
    // The record enters the map only after its widgets are built; require(h) below depends on
    // this.
    g_windows.emplace(h, std::move(obj));
  }
  if (!child) {
    g_topLevels.push_back(h);
    attachTopLevelSignals(require(h));
    applyFrame(require(h));
  }
  realizeGeometry(require(h));

  // A create procedure answering -1 aborts the creation: the window is destroyed and 0 returned.
  if (sendMessage(h, msg::kCreate, reinterpret_cast<MessageParam>(&params)) == -1) {
    destroyWindow(h);
    return 0;
  }
  // The procedure may have destroyed the window itself during kCreate.
  if (!isWindow(h)) return 0;
  bool visible = (params.style & style::kVisible) != 0;
  // A minimised or maximised window that is not visible only has the flag recorded; nothing is
  // shown.
  if (params.style & style::kMinimised) {
    if (visible)
      showWindow(h, ShowCommand::ShowMinimised);
    else
      require(h).minimised = true;
  } else if (params.style & style::kMaximised) {
    if (visible)
      showWindow(h, ShowCommand::ShowMaximised);
    else
      require(h).maximised = true;
  } else if (visible) {
    // Children are shown without activation; top-levels are shown normally.
    showWindow(h, child ? ShowCommand::ShowNA : ShowCommand::Show);
  }
  // Showing sends messages whose procedures may destroy the window, hence the final check.
  return isWindow(h) ? h : 0;
}

// Answers false only for an unknown handle; a window already being destroyed answers true.
bool destroyWindow(WindowHandle window) {
  WindowObject* w = find(window);
  if (!w) return false;
  if (w->destroying) return true;
  // Owned windows go first, entirely.
  if (!w->isChild()) {
    // Owned top-levels go first, each through destroyWindow, so their own owned windows go too.
    std::vector<WindowHandle> owned;
    for (WindowHandle t : g_topLevels)
      if (WindowObject* o = find(t); o && o->owner == window && !o->destroying) owned.push_back(t);
    for (WindowHandle t : owned) destroyWindow(t);
    // Destroying the owned windows may already have destroyed or started destroying this one.
    if ((w = find(window)) == nullptr || w->destroying) return true;
  }
  // Off the screen before the notifications, as the user sees it.
  if (w->toplevel)
    gtk_widget_hide(w->toplevel);
  else if (w->surface && !w->foreign)
    gtk_widget_hide(w->surface);
  destroyTree(window);
  return true;
}

// Takes the lock, so it may be called from other threads.
bool isWindow(WindowHandle window) {
  if (window == 0) return false;
  std::lock_guard lock(g_tableMutex);
  return g_windows.count(window) != 0;
}

// Answers the previous procedure; an empty one means defaultProcedure was in use.
WindowProcedure replaceProcedure(WindowHandle window, WindowProcedure procedure) {
  WindowObject* w = find(window);
  if (!w) return {};
  WindowProcedure previous = std::move(w->procedure);
  w->procedure = std::move(procedure);
  return previous;
}

WindowProcedure windowProcedure(WindowHandle window) {
  WindowObject* w = find(window);
  return w ? w->procedure : WindowProcedure{};
}

std::string className(WindowHandle window) {
  WindowObject* w = find(window);
  return w && w->cls ? w->cls->info.name : std::string();
}

void setWindowData(WindowHandle window, std::intptr_t data) {
  if (WindowObject* w = find(window)) w->userData = data;
}

std::intptr_t windowData(WindowHandle window) {
  WindowObject* w = find(window);
  return w ? w->userData : 0;
}

void setWindowProperty(WindowHandle window, std::string_view name, std::intptr_t value) {
  if (WindowObject* w = find(window)) w->properties[std::string(name)] = value;
}

std::intptr_t windowProperty(WindowHandle window, std::string_view name) {
  WindowObject* w = find(window);
  if (!w) return 0;
  auto it = w->properties.find(name);
  return it == w->properties.end() ? 0 : it->second;
}

void removeWindowProperty(WindowHandle window, std::string_view name) {
  if (WindowObject* w = find(window)) {
    auto it = w->properties.find(name);
    if (it != w->properties.end()) w->properties.erase(it);
  }
}

int childId(WindowHandle window) {
  WindowObject* w = find(window);
  return w ? w->childId : 0;
}

// The state bits are rebuilt from the window's flags, since the stored style never keeps them.
std::uint32_t windowStyle(WindowHandle window) {
  WindowObject* w = find(window);
  if (!w) return 0;
  std::uint32_t s = w->style;
  if (w->shown) s |= style::kVisible;
  if (!w->enabled) s |= style::kDisabled;
  if (w->minimised) s |= style::kMinimised;
  if (w->maximised) s |= style::kMaximised;
  return s;
}

void setStyle(WindowHandle window, std::uint32_t newStyle) {
  WindowObject* w = find(window);
  if (!w) return;
  constexpr std::uint32_t kState = style::kVisible | style::kDisabled | style::kMinimised | style::kMaximised;
  std::uint32_t keepChild = w->style & style::kChild;
  // Callers cannot change the state bits or the child bit; the child bit keeps its value from
  // creation.
  w->style = (newStyle & ~(kState | style::kChild)) | keepChild;
  surfaceSetInset(w->surface, w->inset(), (w->style & style::kClientEdge) != 0);
  if (w->toplevel) applyFrame(*w);
}

// Only top-levels can be kept above; for other windows nothing changes.
void setTopmost(WindowHandle window, bool topmost) {
  WindowObject* w = find(window);
  if (!w || !w->toplevel) return;
  if (topmost)
    w->style |= style::kTopmost;
  else
    w->style &= ~style::kTopmost;
  gtk_window_set_keep_above(GTK_WINDOW(w->toplevel), topmost);
}

WindowHandle parentWindow(WindowHandle window) {
  WindowObject* w = find(window);
  return w ? w->parent : 0;
}

WindowHandle ownerWindow(WindowHandle window) {
  WindowObject* w = find(window);
  return w ? w->owner : 0;
}

// A top-level answers its own handle; an unknown handle answers 0.
WindowHandle topLevelOf(WindowHandle window) {
  WindowObject* w = find(window);
  while (w && w->parent) w = find(w->parent);
  return w ? w->handle : 0;
}

// Strict: a window is not its own descendant.
bool isDescendant(WindowHandle ancestor, WindowHandle window) {
  if (ancestor == 0) return false;
  WindowObject* w = find(window);
  while (w && w->parent) {
    if (w->parent == ancestor) return true;
    w = find(w->parent);
  }
  return false;
}

bool setParent(WindowHandle window, WindowHandle newParent) {
  WindowObject* w = find(window);
  WindowObject* p = find(newParent);
  // The early cases report only whether both windows exist; in those cases nothing is moved.
  if (!w || !p || !w->isChild() || w->foreign || p->foreign || w->parent == newParent) return w && p;
  // Refuses to make a window a child of itself or of its own descendant, which would create a
  // cycle.
  if (newParent == window || isDescendant(window, newParent)) return false;
  WindowObject* old = find(w->parent);
  // Holds the surface while it is out of any container, since gtk_container_remove drops the
  // container's reference.
  g_object_ref(w->surface);
  if (old) {
    std::erase(old->children, window);
    gtk_container_remove(GTK_CONTAINER(old->surface), w->surface);
  }
  w->parent = newParent;
  // The moved child goes to the front of the new parent's list, as a newly created child does.
  p->children.insert(p->children.begin(), window);
  surfaceAddChild(p->surface, w->surface, w->rect);
  g_object_unref(w->surface);
  applyStacking(*p);
  return true;
}

// Foreign children are left out of the answer.
std::vector<WindowHandle> childWindows(WindowHandle parent) {
  WindowObject* w = find(parent);
  if (!w) return {};
  std::vector<WindowHandle> out;
  for (WindowHandle c : w->children)
    if (WindowObject* cw = find(c); cw && !cw->foreign) out.push_back(c);
  return out;
}

// Answers a copy, so callers may create or destroy windows while walking it.
std::vector<WindowHandle> topLevelWindows() { return g_topLevels; }

// Compares the stored text byte for byte and answers the earliest-created match that is not being
// destroyed.
WindowHandle findTopLevelByTitle(std::string_view title) {
  for (WindowHandle h : g_topLevels)
    if (WindowObject* w = find(h); w && !w->destroying && w->text == title) return h;
  return 0;
}

// The text is stored as given and converted to UTF-8 only for the toolkit's title.
void setWindowText(WindowHandle window, std::string_view text) {
  WindowObject* w = find(window);
  if (!w) return;
  w->text = std::string(text);
  if (w->toplevel) gtk_window_set_title(GTK_WINDOW(w->toplevel), gbk::toUtf8(w->text).c_str());
}

std::string windowText(WindowHandle window) {
  WindowObject* w = find(window);
  return w ? w->text : std::string();
}

// Toolkit objects.

GtkWidget* windowWidget(WindowHandle window) {
  WindowObject* w = find(window);
  return w ? w->surface : nullptr;
}

GtkWidget* toplevelWidget(WindowHandle window) {
  WindowObject* w = find(topLevelOf(window));
  return w ? w->toplevel : nullptr;
}

// Answers null while the surface has no window of its own, before it is realized.
GdkWindow* windowGdkWindow(WindowHandle window) {
  WindowObject* w = find(window);
  return w && w->surface ? gtk_widget_get_window(w->surface) : nullptr;
}

// Walks up from the widget and answers the first ancestor registered with a window that still
// exists, so any widget inside a window's surface maps to that window.
WindowHandle windowOfWidget(GtkWidget* widget) {
  for (GtkWidget* x = widget; x; x = gtk_widget_get_parent(x)) {
    auto h = static_cast<WindowHandle>(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(x), kWidgetKey)));
    if (h && find(h)) return h;
  }
  return 0;
}

}  // namespace qelto::platform
