// The program's entry: start-up, then the main sequence.
#include "driver/program.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  StartUp(argc, argv);
  RunProgram();
}
