/*
 * Copies one stdio stream to another through a fixed stack buffer, asking about a stop between
 * each read and its write.
 */
#include "workflow/RepairCopy.h"

#include <array>

CopyOutcome CopyInBlocks(std::FILE* source, std::FILE* target, const std::function<bool()>& stopRequested) {
    std::array<unsigned char, kRepairBlockSize> block;
    for (;;) {
        const std::size_t count = std::fread(block.data(), 1, block.size(), source);
        // A zero count means either the end or an error; ferror tells them apart.
        if (count == 0) return std::ferror(source) ? CopyOutcome::ReadFailed : CopyOutcome::Completed;
        if (stopRequested()) return CopyOutcome::Stopped;
        if (std::fwrite(block.data(), 1, count, target) != count) return CopyOutcome::WriteFailed;
    }
}
