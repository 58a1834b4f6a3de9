/*
 * Claims the StatusNotifierWatcher name on the session bus from a thread with its own main context
 * and connection, playing the watcher side that tray items register with. Items that register are
 * recorded by bus name, and items whose name loses its owner are dropped. The watcher properties
 * are answered from that record and from the hostRegistered choice. The constructor blocks until
 * the name request has finished, and ready() reports whether the name was obtained. run() and its
 * wrappers send tests' D-Bus calls through the host's connection on the host's thread and hand
 * back futures.
 */
#include "sni_host.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace qelto::testing {

namespace {

constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";
// Introspection data for the one interface that is registered; only its first interface is used.
constexpr const char* kXml =
    "<node><interface name='org.kde.StatusNotifierWatcher'>"
    "<method name='RegisterStatusNotifierItem'><arg name='service' type='s' direction='in'/></method>"
    "<method name='RegisterStatusNotifierHost'><arg name='service' type='s' direction='in'/></method>"
    "<property name='RegisteredStatusNotifierItems' type='as' access='read'/>"
    "<property name='IsStatusNotifierHostRegistered' type='b' access='read'/>"
    "<property name='ProtocolVersion' type='i' access='read'/>"
    "</interface></node>";

}  // namespace

struct SniHost::Impl {
  // The answer given for IsStatusNotifierHostRegistered, fixed by the constructor.
  bool hostRegistered = true;
  std::thread thread;
  GMainContext* context = nullptr;
  GMainLoop* loop = nullptr;
  GDBusConnection* bus = nullptr;
  GDBusNodeInfo* info = nullptr;
  std::mutex mutex;
  std::condition_variable started;
  // isReady and done are written under the mutex; done wakes the constructor whether or not the
  // name was obtained.
  bool isReady = false, done = false;
  std::vector<std::string> items;

  static void onMethod(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar* method,
                       GVariant* params, GDBusMethodInvocation* invocation, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    // RegisterStatusNotifierHost and any other method get an empty reply and change nothing.
    if (g_str_equal(method, "RegisterStatusNotifierItem")) {
      const gchar* service = nullptr;
      g_variant_get(params, "(&s)", &service);
      // A path registers the sender's object; a name is the item's bus name.
      std::string name = service[0] == '/' ? sender : service;
      std::lock_guard lock(self->mutex);
      // A second registration of the same name is ignored, so each item appears once.
      if (std::find(self->items.begin(), self->items.end(), name) == self->items.end()) self->items.push_back(name);
    }
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }

  static GVariant* onProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name, GError**,
                              gpointer data) {
    auto* self = static_cast<Impl*>(data);
    // Any other property name falls through to the item list, which answers
    // RegisteredStatusNotifierItems as a string array built under the lock.
    if (g_str_equal(name, "IsStatusNotifierHostRegistered")) return g_variant_new_boolean(self->hostRegistered);
    if (g_str_equal(name, "ProtocolVersion")) return g_variant_new_int32(0);
    std::lock_guard lock(self->mutex);
    GVariantBuilder b;
    g_variant_builder_init(&b, G_VARIANT_TYPE("as"));
    for (auto& i : self->items) g_variant_builder_add(&b, "s", i.c_str());
    return g_variant_builder_end(&b);
  }

  // An item that leaves the bus is forgotten, as a panel's watcher does.
  static void onOwnerChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                             GVariant* params, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    const gchar *name = nullptr, *oldOwner = nullptr, *newOwner = nullptr;
    g_variant_get(params, "(&s&s&s)", &name, &oldOwner, &newOwner);
    // A non-empty new owner means the name moved rather than left, so the item is kept.
    if (*newOwner) return;
    std::lock_guard lock(self->mutex);
    std::erase(self->items, std::string(name));
  }

  void main() {
    // The context is pushed before the connection is made so that its method calls and signals are
    // dispatched on this thread.
    g_main_context_push_thread_default(context);
    // A connection of its own: closing it takes the watcher's name away.
    if (gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
      // These flags authenticate and join the message bus, which gives the connection a unique
      // name to send and receive under.
      bus = g_dbus_connection_new_for_address_sync(
          address,
          static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                            G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
          nullptr, nullptr, nullptr);
      g_free(address);
    }
    bool ok = false;
    if (bus) {
      info = g_dbus_node_info_new_for_xml(kXml, nullptr);
      // Static, because the vtable must outlive the registration, which lasts until the connection
      // closes.
      static const GDBusInterfaceVTable vtable = {&Impl::onMethod, &Impl::onProperty, nullptr, {}};
      g_dbus_connection_register_object(bus, "/StatusNotifierWatcher", info->interfaces[0], &vtable, this, nullptr,
                                        nullptr);
      g_dbus_connection_signal_subscribe(bus, "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
                                         "/org/freedesktop/DBus", nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                         &Impl::onOwnerChanged, this, nullptr);
      GVariant* r = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "RequestName", g_variant_new("(su)", kWatcher, 4u),
                                                G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
      if (r) {
        guint32 code = 0;
        g_variant_get(r, "(u)", &code);
        // isReady is true only when RequestName replied with code 1; no bus or a failed call
        // leaves it false.
        ok = code == 1;
        g_variant_unref(r);
      }
    }
    {
      std::lock_guard lock(mutex);
      isReady = ok;
      done = true;
    }
    started.notify_all();
    // Runs until the destructor queues a quit. Closing the connection afterwards drops the watcher
    // name and the registered object.
    g_main_loop_run(loop);
    if (bus) {
      g_dbus_connection_close_sync(bus, nullptr, nullptr);
      g_object_unref(bus);
    }
    if (info) g_dbus_node_info_unref(info);
    g_main_context_pop_thread_default(context);
  }
};

