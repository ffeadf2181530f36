// Runs a piece of a test in a child process and collects how it ended and what it wrote to
// standard error, for tests of the OS/2 build's process ends and exceptions.
#pragma once

#include <functional>
#include <string>

struct ChildEnd {
  int status = 0;           // as waitpid gives it
  std::string errorOutput;  // everything the child wrote to handle 2
};

// Forks; the child runs body with handle 2 on a pipe and ends with _exit(0) if body returns.
ChildEnd RunInChild(const std::function<void()>& body);
