// The floor that the 128-byte rule sets for one edit: the target copied to the temporary file in
// reads and writes of 128 bytes with the new line after it, then copied back in 2048-byte blocks;
// each copy written over the old bytes of its file, which is cut where the copy ends, as the
// programs over the hosts do. With the syncs that a power cut asks for, in the programs' order:
// the temporary file synced, a record of 32 bytes made and synced with its folder, the target
// synced, the record removed and the folder synced; "nosync" as a fourth argument leaves them out,
// so that their cost shows. A benchmark tool over POSIX calls, so that nothing but those calls is
// measured.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr size_t kPieceSize = 128;
constexpr size_t kBlockSize = 2048;

bool WriteAll(int fd, const char* bytes, size_t count) {
  while (count > 0) {
    ssize_t put = write(fd, bytes, count);
    if (put <= 0) return false;
    bytes += put;
    count -= static_cast<size_t>(put);
  }
  return true;
}

// Copies from one file over the other in transfers of at most size bytes and cuts the other where
// the copy ends; with line, the line and CR LF follow the copied bytes.
bool Copy(const char* from, const char* to, size_t size, const char* line, bool sync) {
  int source = open(from, O_RDONLY);
  if (source < 0) return false;
  int destination = open(to, O_WRONLY | O_CREAT, 0666);
  if (destination < 0) return false;
  char buffer[kBlockSize];
  off_t written = 0;
  ssize_t got = 0;
  while ((got = read(source, buffer, size)) > 0) {
    if (!WriteAll(destination, buffer, static_cast<size_t>(got))) return false;
    written += got;
  }
  if (got < 0) return false;
  if (line != nullptr) {
    size_t length = std::strlen(line);
    std::memcpy(buffer, line, length);
    std::memcpy(buffer + length, "\r\n", 2);
    if (!WriteAll(destination, buffer, length + 2)) return false;
    written += static_cast<off_t>(length + 2);
  }
  return ftruncate(destination, written) == 0 && (!sync || fsync(destination) == 0) &&
         close(source) == 0 && close(destination) == 0;
}

bool SyncFolder() {
  int folder = open(".", O_RDONLY | O_DIRECTORY);
  return folder >= 0 && fsync(folder) == 0 && close(folder) == 0;
}

constexpr char kRecord[] = "Talvek.$$$";

bool WriteRecord() {
  int record = open(kRecord, O_WRONLY | O_CREAT | O_EXCL, 0600);
  char bytes[32] = {};
  return record >= 0 && WriteAll(record, bytes, sizeof bytes) && fsync(record) == 0 &&
         close(record) == 0 && SyncFolder();
}

}  // namespace

int main(int argc, char** argv) {
  bool sync = argc == 4;
  if ((argc != 4 && (argc != 5 || std::strcmp(argv[4], "nosync") != 0)) ||
      std::strlen(argv[3]) > kPieceSize - 2) {
    std::fprintf(stderr,
                 "usage: talvek-floor TARGET TEMPORARY LINE [nosync] (LINE at most 126 bytes)\n");
    return 2;
  }
  if (!Copy(argv[1], argv[2], kPieceSize, argv[3], sync) || (sync && !WriteRecord()) ||
      !Copy(argv[2], argv[1], kBlockSize, nullptr, sync) ||
      (sync && (unlink(kRecord) != 0 || !SyncFolder()))) {
    std::perror("talvek-floor");
    return 1;
  }
  return 0;
}
