// The session's end through a real X session manager (fake_session_manager):
// a refusal by a window cancels the shutdown, an agreement ends the session
// and the message loop.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gui.h"
#include "platform/message_loop.h"
#include "platform/message_queue.h"
#include "platform/session.h"
#include "platform/window.h"

namespace qelto::platform {
namespace {

int g_queries = 0;
std::vector<MessageParam> g_endSession;

MessageResult refusesOnce(WindowHandle w, std::uint32_t id, MessageParam a, MessageParam b) {
  if (id == msg::kQueryEndSession) return ++g_queries == 1 ? 0 : 1;
  if (id == msg::kEndSession) g_endSession.push_back(a);
  return defaultProcedure(w, id, a, b);
}

std::string readLine(FILE* f) {
  char buf[512];
  if (!std::fgets(buf, sizeof buf, f)) return {};
  std::string s(buf);
  if (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

TEST(SessionTest, RefusalCancelsTheShutdownAndAgreementEndsTheLoop) {
  ASSERT_TRUE(initializeGui());
  FILE* manager = popen(FAKE_SESSION_MANAGER, "r");
  ASSERT_TRUE(manager);
  std::string address = readLine(manager);
  ASSERT_EQ(address.rfind("SESSION_MANAGER=", 0), 0u) << address;
  setenv("SESSION_MANAGER", address.substr(16).c_str(), 1);
  ASSERT_TRUE(registerClass({"SessionTestWindow", refusesOnce, 0}));
  CreateParams p;
  p.className = "SessionTestWindow";
  p.rect = Rect::fromSize(10, 10, 100, 80);
  WindowHandle w = createWindow(p);
  ASSERT_TRUE(w);
  ASSERT_TRUE(joinSession());
  // The manager asks twice; the loop ends when the session does.
  setTimer(w, 1, 15000, [](WindowHandle, std::uintptr_t) { postQuitMessage(7); });
  EXPECT_EQ(runMessageLoop(), 0);
  std::vector<std::string> said;
  for (std::string line = readLine(manager); !line.empty(); line = readLine(manager)) said.push_back(line);
  pclose(manager);
  EXPECT_EQ(said, (std::vector<std::string>{"registered", "restart hint 3", "round 1 cancelled", "round 2 agreed",
                                            "closed"}));
  EXPECT_EQ(g_queries, 2);
  EXPECT_EQ(g_endSession, (std::vector<MessageParam>{0, 1}));
  EXPECT_TRUE(isWindow(w));  // the windows are the program's to destroy in its exit sequence
}

}  // namespace
}  // namespace qelto::platform
