// A power cut for a test: a crash mode of the table of host calls. It keeps, for each file of the
// current folder and for the folder itself, what changed since its last sync (writes, size
// changes, names made or removed), and at the chosen call that changes something ends the
// process as a power cut would: the folder is then left holding what the syncs put on the disk
// and, of each file's and the folder's unsynced changes, none, all or a part (writes in sectors
// of 512 bytes, each kept or lost on its own, so in any order). Use it in a child process only:
// the cut ends the process with kPowerCutStatus. The syncs themselves are the fake's alone: the
// real disk is never synced, as nothing outside the child looks at it before the cut.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/posix/host_calls.h"

namespace power_cut {

constexpr int kPowerCutStatus = 86;
constexpr off_t kSectorSize = 512;

// What a cut keeps of the unsynced changes of every file and of the folder: none, all, a part, or
// for each of them, drawn by chance, one of the three.
enum class Keep : std::uint8_t { None, All, Part, Mixed };

// A change of a file: a write of bytes at offset, or (no bytes) a change of its size to offset.
struct Change {
  bool write;
  off_t offset;
  std::string bytes;
};

struct File {
  std::string durable;  // what the disk holds after the last sync
  std::vector<Change> unsynced;
};

// A name made or removed in the folder, of the file of that number.
struct NameChange {
  bool made;
  std::string name;
  std::size_t file;
};

struct State {
  int cutAt = 0;  // the changing call before which the cut comes (counted from 1); 0: none
  Keep keep = Keep::None;
  std::mt19937 random;
  std::string countPath;  // where the end of the process writes the number of changing calls
  int changes = 0;
  std::vector<File> files;
  std::map<std::string, std::size_t> names;  // the folder as the process sees it
  std::map<std::string, std::size_t> durableNames;
  std::vector<NameChange> unsyncedNames;
  std::map<int, std::size_t> open;  // descriptors on files of the folder
  std::map<int, bool> folders;      // descriptors on the folder
};

inline State state;

inline void Apply(std::string& bytes, const Change& change) {
  if (!change.write) {
    bytes.resize(static_cast<std::size_t>(change.offset), '\0');
    return;
  }
  std::size_t end = static_cast<std::size_t>(change.offset) + change.bytes.size();
  if (bytes.size() < end) bytes.resize(end, '\0');
  bytes.replace(static_cast<std::size_t>(change.offset), change.bytes.size(), change.bytes);
}

inline bool Coin() { return (state.random() & 1) != 0; }

// What the disk holds of a file after the cut.
inline std::string Left(const File& file, Keep keep) {
  std::string bytes = file.durable;
  if (keep == Keep::Mixed) keep = static_cast<Keep>(state.random() % 3);
  bool part = keep == Keep::Part;
  for (const Change& change : file.unsynced) {
    if (keep == Keep::None) break;
    if (!part || !change.write) {
      if (!part || Coin()) Apply(bytes, change);
      continue;
    }
    for (off_t from = change.offset;
         from < change.offset + static_cast<off_t>(change.bytes.size());) {
      off_t to = (from / kSectorSize + 1) * kSectorSize;
      off_t end = change.offset + static_cast<off_t>(change.bytes.size());
      if (to > end) to = end;
      if (Coin()) {
        std::size_t at = static_cast<std::size_t>(from - change.offset);
        Apply(bytes, {true, from, change.bytes.substr(at, static_cast<std::size_t>(to - from))});
      }
      from = to;
    }
  }
  return bytes;
}

// The cut: the folder is made what the disk holds, and the process ends.
[[noreturn]] inline void Cut() {
  std::map<std::string, std::size_t> names = state.durableNames;
  Keep folderKeep = state.keep;
  if (folderKeep == Keep::Mixed) folderKeep = static_cast<Keep>(state.random() % 3);
  for (const NameChange& change : state.unsyncedNames) {
    if (folderKeep == Keep::None) break;
    if (folderKeep == Keep::Part && !Coin()) continue;
    if (change.made) {
      names[change.name] = change.file;
    } else {
      names.erase(change.name);
    }
  }
  for (const auto& [name, number] : state.names) ::unlink(name.c_str());
  for (const auto& [name, number] : names) {
    std::string bytes = Left(state.files[number], state.keep);
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      std::abort();
    }
    ::close(fd);
  }
  ::_exit(kPowerCutStatus);
}

// Counts a call that changes something or puts changes on the disk; the chosen one is not made:
// the cut comes before it.
inline void Changing() {
  if (++state.changes == state.cutAt) Cut();
}

inline bool InFolder(const char* path) { return std::string(path).find('/') == std::string::npos; }

inline std::size_t NewFile(std::string durable) {
  state.files.push_back({std::move(durable), {}});
  return state.files.size() - 1;
}

