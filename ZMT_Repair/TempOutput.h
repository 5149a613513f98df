#pragma once
#include "RepairTypes.h"
#include "WritePacing.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace zmtr {

// Where the random part of a temporary name comes from; a test gives its own to know every name
// that can be chosen.
using NameSource = std::function<std::uint64_t()>;
NameSource RandomNames();

// The file a repair writes into: made new beside the final output, never an existing file nor
// through a link, and written only through the descriptor it was made with, so that nobody can
// put another file in its place between two opens. commit() brings its bytes to the disk and
// renames it onto the output; until then it is removed when the object goes, so a failure or a
// stop never leaves a partial output. Messages name the output, never the temporary name.
class TempOutput {
public:
    static constexpr int kNameAttempts = 16;

    // The file gets `permissions` less the umask, as cp gives a copy. Throws RepairIoError.
    TempOutput(std::filesystem::path output, unsigned permissions, const NameSource& names = RandomNames());
    ~TempOutput();
    TempOutput(const TempOutput&) = delete;
    TempOutput& operator=(const TempOutput&) = delete;

    const std::filesystem::path& output() const { return output_; }
    int descriptor() const { return fd_; }

    // Writes all `size` bytes at `offset`: 0, or the system's error number.
    int writeAt(std::uint64_t offset, const void* bytes, std::size_t size);
    // Reads up to `size` bytes at `offset`: the count (0 at the end), or minus the error number.
    std::int64_t readAt(std::uint64_t offset, void* bytes, std::size_t size);
    // The file's size in bytes, or minus the error number.
    std::int64_t size() const;
    // The file got bytes up to `end` by other means than writeAt (a copy within the kernel).
    void wroteUpTo(std::uint64_t end) { pacing_.wrote(end); }
    // Copies `size` bytes of the open file `source` from `sourceOffset` to `offset` here, within
    // the kernel where it can, else through memory: 0, or the system's error number.
    int copyFrom(int source, std::uint64_t sourceOffset, std::uint64_t offset, std::uint64_t size);
    // Empties the file, for a writer that starts again. Throws RepairIoError.
    void empty();

    // "Cannot write OUTPUT: reason", as a RepairIoError.
    [[noreturn]] void fail(const std::string& reason) const;
    [[noreturn]] void failWithError(int error) const;

    // Throws RepairIoError, or RepairStopped when a stop came first.
    void commit(const RepairContext& context);

private:
    std::filesystem::path output_;
    std::filesystem::path temp_;
    int fd_ = -1;
    WritePacing pacing_;
    bool kernelCopies_ = true;  // until the kernel refuses a copy into this file
    bool committed_ = false;
};

}  // namespace zmtr
