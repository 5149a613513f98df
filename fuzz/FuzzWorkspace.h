#pragma once
// The tools read and write fixed names in the current directory; a fuzz run works in a
// fresh folder of its own, removed again when the run ends.
#include <cstddef>
#include <cstdint>

namespace fuzzing {

// Makes the folder, enters it and quiets the library log (its lines would drown the
// fuzzer's own). Call once, from LLVMFuzzerInitialize.
void enterWorkspace();

// Replaces `name` in the workspace with the fuzz input.
void writeInput(const char* name, const std::uint8_t* data, std::size_t size);

}  // namespace fuzzing
