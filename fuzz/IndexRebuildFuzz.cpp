// The MP4 index rebuild on one fuzz input: the bytes are a recording whose index is missing, and a
// healthy recording made with the same settings is the reference, so the fuzzer reaches the
// scanner, the NAL and AAC parsers and the writer rather than stopping at "no reference".
#include "FuzzWorkspace.h"
#include "IndexRebuild.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {
std::filesystem::path reference;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Read before the workspace becomes the current folder: a relative path names the caller's.
    const char* given = std::getenv("ORVANE_FUZZ_REFERENCE");
    if (!given || !std::filesystem::is_regular_file(given)) {
        std::fputs("ORVANE_FUZZ_REFERENCE must name a healthy MP4 recording (scripts/fuzz makes one)\n", stderr);
        std::abort();
    }
    reference = std::filesystem::absolute(given);
    fuzzing::enterWorkspace();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::writeInput("input.mp4", data, size);
    try {
        zmtr::TempOutput output("output.mp4", 0644);
        zmtr::mp4::RebuildIndex("input.mp4", reference, output, zmtr::RepairContext{});
    } catch (const zmtr::Unrecoverable&) {
    } catch (const zmtr::RepairIoError&) {
    }
    std::error_code ignored;  // absent after a failure
    std::filesystem::remove("output.mp4", ignored);
    return 0;
}
