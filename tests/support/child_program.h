// Runs a test program in a child process on the test display and collects
// what it reports on standard output, one fact per line. A test that must
// act while the child runs (answer a dialog) does so from onLine.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace qelto::testsupport {

struct ChildRun {
  int exitCode = -1000;  // a signal: minus its number
  std::vector<std::string> lines;
  bool timedOut = false;

  bool has(const std::string& line) const { return at(line) >= 0; }
  // Index of a line, or -1.
  int at(const std::string& line) const {
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i] == line) return static_cast<int>(i);
    return -1;
  }
  std::string all() const {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
  }
};

// Runs `program argument`; a child still running after timeoutSeconds is
// killed and the run fails.
inline ChildRun runChild(const std::string& program, const std::string& argument,
                         const std::function<void(ChildRun&)>& onLine = {}, int timeoutSeconds = 30) {
  int out[2];
  EXPECT_EQ(pipe(out), 0);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    execl(program.c_str(), program.c_str(), argument.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  ChildRun run;
  std::string pending;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  for (;;) {
    pollfd p{out[0], POLLIN, 0};
    int left = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
    if (left <= 0) {
      kill(pid, SIGKILL);
      run.timedOut = true;
      ADD_FAILURE() << argument << ": timed out\n" << run.all();
      break;
    }
    if (poll(&p, 1, left) <= 0) continue;
    char buf[4096];
    ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    pending.append(buf, static_cast<std::size_t>(n));
    for (std::size_t nl; (nl = pending.find('\n')) != std::string::npos; pending.erase(0, nl + 1)) {
      run.lines.push_back(pending.substr(0, nl));
      if (onLine) onLine(run);
    }
  }
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  return run;
}

}  // namespace qelto::testsupport
