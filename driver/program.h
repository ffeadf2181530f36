// The program's main sequence, its banner and its usage screen.
#pragma once

// Runs the whole program after start-up; ends the process, never returns.
[[noreturn]] void RunProgram();

// Writes the banner that opens every run.
void ShowBanner();

// Writes the usage screen with the configured variables and ends the program with 255.
[[noreturn]] void ShowUsage();
