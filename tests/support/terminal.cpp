// Child processes on pseudo-terminals for console tests.
#include "tests/support/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

TerminalChild StartOnTerminal(const std::function<void()>& body) {
  int master = -1;
  int slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
    throw std::runtime_error("openpty failed");
  }
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    close(master);
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    if (slave > 2) close(slave);
    signal(SIGINT, SIG_DFL);
    body();
    _exit(0);
  }
  close(slave);
  return {pid, master};
}

namespace {

// Reads what is there within the time left; false when the terminal has closed or time is up.
bool ReadSome(int master, std::string& out, int milliseconds) {
  pollfd ready{master, POLLIN, 0};
  if (poll(&ready, 1, milliseconds) <= 0) return false;
  char chunk[512];
  ssize_t got = read(master, chunk, sizeof chunk);
  if (got <= 0) return false;
  out.append(chunk, static_cast<std::size_t>(got));
  return true;
}

int MillisecondsLeft(std::chrono::steady_clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

std::string ReadTerminalUntil(int master, const std::string& expected, int timeoutMilliseconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
  std::string out;
  while (out.find(expected) == std::string::npos) {
    int left = MillisecondsLeft(deadline);
    if (left == 0 || !ReadSome(master, out, left)) break;
  }
  return out;
}

void TypeOnTerminal(int master, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t put = write(master, text.data() + done, text.size() - done);
    if (put <= 0) throw std::runtime_error("write to terminal failed");
    done += static_cast<std::size_t>(put);
  }
}

int WaitTerminalChild(const TerminalChild& child, int timeoutMilliseconds, std::string* rest) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
  int status = 0;
  std::string drained;
  for (;;) {
    pid_t done = waitpid(child.pid, &status, WNOHANG);
    if (done == child.pid) break;
    int left = MillisecondsLeft(deadline);
    if (left == 0) {
      kill(child.pid, SIGKILL);
      waitpid(child.pid, &status, 0);
      break;
    }
    if (!ReadSome(child.master, drained, left < 20 ? left : 20)) {
      // Nothing to read just now, or the terminal is gone: the wait goes on.
    }
  }
  while (ReadSome(child.master, drained, 0)) {
  }
  close(child.master);
  if (rest != nullptr) *rest = drained;
  return status;
}
