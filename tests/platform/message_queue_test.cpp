// The queue and the loops: posted and sent ordering, sends from other
// threads, nested loops ending on quit, timers, private messages.
#include <atomic>
#include <future>
#include <thread>

#include "platform/worker_thread.h"
#include "watchdog.h"
#include "window_test_support.h"

namespace qelto::platform::testing {
namespace {

using namespace std::chrono_literals;
using ::qelto::testing::Watchdog;

// Lets the toolkit's main context run (without taking our messages) until a
// timeout source of intervalMs has fired `ticks` times.
void letTicksPass(unsigned intervalMs, int ticks) {
  // Counts firings in a local, so the loop below blocks in g_main_context_iteration until the
  // source has run `ticks` times; with intervalMs 20 and ticks 6 that is about 120 ms.
  int fired = 0;
  guint source = g_timeout_add(intervalMs, [](gpointer data) -> gboolean {
    ++*static_cast<int*>(data);
    return G_SOURCE_CONTINUE;
  }, &fired);
  while (fired < ticks) g_main_context_iteration(nullptr, TRUE);
  // Removing the source before returning stops the callback from writing to `fired` after this
  // frame is gone.
  g_source_remove(source);
}

class MessageQueueTest : public WindowTest {};

constexpr std::uint32_t kPing = msg::kFirstPrivateMessage + 0x64;  // a runtime-private number

TEST_F(MessageQueueTest, SentMessagesRunAtOncePostedOnesInOrderLater) {
  WindowHandle w = makeTopLevel(0, Rect::fromSize(10, 10, 100, 100));
  ASSERT_NE(w, 0);
  // Clearing the journal makes index 0 the first message handled from here on.
  journal().clear();
  ASSERT_TRUE(postMessage(w, kPing, 1, 10));
  ASSERT_TRUE(postMessage(w, kPing, 2, 20));
  EXPECT_EQ(sendMessage(w, kPing, 3, 30), 0);
  // The send has already run, ahead of the two earlier posts, which still wait in the queue.
  ASSERT_EQ(journal().size(), 1u);  // only the sent one so far
  EXPECT_EQ(journal()[0].first, 3);
  // Dispatches the queued posts in post order, so entries 1 and 2 carry first params 1 and 2 and
  // second params 10 and 20.
  processPendingMessages();
  ASSERT_EQ(messagesFor(w, kPing).size(), 3u);
  EXPECT_EQ(journal()[1].first, 1);
  EXPECT_EQ(journal()[1].second, 10);
  EXPECT_EQ(journal()[2].first, 2);
}

TEST_F(MessageQueueTest, PostingToNoWindowFailsAndMessagesOfADeadWindowAreDropped) {
  // No window was made with this handle, so the post is refused with false.
  EXPECT_FALSE(postMessage(0x12345, kPing));
  WindowHandle w = makeTopLevel(0, Rect::fromSize(10, 10, 100, 100));
  ASSERT_TRUE(postMessage(w, kPing, 7));
  // Destroying the window drops its still-queued post, which the empty journal below checks; a
  // later send to the dead handle gets 0.
  destroyWindow(w);
  journal().clear();
  processPendingMessages();
  EXPECT_TRUE(journal().empty());
  EXPECT_EQ(sendMessage(w, kPing), 0);
}

TEST_F(MessageQueueTest, PrivateMessagesPassUntouchedAndProceduresAnswer) {
  WindowHandle w = makeTopLevel(0, Rect::fromSize(10, 10, 100, 100));
  replaceProcedure(w, [](WindowHandle, std::uint32_t id, MessageParam a, MessageParam b) -> MessageResult {
    // Answers 4002 for 0x83E7 with params 4 and 2 (4 * 1000 + 2), and 0 for anything else.
    return id == 0x83E7 ? a * 1000 + b : 0;
  });
  EXPECT_EQ(sendMessage(w, 0x83E7, 4, 2), 4002);
  std::vector<std::uint32_t> seen;
  // Each id must reach the procedure exactly once and unchanged; a fresh procedure for each id
  // resets what it records.
  for (std::uint32_t id : {0x8004u, 0x8064u, 0x8065u, 0x806Fu, 0x8075u, 0x8076u, 0x83E7u}) {
    seen.clear();
    replaceProcedure(w, [&](WindowHandle, std::uint32_t i, MessageParam, MessageParam) -> MessageResult {
      seen.push_back(i);
      return 0;
    });
    postMessage(w, id, 1, 2);
    processPendingMessages();
    EXPECT_EQ(seen, std::vector<std::uint32_t>{id});
  }
  destroyWindow(w);  // before the locals its procedure uses go
}

TEST_F(MessageQueueTest, SendFromAnotherThreadRunsOnTheGuiThreadWhileTheSenderWaits) {
  Watchdog dog("a send from another thread", 20s);
  WindowHandle w = makeTopLevel(0, Rect::fromSize(10, 10, 100, 100));
  std::thread::id ranOn;
  std::atomic<bool> finished{false};
  bool senderWaited = false;
  replaceProcedure(w, [&](WindowHandle, std::uint32_t id, MessageParam a, MessageParam) -> MessageResult {
    if (id != 0x8075) return 0;
    ranOn = std::this_thread::get_id();
    // `finished` is set only after sendMessage returns in the sender, so reading false here shows
    // the sender was still blocked in its send.
    senderWaited = !finished.load();
    return a + 1;
  });
  std::atomic<MessageResult> result{0};
  std::thread sender([&] {
    result = sendMessage(w, 0x8075, 33001, 0);
    finished = true;
  });
  // Pumping on this thread is what serves the cross-thread send; pumpUntil stops once the sender
  // has recorded its result.
  EXPECT_TRUE(pumpUntil([&] { return finished.load(); }));
  sender.join();
  EXPECT_EQ(result.load(), 33002);
  // The procedure ran on the test's own thread, not on the sender's.
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  EXPECT_TRUE(senderWaited) << "the sender went on before its message ran";
  destroyWindow(w);
}

TEST_F(MessageQueueTest, SendFromAnotherThreadIsServedInsideAToolkitLoopToo) {
  Watchdog dog("a send served by a toolkit loop", 20s);
  WindowHandle w = makeTopLevel(0, Rect::fromSize(10, 10, 100, 100));
  replaceProcedure(w, [](WindowHandle, std::uint32_t, MessageParam a, MessageParam) -> MessageResult { return a; });
  std::atomic<MessageResult> result{0};
  // The procedure echoes the first param, so a result of 5 means the send was served.
  std::thread sender([&] { result = sendMessage(w, 0x8075, 5, 0); });
  // A toolkit loop of its own, as a native dialog would run.
  auto deadline = g_get_monotonic_time() + 3 * G_USEC_PER_SEC;
  while (result.load() != 5 && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, FALSE);
  sender.join();
  EXPECT_EQ(result.load(), 5);
}

TEST_F(MessageQueueTest, JoiningAWorkerThatIsInsideASendCompletes) {
  Watchdog dog("joining a worker that sends to the GUI thread", 20s);
  WindowHandle w = makeTopLevel(0, Rect::fromSize(10, 10, 100, 100));
  replaceProcedure(w, [](WindowHandle, std::uint32_t id, MessageParam a, MessageParam) -> MessageResult {
    return id == kPing ? a * 2 : 0;
  });
  // Runs the same join twice: once before any loop has run and once after a loop ended on quit.
  for (bool outOfLoop : {false, true}) {
    SCOPED_TRACE(outOfLoop ? "after the loop ended" : "before any loop");
    if (outOfLoop) {
      // A quit followed by runMessageLoop leaves the GUI thread outside any loop, the state in
      // which sends are refused.
      postQuitMessage(0);
      runMessageLoop();
    }
    std::atomic<bool> sending{false};
    MessageResult result = 0;
    WorkerThread worker([&] {
      sending = true;
      // Out of the loop, a send is refused until the GUI thread waits in the join.
      while (!trySendMessage(w, kPing, 21, 0, &result)) std::this_thread::yield();
    });
    while (!sending.load()) std::this_thread::yield();
    worker.join();  // the GUI thread waits here while the worker waits for it
    // 21 * 2 from the procedure.
    EXPECT_EQ(result, 42);
  }
  destroyWindow(w);
}

TEST_F(MessageQueueTest, SendToAGuiThreadThatHasLeftItsLoopFails) {
  Watchdog dog("a send after the loop ended", 20s);
  WindowHandle w = makeTopLevel(0, Rect::fromSize(10, 10, 100, 100));
  std::atomic<int> calls{0};
  replaceProcedure(w, [&](WindowHandle, std::uint32_t id, MessageParam, MessageParam) -> MessageResult {
    if (id == kPing) ++calls;
    return 7;
  });
  postQuitMessage(0);
  runMessageLoop();
  auto send = [&] {
    return std::async(std::launch::async, [&] {
      // Starts at -1, so a 0 afterwards shows the refused send still wrote a result.
      MessageResult r = -1;
      bool ran = trySendMessage(w, kPing, 0, 0, &r);
      return std::make_pair(ran, r);
    });
  };
  auto refused = send();
  ASSERT_EQ(refused.wait_for(5s), std::future_status::ready) << "the sender waits for a loop that has ended";
  EXPECT_EQ(refused.get(), std::make_pair(false, MessageResult{0}));
  EXPECT_EQ(calls.load(), 0);
  // Looking at the queue again serves sends again.
  Message m;
  peekMessage(m, false);
  auto served = send();
  // The future becomes ready only as this thread pumps and serves the waiting send.
  ASSERT_TRUE(pumpUntil([&] { return served.wait_for(0s) == std::future_status::ready; }));
  EXPECT_EQ(served.get(), std::make_pair(true, MessageResult{7}));
  destroyWindow(w);
}

TEST_F(MessageQueueTest, PostFromAnotherThreadWakesAWaitingLoop) {
  Watchdog dog("a loop woken by a post from another thread", 20s);
  WindowHandle w = makeTopLevel(0, Rect::fromSize(10, 10, 100, 100));
  replaceProcedure(w, [](WindowHandle, std::uint32_t id, MessageParam a, MessageParam) -> MessageResult {
    if (id == 0x8065) postQuitMessage(static_cast<int>(a));
    return 0;
  });
  std::thread poster([&] {
    // 50 ms (50000 µs), so the loop is most likely already waiting when the post arrives.
    g_usleep(50000);
    postMessage(w, 0x8065, 42);
  });
  // The procedure turns the post into a quit carrying its first param, and runMessageLoop returns
  // that code.
  EXPECT_EQ(runMessageLoop(), 42);
  poster.join();
}

TEST_F(MessageQueueTest, NestedLoopEndsOnQuitAndTheOuterLoopEndsToo) {
  WindowHandle w = makeTopLevel(0, Rect::fromSize(10, 10, 100, 100));
  std::vector<std::string> trace;
  replaceProcedure(w, [&](WindowHandle self, std::uint32_t id, MessageParam, MessageParam) -> MessageResult {
    if (id == 0x8004) {
      trace.push_back("modal begins at depth " + std::to_string(loopDepth()));
      postMessage(self, 0x8065);
      // A nested loop at depth 2 inside the handler, ended by the quit that the inner message
      // posts.
      int code = runMessageLoop();
      trace.push_back("modal ended " + std::to_string(code));
    } else if (id == 0x8065) {
      trace.push_back("inner message at depth " + std::to_string(loopDepth()));
      postQuitMessage(3);
    }
    return 0;
  });
  postMessage(w, 0x8004);
  // The same quit, with code 3, also ends this outer loop once the handler returns.
  EXPECT_EQ(runMessageLoop(), 3);
  EXPECT_EQ(trace, (std::vector<std::string>{"modal begins at depth 1", "inner message at depth 2", "modal ended 3"}));
  EXPECT_EQ(loopDepth(), 0);
  Message m;
  EXPECT_FALSE(peekMessage(m, false));  // the quit was taken by the outer loop
  destroyWindow(w);
}

TEST_F(MessageQueueTest, ModalLoopEndsWhenItsConditionFails) {
  WindowHandle w = makeTopLevel(0, Rect::fromSize(10, 10, 100, 100));
  bool formGone = false;
  replaceProcedure(w, [&](WindowHandle, std::uint32_t id, MessageParam, MessageParam) -> MessageResult {
    if (id == 0x8065) formGone = true;
    return 0;
  });
  postMessage(w, 0x8065);
  // No quit is posted; the loop ends once the message sets formGone and keepRunning turns false,
  // and it returns 0.
  EXPECT_EQ(runMessageLoop({.idle = {}, .keepRunning = [&] { return !formGone; }}), 0);
  destroyWindow(w);
}

TEST_F(MessageQueueTest, QuitComesAfterWaitingPostedMessages) {
  WindowHandle w = makeTopLevel(0, Rect::fromSize(10, 10, 100, 100));
  // Posted before kPing, yet delivered after it.
  postQuitMessage(9);
  postMessage(w, kPing, 1);
  Message m;
  ASSERT_TRUE(getMessage(m));
  EXPECT_EQ(m.id, kPing);
  // getMessage returns false for the quit, yet still fills m with it and its code 9 in first.
  EXPECT_FALSE(getMessage(m));
  EXPECT_EQ(m.id, msg::kQuit);
  EXPECT_EQ(m.first, 9);
}

TEST_F(MessageQueueTest, IdleRoundsRunUntilTheyAreDoneAndRestartAfterAMessage) {
  WindowHandle w = makeTopLevel(0, Rect::fromSize(10, 10, 100, 100));
  std::vector<int> counts;
  int posted = 0;
  LoopOptions options;
  // Called with 0, 1, 2 while it returns true; returning false at 2 ends the round. The first time
  // it posts kPing, whose arrival restarts counting at 0; the second time it posts the quit,
  // giving {0, 1, 2, 0, 1, 2}.
  options.idle = [&](int count) {
    counts.push_back(count);
    if (count < 2) return true;
    if (posted++ == 0)
      postMessage(w, kPing);
    else
      postQuitMessage(0);
    return false;
  };
  EXPECT_EQ(runMessageLoop(options), 0);
  EXPECT_EQ(counts, (std::vector<int>{0, 1, 2, 0, 1, 2}));
}

TEST_F(MessageQueueTest, TimersTickUntilKilledAndCoalesce) {
  WindowHandle w = makeTopLevel(0, Rect::fromSize(10, 10, 100, 100));
  // Timer id 7 every 20 ms; each kTimer message carries the id in first.
  ASSERT_TRUE(setTimer(w, 7, 20));
  ASSERT_TRUE(pumpUntil([&] { return messagesFor(w, msg::kTimer).size() >= 3; }));
  EXPECT_EQ(messagesFor(w, msg::kTimer)[0].first, 7);
  // Not dispatched while it fires several times: at most one waits.
  letTicksPass(20, 6);
  Message m;
  int timers = 0;
  // Takes every waiting message off the queue, counting the timer ones.
  while (peekMessage(m, true))
    if (m.id == msg::kTimer) ++timers;
  EXPECT_EQ(timers, 1);
  // Only the GUI thread stops timers.
  bool killedElsewhere = true;
  // From another thread killTimer returns false and the timer keeps running, as the next pump
  // shows.
  std::thread([&] { killedElsewhere = killTimer(w, 7); }).join();
  EXPECT_FALSE(killedElsewhere);
  journal().clear();
  ASSERT_TRUE(pumpUntil([&] { return !messagesFor(w, msg::kTimer).empty(); })) << "the timer stopped";
  EXPECT_TRUE(killTimer(w, 7));
  journal().clear();
  // After the kill on the GUI thread, six more ticks bring no kTimer, and a second kill of id 7
  // returns false.
  letTicksPass(20, 6);
  processPendingMessages();
  EXPECT_TRUE(messagesFor(w, msg::kTimer).empty());
  EXPECT_FALSE(killTimer(w, 7));
}

TEST_F(MessageQueueTest, TimerCallbacksRunInsteadOfTheProcedureAndEndWithTheWindow) {
  WindowHandle w = makeTopLevel(0, Rect::fromSize(10, 10, 100, 100));
  int calls = 0;
  // With a callback the timer calls it with the window and id 1 instead of sending kTimer, so the
  // journal gets none.
  setTimer(w, 1, 10, [&](WindowHandle h, std::uintptr_t id) {
    EXPECT_EQ(h, w);
    EXPECT_EQ(id, 1u);
    ++calls;
  });
  ASSERT_TRUE(pumpUntil([&] { return calls >= 2; }));
  EXPECT_TRUE(messagesFor(w, msg::kTimer).empty());
  destroyWindow(w);
  // Destroying the window ended its timer, so there is none left to kill.
  EXPECT_FALSE(killTimer(w, 1));
}

}  // namespace
}  // namespace qelto::platform::testing
