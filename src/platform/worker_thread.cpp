/*
 * Runs the routine on a std::thread, sets a shared flag when it returns and wakes send waiters;
 * join serves sent messages until the flag is set, then joins.
 */
#include "platform/worker_thread.h"

#include "platform/message_queue.h"

namespace qelto::platform {

WorkerThread::WorkerThread(std::function<void()> routine) : finished_(std::make_shared<std::atomic<bool>>(false)) {
  thread_ = std::thread([routine = std::move(routine), finished = finished_] {
    routine();
    finished->store(true);
    wakeSendWaiters();
  });
}

WorkerThread::~WorkerThread() { join(); }

void WorkerThread::join() {
  if (!thread_.joinable()) return;
  waitServingSends([finished = finished_] { return finished->load(); });
  thread_.join();
}

}  // namespace qelto::platform
