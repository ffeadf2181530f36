// Child processes whose standard error is collected.
#include "tests/os2/child_process.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

ChildEnd RunInChild(const std::function<void()>& body) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) std::abort();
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
  ChildEnd end;
  char chunk[512];
  ssize_t got = 0;
  while ((got = read(pipeEnds[0], chunk, sizeof chunk)) > 0) {
    end.errorOutput.append(chunk, static_cast<std::size_t>(got));
  }
  close(pipeEnds[0]);
  waitpid(pid, &end.status, 0);
  return end;
}