inline int Open(const char* path, int flags, mode_t mode) {
  if ((flags & O_DIRECTORY) != 0 || !InFolder(path)) {
    int fd = realHostCalls.open(path, flags, mode);
    if (fd >= 0 && (flags & O_DIRECTORY) != 0) state.folders[fd] = true;
    return fd;
  }
  if ((flags & O_TRUNC) != 0) std::abort();  // the hosts empty a file by a size change
  struct stat status {};
  bool there = realHostCalls.lstat(path, &status) == 0;
  if (!there && (flags & O_CREAT) != 0) Changing();
  int fd = realHostCalls.open(path, flags, mode);
  if (fd < 0) return fd;
  auto found = state.names.find(path);
  if (found == state.names.end()) {
    std::size_t number = NewFile("");
    state.names[path] = number;
    state.unsyncedNames.push_back({true, path, number});
    found = state.names.find(path);
  }
  state.open[fd] = found->second;
  return fd;
}

inline ssize_t Write(int fd, const void* buffer, size_t count) {
  auto found = state.open.find(fd);
  if (found == state.open.end()) return realHostCalls.write(fd, buffer, count);
  Changing();
  off_t at = realHostCalls.lseek(fd, 0, SEEK_CUR);
  ssize_t done = realHostCalls.write(fd, buffer, count);
  if (done > 0) {
    std::string bytes(static_cast<const char*>(buffer), static_cast<std::size_t>(done));
    state.files[found->second].unsynced.push_back({true, at, bytes});
  }
  return done;
}

inline int Ftruncate(int fd, off_t length) {
  auto found = state.open.find(fd);
  if (found == state.open.end()) return realHostCalls.ftruncate(fd, length);
  Changing();
  int result = realHostCalls.ftruncate(fd, length);
  if (result == 0) state.files[found->second].unsynced.push_back({false, length, {}});
  return result;
}

inline int Unlink(const char* path) {
  auto found = state.names.find(path);
  if (found == state.names.end()) return realHostCalls.unlink(path);
  Changing();
  int result = realHostCalls.unlink(path);
  if (result == 0) {
    state.unsyncedNames.push_back({false, path, found->second});
    state.names.erase(found);
  }
  return result;
}

inline int Fsync(int fd) {
  bool folder = state.folders.count(fd) != 0;
  auto found = state.open.find(fd);
  if (!folder && found == state.open.end()) return realHostCalls.fsync(fd);
  Changing();
  if (folder) {
    state.durableNames = state.names;
    state.unsyncedNames.clear();
    return 0;
  }
  File& file = state.files[found->second];
  for (const Change& change : file.unsynced) Apply(file.durable, change);
  file.unsynced.clear();
  return 0;
}

inline int Close(int fd) {
  state.open.erase(fd);
  state.folders.erase(fd);
  return realHostCalls.close(fd);
}

// The end of the process is the moment after the last change.
inline void Exit(int status) {
  if (state.changes + 1 == state.cutAt) Cut();
  if (!state.countPath.empty()) {
    std::FILE* count = std::fopen(state.countPath.c_str(), "w");
    if (count == nullptr) std::abort();
    std::fprintf(count, "%d\n", state.changes);
    std::fclose(count);
  }
  realHostCalls.exit(status);
}

// Puts the crash mode in place of the host calls for the rest of the process, with every file of
// the current folder on the disk as it is. With cutAt 0 no cut comes, and the end of the process
// writes the number of its changing calls to countPath, when one is given.
inline void Start(int cutAt, Keep keep, unsigned seed, const std::string& countPath = {}) {
  state = {};
  state.cutAt = cutAt;
  state.keep = keep;
  state.random.seed(seed);
  state.countPath = countPath;
  DIR* folder = ::opendir(".");
  if (folder == nullptr) std::abort();
  while (dirent* entry = ::readdir(folder)) {
    struct stat status {};
    if (::lstat(entry->d_name, &status) != 0 || !S_ISREG(status.st_mode)) continue;
    std::string bytes;
    if (std::FILE* file = std::fopen(entry->d_name, "rb")) {
      char chunk[4096];
      std::size_t got = 0;
      while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.append(chunk, got);
      std::fclose(file);
    }
    state.names[entry->d_name] = NewFile(bytes);
  }
  ::closedir(folder);
  state.durableNames = state.names;
  hostCalls.open = Open;
  hostCalls.write = Write;
  hostCalls.ftruncate = Ftruncate;
  hostCalls.unlink = Unlink;
  hostCalls.fsync = Fsync;
  hostCalls.close = Close;
  hostCalls.exit = Exit;
}

}  // namespace power_cut
