#include "KeptMediaCopy.h"

#include <algorithm>

namespace zmtr::mp4 {
namespace {

// Data seen before the room for the index is decided: enough to tell the samples' rate (an
// eighth of a short recording), little enough to be still in memory when the copy catches up.
constexpr std::uint64_t kSeenFirst = 32 << 20;
constexpr std::uint64_t kSeenShare = 8;
// The samples of the whole are counted from those seen, with this to spare for a rate that rises.
constexpr double kSampleRateSpare = 1.25;
// Bytes before the room: the muxer's file type box, and where the room must start.
constexpr std::uint64_t kAlignment = 4096;
// Copied between two looks at a stop.
constexpr std::uint64_t kBlock = 8 << 20;
// The scan waits while the copy is this far behind it: what it has read stays in memory.
constexpr std::uint64_t kMostBehind = 64 << 20;

std::uint64_t samplesIn(const SampleIndex& index) { return index.video.size() + index.audio.size() + index.data.size(); }

}  // namespace

KeptMediaCopy::KeptMediaCopy(InputFile& input, TempOutput& output, const ReferenceRecording& reference,
                             WrittenTracks tracks, std::uint64_t dataStart, std::uint64_t dataEnd,
                             const RepairContext& context)
    : input_(input), output_(output), reference_(reference), tracks_(tracks), dataStart_(dataStart), dataEnd_(dataEnd),
      context_(context) {
    output_.empty();
    thread_ = std::thread([this] { copyRuns(); });
}

KeptMediaCopy::~KeptMediaCopy() { endThread(true); }

void KeptMediaCopy::endThread(bool abandon) {
    {
        const std::lock_guard hold(lock_);
        ending_ = true;
        if (abandon) abandoned_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void KeptMediaCopy::copyRuns() {
    std::unique_lock hold(lock_);
    for (;;) {
        changed_.wait(hold, [&] { return !runs_.empty() || ending_; });
        if (runs_.empty() || abandoned_ || error_ != 0) return;
        Run run = runs_.front();
        const std::uint64_t size = run.to - run.from;
        hold.unlock();
        int error = 0;
        while (run.from < run.to && error == 0 && !abandoned_ && !context_.stopRequested()) {
            const std::uint64_t block = std::min(run.to - run.from, kBlock);
            error = output_.copyFrom(input_.descriptor(), run.from, run.at, block);
            run.from += block;
            run.at += block;
        }
        hold.lock();
        runs_.pop_front();
        behind_ -= size;
        if (error != 0) error_ = error;
        if (context_.stopRequested()) abandoned_ = true;
        changed_.notify_all();
    }
}

void KeptMediaCopy::leaveRoom(std::uint64_t samples) {
    const std::uint64_t room = indexRoomFor(reference_, samples) + kAlignment;
    start_ = written_ = (room + kAlignment - 1) / kAlignment * kAlignment;
    roomLeft_ = true;
}

void KeptMediaCopy::handOver() {
    std::unique_lock hold(lock_);
    if (runTo_ > runFrom_) {
        runs_.push_back({runFrom_, runTo_, written_});
        behind_ += runTo_ - runFrom_;
        written_ += runTo_ - runFrom_;
        runFrom_ = runTo_;
        changed_.notify_all();
    }
    changed_.wait(hold, [&] { return behind_ <= kMostBehind || error_ != 0 || abandoned_; });
    if (error_ != 0) output_.failWithError(error_);
    context_.throwIfStopped();
}

void KeptMediaCopy::settledUpTo(const SampleIndex& index, std::uint64_t settled) {
    if (!roomLeft_) {
        const std::uint64_t seen = settled - dataStart_;
        if (seen < std::min(kSeenFirst, (dataEnd_ - dataStart_) / kSeenShare)) return;
        const double whole = static_cast<double>(dataEnd_ - dataStart_) / static_cast<double>(seen);
        leaveRoom(static_cast<std::uint64_t>(static_cast<double>(samplesIn(index)) * whole * kSampleRateSpare));
    }
    for (auto place = order_.next(index); place.offset < settled; place = order_.next(index)) {
        order_.pass(place);
        std::uint32_t size = 0;
        if (place.kind == SamplesInFileOrder::Kind::Video) size = index.video[place.number].size;
        if (place.kind == SamplesInFileOrder::Kind::Audio && tracks_.sound) size = index.audio[place.number].size;
        if (place.kind == SamplesInFileOrder::Kind::Data && tracks_.data) size = index.data[place.number].size;
        if (size == 0) continue;
        if (place.offset != runTo_) {
            handOver();
            runFrom_ = place.offset;
        }
        runTo_ = place.offset + size;
    }
    handOver();
}

CopiedSamples KeptMediaCopy::finish(const SampleIndex& index) {
    if (!roomLeft_) leaveRoom(samplesIn(index));
    settledUpTo(index, UINT64_MAX);
    return {start_, written_};
}

void KeptMediaCopy::waitUntilCopied() {
    endThread(false);
    if (error_ != 0) output_.failWithError(error_);
    context_.throwIfStopped();
}

}  // namespace zmtr::mp4
