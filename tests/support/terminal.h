// Runs a piece of a test, or a program, in a child process whose controlling terminal is a new
// pseudo-terminal, so that console behaviour (echo, Ctrl-C, device detection) is the real one.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

struct TerminalChild {
  pid_t pid = -1;
  int master = -1;  // the other side of the child's terminal: read its output, type its input
};

// Forks; the child gets a new session with the terminal as standard input, output and error and
// runs body, then _exit(0) if body returns.
TerminalChild StartOnTerminal(const std::function<void()>& body);

// Reads from the terminal until expected has appeared in what was read or the timeout has passed;
// returns everything read.
std::string ReadTerminalUntil(int master, const std::string& expected, int timeoutMilliseconds);

// Types text on the terminal.
void TypeOnTerminal(int master, const std::string& text);

// Waits for the child and returns its wait status; reads and drops the terminal's output meanwhile
// so that the child never blocks on a full terminal. Kills the child after the timeout.
int WaitTerminalChild(const TerminalChild& child, int timeoutMilliseconds,
                      std::string* rest = nullptr);
