#include "ByteCopy.h"

#include "InputFile.h"

#include <algorithm>

namespace zmtr {
namespace {

constexpr std::uint64_t kBlockBytes = 4 << 20;
// Asked of the disk ahead of the copy in large reads, for the judging that reads the same file
// beside it in small ones: on a file not yet in memory, each byte comes from the disk once.
constexpr std::uint64_t kReadAhead = 64 * kBlockBytes;

}  // namespace

void CopyBytes(const std::filesystem::path& from, TempOutput& to, const RepairContext& context) {
    // The kernel copies without the bytes passing through the tool (or shares the blocks, where
    // the file system can); TempOutput goes through memory where it cannot.
    mp4::InputFile source(from);
    to.empty();
    const std::uint64_t total = source.size();
    source.readAhead(0, kReadAhead);
    for (std::uint64_t copied = 0; copied < total;) {
        context.throwIfStopped();
        source.readAhead(copied + kReadAhead, kBlockBytes);
        const std::uint64_t block = std::min(total - copied, kBlockBytes);
        if (const int error = to.copyFrom(source.descriptor(), copied, copied, block)) to.failWithError(error);
        copied += block;
        context.progress(100.0 * static_cast<double>(copied) / static_cast<double>(total));
    }
    context.progress(100.0);
}

}  // namespace zmtr
