// The program's entry: everything else lives in the engine library.
#include "core/core.h"

int main(int argc, char** argv) { return bramo::run_main(argc, argv); }
