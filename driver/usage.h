// The banner that opens every run, the usage screen that closes every command-line error, and the
// help screen and the version line that the first parameter can ask for.
#pragma once

// Writes the banner: two empty lines, the title with the version, an empty line.
void ShowBanner();

// Writes the usage screen with the configured variables and ends the program with 255.
[[noreturn]] void ShowUsage();

// Writes the help screen and ends the program with 0: the usage lines, every switch, the escapes
// and where the manual is, then the variables as the usage screen lists them when the
// configuration can be read (nothing of a configuration that cannot, and no report of it).
[[noreturn]] void ShowHelp();

// Writes the title with the version alone and ends the program with 0.
[[noreturn]] void ShowVersion();
