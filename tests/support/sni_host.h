// A StatusNotifier watcher and host of the tests' own, on the session bus:
// it owns the watcher's name, takes item registrations, reads an item's
// properties and calls its methods as a panel does. It runs on a thread of
// its own, so the test's GUI thread stays free to answer the item's calls.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace qelto::testing {

class SniHost {
 public:
  // Connects to the session bus and becomes the watcher; hostRegistered is
  // what its IsStatusNotifierHostRegistered property answers.
  explicit SniHost(bool hostRegistered = true);
  ~SniHost();  // leaves the bus: the watcher is gone
  bool ready() const;

  // The bus names of the items registered and still on the bus.
  std::vector<std::string> items();

  // Runs a task on the host's thread (blocking bus calls allowed there).
  std::future<GVariant*> run(std::function<GVariant*(GDBusConnection*)> task);
  // An item's property (a new reference; null on failure), asynchronously.
  std::future<GVariant*> property(const std::string& item, const std::string& name);
  // Calls an item's method with (x, y); the reply is its result.
  std::future<GVariant*> call(const std::string& item, const std::string& method, int x = 0, int y = 0);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace qelto::testing
