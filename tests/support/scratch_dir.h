// A fresh directory for a test that needs the real disk; removed with everything in it at the end.
#pragma once

#include <string>

class ScratchDir {
 public:
  // Creates the directory; with enter, also makes it the current directory until destruction.
  explicit ScratchDir(bool enter = false);
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  // The path of a file inside the directory.
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
  std::string previous_;  // the current directory before, when entered
};

// Whole-file helpers for tests.
void WriteFileBytes(const std::string& path, const std::string& bytes);
std::string ReadFileBytes(const std::string& path);
bool FileExists(const std::string& path);
