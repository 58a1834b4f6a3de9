// A thread the GUI thread can join while the thread sends messages to it.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace qelto::platform {

// Runs a routine on a thread of its own. Joining on the GUI thread runs the
// messages the thread sends meanwhile, so a worker that is inside
// sendMessage when the GUI thread stops it does not deadlock.
class WorkerThread {
 public:
  WorkerThread() = default;
  explicit WorkerThread(std::function<void()> routine);
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;
  ~WorkerThread();  // joins

  bool joinable() const { return thread_.joinable(); }
  bool finished() const { return finished_ && finished_->load(); }
  void join();

 private:
  std::shared_ptr<std::atomic<bool>> finished_;
  std::thread thread_;
};

}  // namespace qelto::platform
