// The StatusNotifierItem protocol: each icon is an object on its own
// session-bus connection, registered with the watcher that the desktop's
// panel runs. A host's primary activation asks to show the program (the
// double-click code); its context-menu request and secondary activation ask
// for the menu (right-button codes), the former with the place to show it.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/tray_icon.h"
#include "platform/tray_internal.h"

namespace qelto::platform::detail {

namespace {

// Every synchronous bus call made through callSync blocks the calling thread for at most this many
// milliseconds, then yields no reply.
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr int kCallTimeoutMs = 2000;

// Declares the one interface that each item object serves, with every property that onGetProperty
// answers and every method that onMethod receives.
constexpr const char* kIntrospection =
    "<node><interface name='org.kde.StatusNotifierItem'>"
    "<property name='Category' type='s' access='read'/>"
    "<property name='Id' type='s' access='read'/>"
    "<property name='Title' type='s' access='read'/>"
    "<property name='Status' type='s' access='read'/>"
    "<property name='WindowId' type='i' access='read'/>"
    "<property name='IconName' type='s' access='read'/>"
    "<property name='IconPixmap' type='a(iiay)' access='read'/>"
    "<property name='ToolTip' type='(sa(iiay)ss)' access='read'/>"
    "<property name='ItemIsMenu' type='b' access='read'/>"
    "<method name='ContextMenu'><arg name='x' type='i' direction='in'/><arg name='y' type='i' direction='in'/></method>"
    "<method name='Activate'><arg name='x' type='i' direction='in'/><arg name='y' type='i' direction='in'/></method>"
    "<method name='SecondaryActivate'><arg name='x' type='i' direction='in'/><arg name='y' type='i' direction='in'/>"
    "</method>"
    "<method name='Scroll'><arg name='delta' type='i' direction='in'/><arg name='orientation' type='s' "
    "direction='in'/></method>"
    "<signal name='NewTitle'/><signal name='NewIcon'/><signal name='NewToolTip'/>"
    "<signal name='NewStatus'><arg name='status' type='s'/></signal>"
    "</interface></node>";

// Parsed once on first use and kept for the life of the process; start() registers its first and
// only interface.
GDBusNodeInfo* introspection() {
  static GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  return info;
}

// The session bus's address, or empty when there is none to reach. A bus is
// never started for us (GLib would launch one through X11 otherwise).
std::string sessionBusAddress() {
  // The environment's address wins; otherwise the conventional per-user socket is used only if it
  // exists, e.g. XDG_RUNTIME_DIR=/run/user/1000 gives "unix:path=/run/user/1000/bus".
  if (const char* a = std::getenv("DBUS_SESSION_BUS_ADDRESS"); a && *a) return a;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    std::string socket = std::string(runtime) + "/bus";
    if (g_file_test(socket.c_str(), G_FILE_TEST_EXISTS)) return "unix:path=" + socket;
  }
  return {};
}

// Opens a new private connection, blocking until it is authenticated and registered with the bus
// as a client, so it gets its own unique name; answers null on failure.
GDBusConnection* connect(const std::string& address) {
  return g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
}

// The shared session connection used to look for a watcher.
GDBusConnection* sharedBus() {
  // The cached connection is dropped and reopened when the session address changed since it was
  // made or the bus closed it; with no address it answers null.
  static GDBusConnection* bus = nullptr;
  static std::string busAddress;
  std::string address = sessionBusAddress();
  if (bus && (address != busAddress || g_dbus_connection_is_closed(bus))) g_clear_object(&bus);
  if (!bus && !address.empty()) {
    bus = connect(address);
    busAddress = address;
  }
  return bus;
}

// Any error or timeout yields null with the error discarded, so callers treat null as "no answer";
// a non-null reply must be unreferenced by the caller.
GVariant* callSync(GDBusConnection* bus, const char* name, const char* path, const char* interface,
                   const char* method, GVariant* args, const char* replyType) {
  return g_dbus_connection_call_sync(bus, name, path, interface, method, args,
                                     replyType ? G_VARIANT_TYPE(replyType) : nullptr, G_DBUS_CALL_FLAGS_NONE,
                                     kCallTimeoutMs, nullptr, nullptr);
}

// The icon's pixels as the protocol carries them: ARGB32 in network byte order.
GVariant* pixmaps(const Icon& icon) {
  // With no pixbuf the list stays empty, so the host gets no image at all.
  GVariantBuilder list;
  g_variant_builder_init(&list, G_VARIANT_TYPE("a(iiay)"));
  if (GdkPixbuf* pb = icon.toPixbuf()) {
    int w = gdk_pixbuf_get_width(pb), h = gdk_pixbuf_get_height(pb);
    int stride = gdk_pixbuf_get_rowstride(pb), channels = gdk_pixbuf_get_n_channels(pb);
    // Pixbuf rows may be padded, so each pixel is addressed through the row stride, not through w
    // * channels.
    const guchar* src = gdk_pixbuf_read_pixels(pb);
    std::vector<guchar> argb(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    std::size_t o = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const guchar* p = src + static_cast<std::ptrdiff_t>(y) * stride + x * channels;
        // Pixbuf bytes come as R, G, B[, A]; they are reordered to A, R, G, B, e.g. RGBA (10, 20,
        // 30, 128) becomes 128, 10, 20, 30. Three-channel pixbufs get full opacity.
        argb[o++] = channels == 4 ? p[3] : 255;
        argb[o++] = p[0];
        argb[o++] = p[1];
        argb[o++] = p[2];
      }
    g_object_unref(pb);
    // The bytes are copied into the variant, so the local vector may go away when this block ends.
    GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1);
    g_variant_builder_add(&list, "(ii@ay)", w, h, bytes);
  }
  return g_variant_builder_end(&list);
}

