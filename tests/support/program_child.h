// For tests that end the program: inside a child (a death-test statement), sends standard output
// to a file and starts the runtime as the program's entry does.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/process.h"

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
