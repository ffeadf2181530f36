// POSIX helpers shared by both POSIX hosts: whether the mask of file modes keeps the owner's bits
// of a file that an open makes.
#include "platform/posix/created_mode.h"

#include <sys/stat.h>

#include "platform/posix/host_calls.h"

namespace {

enum class Known : unsigned char { NotYet, Kept, Taken };
Known ownersBits = Known::NotYet;

}  // namespace

bool CreatedKeepsOwnersBits() {
  if (ownersBits == Known::NotYet) {
    // The mask can only be read by setting it: it is put back at once.
    mode_t mask = hostCalls.umask(0);
    hostCalls.umask(mask);
    ownersBits = (mask & (S_IRUSR | S_IWUSR)) == 0 ? Known::Kept : Known::Taken;
  }
  return ownersBits == Known::Kept;
}
