#pragma once
#include <cstdio>
#include <filesystem>

namespace zmtr {

// The file a repair writes into: a new file beside the final output, renamed onto it only by
// commit(), after its bytes reached the disk. Removed if it was never committed, so a failure
// or a stop never leaves a partial output.
class TempOutput {
public:
    explicit TempOutput(const std::filesystem::path& output);  // throws RepairIoError
    ~TempOutput();
    TempOutput(const TempOutput&) = delete;
    TempOutput& operator=(const TempOutput&) = delete;

    const std::filesystem::path& path() const { return temp_; }
    void commit();  // throws RepairIoError

private:
    std::filesystem::path output_;
    std::filesystem::path temp_;
    bool committed_ = false;
};

}  // namespace zmtr
