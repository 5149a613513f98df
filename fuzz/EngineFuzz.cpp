// ZMTE's whole run on one fuzz input: the bytes are the input file it converts.
#include "ConversionEngine.h"
#include "FuzzWorkspace.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::enterWorkspace();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::writeInput("input.media", data, size);
    RunConversion("input.media");
    return 0;
}
