// The banner that opens every run and the usage screen that closes every command-line error.
#pragma once

// Writes the banner: two empty lines, the title with the version, an empty line.
void ShowBanner();

// Writes the usage screen with the configured variables and ends the program with 255.
[[noreturn]] void ShowUsage();