// Numbers items within the process so that each gets a distinct bus name, e.g. the second item of
// process 4321 is "org.kde.StatusNotifierItem-4321-2".
std::atomic<int> g_itemNumber{0};

class StatusNotifierItem final : public TrayItem {
 public:
  StatusNotifierItem(WindowHandle window, const Icon& icon, std::string tip)
      : window_(window), icon_(icon), tip_(std::move(tip)) {}

  // A failed start() may leave any subset of the watch, object and connection set; each part is
  // released only when it exists, and without a connection there is nothing to undo.
  ~StatusNotifierItem() override {
    if (!bus_) return;
    if (watchId_) g_bus_unwatch_name(watchId_);
    if (objectId_) g_dbus_connection_unregister_object(bus_, objectId_);
    // Closing the connection drops its names: the watcher forgets the item.
    g_dbus_connection_close_sync(bus_, nullptr, nullptr);
    g_object_unref(bus_);
  }

  // Order matters: the object must be registered before the name is owned and the watcher is told,
  // because the watcher and its host query the object at once. Any failed step answers false, and
  // the destructor tears down what was made.
  bool start() {
    std::string address = sessionBusAddress();
    if (address.empty() || !(bus_ = connect(address))) return false;
    // Without this, the connection closing, in the destructor or from the bus side, would
    // terminate the whole process.
    g_dbus_connection_set_exit_on_close(bus_, FALSE);
    // Static because GDBus keeps the pointer to the vtable for as long as the object stays
    // registered.
    static const GDBusInterfaceVTable vtable = {&StatusNotifierItem::onMethod, &StatusNotifierItem::onGetProperty,
                                                nullptr, {}};
    objectId_ = g_dbus_connection_register_object(bus_, kItemPath, introspection()->interfaces[0], &vtable, this,
                                                  nullptr, nullptr);
    if (!objectId_) return false;
    name_ = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" + std::to_string(++g_itemNumber);
    GVariant* owned = callSync(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                               "RequestName", g_variant_new("(su)", name_.c_str(), 4u), "(u)");
    if (!owned) return false;
    g_variant_unref(owned);
    if (!registerWithWatcher()) return false;
    // A panel that restarts brings a new watcher: register with it again.
    watchId_ = g_bus_watch_name_on_connection(bus_, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                              &StatusNotifierItem::onWatcherAppeared, nullptr, this, nullptr);
    return true;
  }

  // The signals carry no data; hosts answer them by reading IconPixmap, ToolTip and Title again,
  // which onGetProperty serves from the fields set here.
  void update(const Icon& icon, const std::string& tipUtf8) override {
    icon_ = icon;
    tip_ = tipUtf8;
    for (const char* signal : {"NewIcon", "NewToolTip", "NewTitle"})
      g_dbus_connection_emit_signal(bus_, nullptr, kItemPath, kItemInterface, signal, nullptr, nullptr);
  }

 private:
  // Registers with the watcher's present owner, by its unique name, so that the
  // watcher registered with is known whatever the name watch reports first.
  bool registerWithWatcher() {
    // Asks for the watcher's unique name; fails when no one owns the well-known name.
    GVariant* o = callSync(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "GetNameOwner", g_variant_new("(s)", kWatcherName), "(s)");
    if (!o) return false;
    const gchar* owner = nullptr;
    g_variant_get(o, "(&s)", &owner);
    // Stored before registering so that onWatcherAppeared, which the name watch fires once at once
    // for the present owner, recognises that owner and does not register a second time.
    watcherOwner_ = owner;
    g_variant_unref(o);
    GVariant* r = callSync(bus_, watcherOwner_.c_str(), kWatcherPath, kWatcherName, "RegisterStatusNotifierItem",
                           g_variant_new("(s)", name_.c_str()), nullptr);
    if (!r) return false;
    g_variant_unref(r);
    return true;
  }

