#pragma once
// Copies the samples the rebuilt file carries into it, packed in their order in the damaged
// file, by the kernel, on a thread of its own while the scan goes on: the scan has just read
// them, so the copy is served from memory and the disk reads the input once. The index then goes in front of them,
// into room left for it once the scan has seen enough of the data to tell how many samples
// the whole holds.
#include "RepairTypes.h"
#include "InputFile.h"
#include "RebuiltFileWriter.h"
#include "ReferenceRecording.h"
#include "SampleIndex.h"
#include "TempOutput.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

namespace zmtr::mp4 {

class KeptMediaCopy {
public:
    // The media data is [dataStart, dataEnd) of `input`.
    KeptMediaCopy(InputFile& input, TempOutput& output, const ReferenceRecording& reference, WrittenTracks tracks,
                  std::uint64_t dataStart, std::uint64_t dataEnd, const RepairContext& context);
    ~KeptMediaCopy();
    KeptMediaCopy(const KeptMediaCopy&) = delete;
    KeptMediaCopy& operator=(const KeptMediaCopy&) = delete;

    // The scan has placed every sample that starts before `settled`: those are copied.
    // Throws RepairIoError, RepairStopped.
    void settledUpTo(const SampleIndex& index, std::uint64_t settled);
    // The scan is over: the rest is handed over, and copied while the index is written; where
    // the samples are in the output once waitUntilCopied() returns. Throws RepairIoError,
    // RepairStopped.
    CopiedSamples finish(const SampleIndex& index);
    // Throws RepairIoError when the copy failed, RepairStopped on a stop.
    void waitUntilCopied();
    // The copy is not wanted (the file is written anew without it): it ends at once.
    void abandon() { endThread(true); }

private:
    struct Run {
        std::uint64_t from = 0;  // in the input
        std::uint64_t to = 0;
        std::uint64_t at = 0;    // in the output
    };
    void leaveRoom(std::uint64_t samples);
    // Hands the run found so far to the thread; waits while it is far behind.
    void handOver();
    void copyRuns();
    // Ends the thread once it has copied what it was given (or at once, when `abandon`).
    void endThread(bool abandon);

    InputFile& input_;
    TempOutput& output_;
    const ReferenceRecording& reference_;
    WrittenTracks tracks_;
    std::uint64_t dataStart_;
    std::uint64_t dataEnd_;
    const RepairContext& context_;
    SamplesInFileOrder order_;
    bool roomLeft_ = false;
    std::uint64_t start_ = 0;     // in the output: where the samples start
    std::uint64_t written_ = 0;   // in the output: the end of what is copied
    std::uint64_t runFrom_ = 0;   // in the input: samples found next to each other, not handed over yet
    std::uint64_t runTo_ = 0;

    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<Run> runs_;
    std::uint64_t behind_ = 0;    // bytes handed over and not copied yet
    bool ending_ = false;
    std::atomic<bool> abandoned_ = false;  // what is left is not wanted (a stop, a failure)
    int error_ = 0;               // the first copy error, a system error number
    std::thread thread_;
};

}  // namespace zmtr::mp4
