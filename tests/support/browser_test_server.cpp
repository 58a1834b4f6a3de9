/*
 * Runs a libsoup HTTP server on a thread of its own, with its own GLib main context. The
 * constructor starts that thread and blocks until the listening port is known. The handler then
 * records each request and answers from the page table, while the test's thread adds pages and
 * reads the record. The page table and the request list are shared across the two threads and
 * guarded by one mutex. The destructor queues a loop quit onto the server's context and joins the
 * thread, which tears the server down.
 */
#include "browser_test_server.h"

#include <libsoup/soup.h>

#include <algorithm>
#include <condition_variable>

namespace qelto::testing {

struct BrowserTestServer::Impl {
  mutable std::mutex mutex;
  std::condition_variable ready;
  std::map<std::string, Page> pages;
  std::vector<std::string> requests;
  GMainContext* context = nullptr;
  GMainLoop* loop = nullptr;
  int port = 0;
  bool started = false;
  std::thread thread;

  // Requests are recorded as the path plus "?query", but pages are looked up by path alone, so
  // every query of a path gets the same page. The page is copied under the lock so that the
  // response is built without holding it.
  static void handle(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    GUri* uri = soup_server_message_get_uri(msg);
    std::string request = path;
    if (const char* q = g_uri_get_query(uri)) request += std::string("?") + q;
    Page page;
    bool found = false;
    {
      std::lock_guard lock(self->mutex);
      self->requests.push_back(request);
      if (auto it = self->pages.find(path); it != self->pages.end()) {
        page = it->second;
        found = true;
      }
    }
    // An unregistered path gets a small 404 HTML page with the default content type.
    if (!found) {
      page.status = 404;
      page.body = "<html><head><title>not found</title></head><body>not found</body></html>";
    }
    SoupMessageHeaders* headers = soup_server_message_get_response_headers(msg);
    // "no-store" is appended before the page's own headers so that the browser asks again on each
    // load and every load reaches the request record.
    soup_message_headers_append(headers, "Cache-Control", "no-store");
    for (const auto& [name, value] : page.headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
    soup_server_message_set_status(msg, static_cast<guint>(page.status), nullptr);
    // SOUP_MEMORY_COPY is needed because the body belongs to the local Page, which is gone once
    // the handler returns.
    soup_server_message_set_response(msg, page.contentType.c_str(), SOUP_MEMORY_COPY, page.body.data(),
                                     page.body.size());
  }

  void run() {
    context = g_main_context_new();
    // The context is made the thread default before the server is created, so the server's sockets
    // are served by this thread's loop.
    g_main_context_push_thread_default(context);
    loop = g_main_loop_new(context, FALSE);
    SoupServer* server = soup_server_new(nullptr, nullptr);
    soup_server_add_handler(server, nullptr, handle, this, nullptr);
    GInetAddress* local = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
    // Port 0 lets the system choose a free port, which is read back from the server's URIs.
    GSocketAddress* address = g_inet_socket_address_new(local, 0);
    GError* error = nullptr;
    soup_server_listen(server, address, static_cast<SoupServerListenOptions>(0), &error);
    g_object_unref(address);
    g_object_unref(local);
    GSList* uris = soup_server_get_uris(server);
    {
      std::lock_guard lock(mutex);
      // If listening failed there are no URIs, so port stays 0. started is still set so that the
      // constructor does not wait forever.
      port = uris ? g_uri_get_port(static_cast<GUri*>(uris->data)) : 0;
      started = true;
    }
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    if (error) g_error_free(error);
    ready.notify_all();
    g_main_loop_run(loop);
    soup_server_disconnect(server);
    g_object_unref(server);
    g_main_loop_unref(loop);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
  }
};

BrowserTestServer::BrowserTestServer() : impl_(std::make_unique<Impl>()) {
  impl_->thread = std::thread([this] { impl_->run(); });
  std::unique_lock lock(impl_->mutex);
  // The predicate covers a notification that arrives before the wait begins. port_ is then copied
  // so that port() and url() need no lock.
  impl_->ready.wait(lock, [this] { return impl_->started; });
  port_ = impl_->port;
}

BrowserTestServer::~BrowserTestServer() {
  // loop was set in run() before started, and the constructor waited for started, so it is valid
  // here.
  GMainLoop* loop = impl_->loop;
  // The quit is queued onto the server's context, so the loop stops on its own thread, and the
  // teardown at the end of run() happens there before join returns.
  g_main_context_invoke(
      impl_->context, [](gpointer l) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(l));
        return G_SOURCE_REMOVE;
      },
      loop);
  impl_->thread.join();
}

// Wraps the body in a default Page: UTF-8 HTML with status 200 and no extra headers.
void BrowserTestServer::page(const std::string& path, std::string body) {
  Page p;
  p.body = std::move(body);
  page(path, std::move(p));
}

void BrowserTestServer::page(const std::string& path, Page page) {
  std::lock_guard lock(impl_->mutex);
  // A second page for the same path replaces the first, starting with the next request.
  impl_->pages[path] = std::move(page);
}

std::string BrowserTestServer::url(std::string_view pathAndQuery) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(pathAndQuery);
}

std::vector<std::string> BrowserTestServer::requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->requests;
}

int BrowserTestServer::count(std::string_view pathAndQuery) const {
  std::lock_guard lock(impl_->mutex);
  // Only whole entries that match path and query exactly are counted.
  return static_cast<int>(std::count(impl_->requests.begin(), impl_->requests.end(), pathAndQuery));
}

void BrowserTestServer::clearRequests() {
  std::lock_guard lock(impl_->mutex);
  impl_->requests.clear();
}

}  // namespace qelto::testing
