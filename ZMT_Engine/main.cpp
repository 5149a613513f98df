#include "ConversionEngine.h"

// The input path is element 0 of the argument vector: callers start the tool with the
// executable named separately and the path alone as its command line.
int main(int argc, char** argv) { return RunConversion(argc > 0 ? argv[0] : ""); }
