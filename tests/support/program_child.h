// Pieces of a test that run in a child process, for tests that end the process, fault or wait for
// a signal: the child's run with what it wrote to standard error and how it ended, and, inside a
// child (or a death-test statement), the start-up of the runtime with standard output in a file.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/process.h"

struct ChildEnd {
  int status = -1;          // as waitpid gives it; -1 when the child could not be waited for
  std::string errorOutput;  // everything the child wrote to handle 2
};

// A running child: its process and the pipe end that its handle 2 writes to.
struct Child {
  pid_t pid = -1;
  int errorOutput = -1;
};

constexpr int kChildTimeoutMilliseconds = 30000;

// Forks; the child runs body with handle 2 on a pipe and ends with _exit(0) if body returns.
inline Child StartChild(const std::function<void()>& body) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) std::abort();
  // What the test program's streams hold goes out now, not once more from the child when it ends
  // through exit().
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) std::abort();
  if (pid == 0) {
    close(pipeEnds[0]);
    dup2(pipeEnds[1], 2);
    close(pipeEnds[1]);
    body();
    _exit(0);
  }
  close(pipeEnds[1]);
  return {pid, pipeEnds[0]};
}

// Collects what the child writes to handle 2 and waits for its end; a child that has not ended
// when the timeout has passed is killed.
inline ChildEnd WaitChild(const Child& child, int timeoutMilliseconds = kChildTimeoutMilliseconds) {
  using Clock = std::chrono::steady_clock;
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
  auto millisecondsLeft = [&] {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
  };
  ChildEnd end;
  for (;;) {
    pollfd wanted{child.errorOutput, POLLIN, 0};
    int ready = poll(&wanted, 1, millisecondsLeft());
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;  // the time is up
    char chunk[512];
    ssize_t got = read(child.errorOutput, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // every writer has closed it
    end.errorOutput.append(chunk, static_cast<std::size_t>(got));
  }
  for (;;) {
    pid_t done = waitpid(child.pid, &end.status, WNOHANG);
    if (done == child.pid || (done < 0 && errno != EINTR)) break;
    if (millisecondsLeft() == 0) {
      kill(child.pid, SIGKILL);
      waitpid(child.pid, &end.status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  close(child.errorOutput);
  return end;
}

// Runs body in a child (StartChild) and waits for its end (WaitChild).
inline ChildEnd RunInChild(const std::function<void()>& body,
                           int timeoutMilliseconds = kChildTimeoutMilliseconds) {
  return WaitChild(StartChild(body), timeoutMilliseconds);
}

// Inside a child: sends standard output to the file at path and starts the runtime as the
// program's entry does, with the program's name and the arguments.
inline void StartUpWithOutputTo(const std::string& path, std::vector<std::string> arguments = {}) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  dup2(fd, 1);
  close(fd);
  std::vector<char*> argv;
  std::string name = "talvek";
  argv.push_back(name.data());
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  StartUp(static_cast<int>(argv.size() - 1), argv.data());
}