SniHost::SniHost(bool hostRegistered) : impl_(std::make_unique<Impl>()) {
  impl_->hostRegistered = hostRegistered;
  // The context and loop are made before the thread starts so that the destructor can always reach
  // them.
  impl_->context = g_main_context_new();
  impl_->loop = g_main_loop_new(impl_->context, FALSE);
  impl_->thread = std::thread([this] { impl_->main(); });
  std::unique_lock lock(impl_->mutex);
  impl_->started.wait(lock, [this] { return impl_->done; });
}

SniHost::~SniHost() {
  g_main_context_invoke(
      impl_->context,
      [](gpointer loop) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
      },
      impl_->loop);
  impl_->thread.join();
  // Both are unreferenced only after join, because the host thread uses them until it exits.
  g_main_loop_unref(impl_->loop);
  g_main_context_unref(impl_->context);
}

// isReady is settled before the constructor returns, so no lock is taken here.
bool SniHost::ready() const { return impl_->isReady; }

std::vector<std::string> SniHost::items() {
  std::lock_guard lock(impl_->mutex);
  return impl_->items;
}

std::future<GVariant*> SniHost::run(std::function<GVariant*(GDBusConnection*)> task) {
  struct Job {
    std::function<GVariant*(GDBusConnection*)> task;
    std::promise<GVariant*> promise;
    GDBusConnection* bus;
  };
  // The Job is owned by the queued callback, which deletes it after setting the promise. Without a
  // bus, the future gets nullptr and the task never runs.
  auto* job = new Job{std::move(task), {}, impl_->bus};
  std::future<GVariant*> f = job->promise.get_future();
  g_main_context_invoke(
      impl_->context,
      [](gpointer data) -> gboolean {
        auto* j = static_cast<Job*>(data);
        // The task runs on the host thread, and a synchronous call inside it blocks that thread's
        // other dispatching for up to its 5000 ms timeout.
        j->promise.set_value(j->bus ? j->task(j->bus) : nullptr);
        delete j;
        return G_SOURCE_REMOVE;
      },
      job);
  return f;
}

std::future<GVariant*> SniHost::property(const std::string& item, const std::string& name) {
  return run([item, name](GDBusConnection* bus) -> GVariant* {
    // Reads one property through org.freedesktop.DBus.Properties.Get on the item's
    // /StatusNotifierItem object, unwrapping the "(v)" reply. It gives nullptr on any error or
    // timeout.
    GVariant* r = g_dbus_connection_call_sync(bus, item.c_str(), "/StatusNotifierItem", "org.freedesktop.DBus.Properties",
                                              "Get", g_variant_new("(ss)", "org.kde.StatusNotifierItem", name.c_str()),
                                              G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    if (!r) return nullptr;
    GVariant* v = nullptr;
    g_variant_get(r, "(v)", &v);
    g_variant_unref(r);
    return v;
  });
}

std::future<GVariant*> SniHost::call(const std::string& item, const std::string& method, int x, int y) {
  return run([item, method, x, y](GDBusConnection* bus) -> GVariant* {
    // Sends x and y as two int32 values without checking the reply type, and gives the reply tuple
    // or nullptr on error.
    return g_dbus_connection_call_sync(bus, item.c_str(), "/StatusNotifierItem", "org.kde.StatusNotifierItem",
                                       method.c_str(), g_variant_new("(ii)", x, y), nullptr, G_DBUS_CALL_FLAGS_NONE,
                                       5000, nullptr, nullptr);
  });
}

}  // namespace qelto::testing
