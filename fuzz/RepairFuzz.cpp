// ZMTR's engine on one fuzz input: the bytes are the damaged file it examines and mends.
#include "FuzzWorkspace.h"
#include "Repair.h"

#include <filesystem>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::enterWorkspace();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::writeInput("input.media", data, size);
    try {
        zmtr::RepairFile({"input.media", std::nullopt, "output.media"}, zmtr::RepairContext{});
    } catch (const zmtr::Unrecoverable&) {
    } catch (const zmtr::RepairIoError&) {
    }
    std::error_code ignored;  // absent after a failure
    std::filesystem::remove("output.media", ignored);
    return 0;
}
