// The program's main sequence.
#pragma once

// Runs the whole program after start-up: the banner, the command line, the edit pass. Ends the
// process, never returns.
[[noreturn]] void RunProgram();
