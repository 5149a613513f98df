#include "ByteCopy.h"

#include "StdioFile.h"

#include <cerrno>
#include <cstring>
#include <vector>

namespace zmtr {
namespace {

constexpr std::size_t kBlockBytes = 4 << 20;

[[noreturn]] void fail(const std::filesystem::path& path, int error) {
    throw RepairIoError(path.string() + ": " + std::strerror(error));
}

}  // namespace

void CopyBytes(const std::filesystem::path& from, const std::filesystem::path& to, const RepairContext& context) {
    const common::FilePtr source = common::openFile(from.string().c_str(), "rb");
    if (!source) fail(from, errno);
    common::FilePtr target = common::openFile(to.string().c_str(), "wb");
    if (!target) fail(to, errno);
    std::error_code sizeError;
    const auto total = static_cast<double>(std::filesystem::file_size(from, sizeError));

    std::vector<char> block(kBlockBytes);
    double copied = 0;
    for (;;) {
        context.throwIfStopped();
        const std::size_t got = std::fread(block.data(), 1, block.size(), source.get());
        if (got > 0 && std::fwrite(block.data(), 1, got, target.get()) != got) fail(to, errno);
        if (got < block.size()) break;
        copied += static_cast<double>(got);
        if (total > 0) context.progress(100.0 * copied / total);
    }
    if (std::ferror(source.get())) fail(from, errno);
    if (std::fclose(target.release()) != 0) fail(to, errno);
    context.progress(100.0);
}

}  // namespace zmtr