  // Registers again only when a different process now owns the watcher name; the call is
  // asynchronous and its outcome is ignored.
  static void onWatcherAppeared(GDBusConnection*, const gchar*, const gchar* owner, gpointer data) {
    auto* self = static_cast<StatusNotifierItem*>(data);
    if (self->watcherOwner_ == owner) return;
    self->watcherOwner_ = owner;
    g_dbus_connection_call(self->bus_, owner, kWatcherPath, kWatcherName, "RegisterStatusNotifierItem",
                           g_variant_new("(s)", self->name_.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs,
                           nullptr, nullptr, nullptr);
  }

  // Every method is acknowledged with an empty reply before anything is posted; Scroll and unknown
  // methods are acknowledged and otherwise ignored. Activate's coordinates are not used.
  static void onMethod(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                       GVariant* params, GDBusMethodInvocation* invocation, gpointer data) {
    auto* self = static_cast<StatusNotifierItem*>(data);
    std::string m = method;
    MessageParam mouse = 0;
    if (m == "Activate") {
      mouse = traymouse::kLeftDoubleClick;
    } else if (m == "SecondaryActivate") {
      mouse = traymouse::kRightUp;
    } else if (m == "ContextMenu") {
      gint32 x = 0, y = 0;
      g_variant_get(params, "(ii)", &x, &y);
      // Only the context-menu request carries a usable place; takeTrayMenuPoint hands it out later
      // with the menu request.
      noteTrayMenuPoint({x, y});
      mouse = traymouse::kContextMenu;
    }
    g_dbus_method_invocation_return_value(invocation, nullptr);
    if (mouse) postTrayMouse(self->window_, mouse);
  }

  // Answers from the item's current icon and tip, so what the host shows follows the last
  // update().
  static GVariant* onGetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property,
                                 GError** error, gpointer data) {
    auto* self = static_cast<StatusNotifierItem*>(data);
    std::string p = property;
    if (p == "Category") return g_variant_new_string("ApplicationStatus");
    if (p == "Id") return g_variant_new_string(g_get_prgname() ? g_get_prgname() : "qelto-client");
    if (p == "Title") return g_variant_new_string(self->tip_.c_str());
    if (p == "Status") return g_variant_new_string("Active");
    if (p == "WindowId") return g_variant_new_int32(0);
    // Left empty so that hosts fall back on IconPixmap.
    if (p == "IconName") return g_variant_new_string("");
    if (p == "IconPixmap") return pixmaps(self->icon_);
    if (p == "ToolTip") {
      // The tooltip tuple is (icon name, pixmaps, title, text): the tip becomes the title, with no
      // icon and no text.
      GVariant* none = g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0);
      return g_variant_new("(s@a(iiay)ss)", "", none, self->tip_.c_str(), "");
    }
    if (p == "ItemIsMenu") return g_variant_new_boolean(FALSE);
    // Any property not declared above is refused with the standard unknown-property error.
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", property);
    return nullptr;
  }

  // The window that receives the traymouse codes posted for this item.
  WindowHandle window_;
  Icon icon_;
  std::string tip_;
  // The item's own connection, owned by the item; closing it in the destructor removes the item's
  // name from the bus.
  GDBusConnection* bus_ = nullptr;
  guint objectId_ = 0;
  guint watchId_ = 0;
  // The well-known name under which the watcher was told about this item.
  std::string name_;
  // The unique name of the watcher process last registered with, empty until the first
  // registration.
  std::string watcherOwner_;
};

}  // namespace

// Uses the shared connection rather than a new one, so repeated checks stay cheap.
bool statusNotifierHostAvailable() {
  GDBusConnection* bus = sharedBus();
  if (!bus) return false;
  GVariant* r = callSync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                         "NameHasOwner", g_variant_new("(s)", kWatcherName), "(b)");
  if (!r) return false;
  gboolean hasOwner = FALSE;
  g_variant_get(r, "(b)", &hasOwner);
  g_variant_unref(r);
  if (!hasOwner) return false;
  // A watcher without a host shows nothing; one that cannot say is believed.
  r = callSync(bus, kWatcherName, kWatcherPath, "org.freedesktop.DBus.Properties", "Get",
               g_variant_new("(ss)", kWatcherName, "IsStatusNotifierHostRegistered"), "(v)");
  // A watcher that does not answer the property read counts as hosted, as does one whose value is
  // not a boolean.
  if (!r) return true;
  GVariant* value = nullptr;
  g_variant_get(r, "(v)", &value);
  bool hosted = !g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) || g_variant_get_boolean(value);
  g_variant_unref(value);
  g_variant_unref(r);
  return hosted;
}

// Answers null when any step of start() fails; the partly started item is destroyed here.
std::unique_ptr<TrayItem> newStatusNotifierItem(WindowHandle window, const Icon& icon, const std::string& tipUtf8) {
  auto item = std::make_unique<StatusNotifierItem>(window, icon, tipUtf8);
  if (!item->start()) return nullptr;
  return item;
}

}  // namespace qelto::platform::detail
