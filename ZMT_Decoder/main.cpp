#include "HevcStreamDecoder.h"

// The tool takes nothing from its command line: its input and output names are fixed.
int main() { return RunHevcDecoder(); }
