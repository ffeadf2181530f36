// How the edit pass works in this run: the switches of the command line that change it.
#pragma once

struct EditOptions {
  bool dryRun = false;            // -n: show what each edit would change, change nothing
  bool addOnlyIfMissing = false;  // -u: leave a target alone that already holds the new text
  bool unmatchedIsError = false;  // -s: a pattern that matches no line refuses the target
  bool backup = false;            // -b: keep a target's bytes in NAME.BAK before changing it
  bool remove = false;            // the command DEL: take each edit's new text out again
};

// Set by the command line before the edit pass, read by it.
inline EditOptions editOptions;
