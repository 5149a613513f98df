// ZMTD's whole run on one fuzz input: the bytes are its input.hevc.
#include "FuzzWorkspace.h"
#include "HevcStreamDecoder.h"

#include <cstdio>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::enterWorkspace();
    // The tool reports every packet on standard output; the fuzzer reports on standard error.
    if (!std::freopen("/dev/null", "w", stdout)) return 1;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::writeInput("input.hevc", data, size);
    RunHevcDecoder();
    return 0;
}
