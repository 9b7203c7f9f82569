// The end of the Windows session as the program takes it: which message
// starts the quit, which one waits for it, and that each happens once
// however many of the program's windows Windows asks and tells.
#include "runner/win32/session_end.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

using runner::win32::SessionEnd;

MSG message(UINT id, WPARAM wParam = 0) {
  MSG msg{};
  msg.message = id;
  msg.wParam = wParam;
  msg.lParam = ENDSESSION_LOGOFF;
  return msg;
}

TEST(SessionEnd, TheQueryStartsTheQuitAndTheEndWaitsForItOnce) {
  const MSG query = message(WM_QUERYENDSESSION);
  const MSG ends = message(WM_ENDSESSION, TRUE);
  const MSG goesOn = message(WM_ENDSESSION, FALSE);
  const struct {
    const char* what;
    std::vector<MSG> messages;
    std::vector<std::string> done;
  } cases[] = {
      {"asked", {query}, {"quit"}},
      {"asked by two windows", {query, query}, {"quit"}},
      {"asked, then told", {query, ends}, {"quit", "run until the quit has ended"}},
      {"told without being asked", {ends}, {"quit", "run until the quit has ended"}},
      {"told by two windows", {query, query, ends, ends}, {"quit", "run until the quit has ended"}},
      {"asked, then the session goes on", {query, goesOn}, {"quit"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> done;
    SessionEnd end({.startQuit = [&] { done.push_back("quit"); },
                    .runUntilQuit =
                        [&](std::chrono::milliseconds bound) {
                          EXPECT_EQ(bound, std::chrono::milliseconds(7000)) << c.what;
                          done.push_back("run until the quit has ended");
                          return true;
                        }},
                   std::chrono::milliseconds(7000));
    for (const MSG& msg : c.messages) {
      LRESULT result = -1;
      const bool answered = end.handle(msg, &result);
      if (msg.message == WM_QUERYENDSESSION) {
        // Yes, answered here.
        EXPECT_TRUE(answered) << c.what;
        EXPECT_EQ(result, TRUE) << c.what;
      } else {
        // Qt's own handling answers, after this one has returned.
        EXPECT_FALSE(answered) << c.what;
      }
    }
    EXPECT_EQ(done, c.done) << c.what;
  }
}

// Other messages are the window's own.
TEST(SessionEnd, LeavesOtherMessagesAlone) {
  bool called = false;
  SessionEnd end({.startQuit = [&] { called = true; },
                  .runUntilQuit = [&](std::chrono::milliseconds) { return called = true; }},
                 std::chrono::milliseconds(1));
  LRESULT result = 0;
  for (UINT id : {UINT(WM_CLOSE), UINT(WM_DESTROY), UINT(WM_POWERBROADCAST)}) {
    EXPECT_FALSE(end.handle(message(id), &result));
  }
  EXPECT_FALSE(called);
}

}  // namespace
