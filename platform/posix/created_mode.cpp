// POSIX helpers shared by both POSIX hosts: whether the mask of file modes keeps the owner's bits
// of a file that an open makes.
#include "platform/posix/created_mode.h"

#include <sys/stat.h>

bool CreatedKeepsOwnersBits() {
  // The mask can only be read by setting it: it is put back at once.
  static const bool kept = [] {
    mode_t mask = umask(0);
    umask(mask);
    return (mask & (S_IRUSR | S_IWUSR)) == 0;
  }();
  return kept;
}
