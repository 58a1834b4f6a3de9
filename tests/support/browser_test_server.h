// A web server for browser tests on 127.0.0.1 (a free port), in a thread of
// its own so that it answers while the test's thread waits in a handler. It
// serves the pages a test gives it and records every request it received.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace qelto::testing {

class BrowserTestServer {
 public:
  struct Page {
    std::string body;
    std::string contentType = "text/html; charset=utf-8";
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers{};
  };

  BrowserTestServer();
  ~BrowserTestServer();
  BrowserTestServer(const BrowserTestServer&) = delete;
  BrowserTestServer& operator=(const BrowserTestServer&) = delete;

  // Serves body at path (without query: every query of the path gets it).
  void page(const std::string& path, std::string body);
  void page(const std::string& path, Page page);

  int port() const { return port_; }
  // "http://127.0.0.1:PORT" + pathAndQuery.
  std::string url(std::string_view pathAndQuery) const;

  // Every request so far, as "/path?query" in the order received.
  std::vector<std::string> requests() const;
  // How many requests named exactly this path and query.
  int count(std::string_view pathAndQuery) const;
  void clearRequests();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int port_ = 0;
};

}  // namespace qelto::testing
