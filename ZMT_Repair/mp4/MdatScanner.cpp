#include "MdatScanner.h"

#include <algorithm>
#include <utility>

namespace zmtr::mp4 {
namespace {

constexpr std::uint64_t kPollInterval = 1 << 20;
// Decoded in one go when reading AAC frames: many frames, well inside the read-ahead window.
constexpr std::size_t kAacWindow = 16 * 1024;
// Unframed sound (PCM) runs at most this much longer than the longest run in the reference.
constexpr std::uint64_t kSoundRunSlack = 1 << 20;
constexpr std::uint64_t kLargestSoundRun = 64 << 20;
// Runs of streams that are not rebuilt may be this much longer than the reference's longest.
constexpr std::uint64_t kOtherRunSlack = 4096;
// A NAL unit is at most this many times the reference's largest picture (with a floor for
// references of still scenes); longer lengths are other bytes read as one.
constexpr std::uint64_t kLargestNalFactor = 8;
constexpr std::uint64_t kLargestNalFloor = 2 << 20;

}  // namespace

MdatScanner::MdatScanner(InputFile& file, const ReferenceRecording& reference, std::uint64_t dataStart,
                         std::uint64_t dataEnd, const RepairContext& context, std::function<void(double)> progress)
    : file_(file), reference_(reference), dataStart_(dataStart), dataEnd_(dataEnd), context_(context),
      progress_(std::move(progress)) {
    int nalLengthSize = 0;
    syntax_ = reference.makeSyntax(nalLengthSize);
    if (!syntax_) throw Unrecoverable("The reference's video set-up cannot be read.");
    const std::uint64_t largestNal =
        std::max<std::uint64_t>(std::uint64_t{reference.video().largestSample} * kLargestNalFactor, kLargestNalFloor);
    units_.emplace(file, *syntax_, nalLengthSize, dataEnd, largestNal,
                   [this](std::uint64_t offset) { return soundStartsAt(offset); });
    if (reference.audioKind() == AudioKind::Aac) aac_.emplace(*reference.audio().parameters);
}

void MdatScanner::poll(std::uint64_t position) {
    if (position < nextPoll_) return;
    nextPoll_ = position + kPollInterval;
    context_.throwIfStopped();
    progress_(static_cast<double>(position - dataStart_) / static_cast<double>(std::max<std::uint64_t>(dataEnd_ - dataStart_, 1)));
}

SampleIndex MdatScanner::scan() {
    std::uint64_t position = dataStart_;
    while (position < dataEnd_) {
        poll(position);
        if (const auto unit = units_->at(position, true)) {
            // Sound that looks like a picture is rare, but where it does, what follows it tells.
            if (!unit->whole) {
                if (!aac_ || !soundStartsAt(position)) {
                    ++index_.picturesSeen;
                    index_.endsInsideSample = true;
                    break;
                }
            } else if (knownAt(unit->end())) {
                takePicture(*unit);
                position = unit->end();
                continue;
            } else if (!soundStartsAt(position)) {
                // Damage follows, and may have begun inside the picture: it is not kept.
                ++index_.picturesSeen;
                ++nextSlot_;
                position = unit->end();
            }
        }
        std::optional<std::uint64_t> after;
        if (reference_.audioKind() == AudioKind::Aac) {
            after = readAacSound(position);
        } else if (reference_.audioKind() != AudioKind::None) {
            after = readUnframedSound(position);
        }
        if (!after) after = skipOtherStream(position);
        if (after) {
            position = *after;
            continue;
        }
        if (onlyACutSampleLeft(position)) {
            index_.endsInsideSample = true;
            break;
        }
        index_.firstDamage = std::min(index_.firstDamage, position);
        const auto resumed = resync(position + 1);
        if (!resumed) {
            index_.stoppedAtDamage = true;
            index_.skippedBytes += dataEnd_ - position;
            break;
        }
        index_.skippedBytes += *resumed - position;
        keepTimeOfDamage(position, *resumed);
        position = *resumed;
        awaitingKey_ = true;
    }
    progress_(1.0);
    return std::move(index_);
}

void MdatScanner::keepTimeOfDamage(std::uint64_t from, std::uint64_t to) {
    if (from == dataStart_ || nextSlot_ == 0) return;
    const double framesPerByte = static_cast<double>(nextSlot_) / static_cast<double>(from - dataStart_);
    const auto frames = static_cast<std::int64_t>(static_cast<double>(to - from) * framesPerByte + 0.5);
    nextSlot_ += frames;
    soundResumesAt_ = nextSlot_;
}

bool MdatScanner::onlyACutSampleLeft(std::uint64_t position) const {
    const std::uint64_t left = dataEnd_ - position;
    if (aac_) return left < aac_->largestFrame();
    return reference_.audioKind() == AudioKind::None && left <= std::uint64_t{reference_.video().largestSample};
}

void MdatScanner::takePicture(const AccessUnit& unit) {
    ++index_.picturesSeen;
    const NalFacts& slice = unit.firstSlice;
    if (awaitingKey_) {
        if (!slice.key) {
            ++nextSlot_;  // its time passes all the same
            return;
        }
        awaitingKey_ = false;
        restartOrder_ = true;
        skippingLeading_ = !slice.resetsOrder;
    } else if (slice.key) {
        skippingLeading_ = false;
    }
    if (skippingLeading_ && slice.skippedAfterRandomAccess) {
        ++nextSlot_;
        return;
    }
    VideoSample sample;
    sample.offset = unit.offset;
    sample.size = static_cast<std::uint32_t>(unit.size);
    sample.key = slice.key;
    sample.order = order_.next(slice, restartOrder_);
    sample.slot = nextSlot_++;
    restartOrder_ = false;
    index_.video.push_back(sample);
}

bool MdatScanner::pictureStartsAt(std::uint64_t offset, bool keyOnly) {
    const auto unit = units_->at(offset, false);
    return unit && unit->whole && (!keyOnly || unit->firstSlice.key) && knownAt(unit->end());
}

bool MdatScanner::knownAt(std::uint64_t offset) {
    return offset == dataEnd_ || units_->nalUnitAt(offset) || soundStartsAt(offset) || onlyACutSampleLeft(offset);
}

bool MdatScanner::soundStartsAt(std::uint64_t offset) {
    if (reference_.audioKind() == AudioKind::None) return false;
    if (!aac_) return true;  // unframed sound cannot be told from other bytes
    // The same offsets are asked about again and again as pictures and sound are tried.
    for (const auto& [asked, answer] : soundAnswers_) {
        if (asked == offset) return answer;
    }
    const bool answer = aac_->frameStartsAt(file_.view(offset, std::min<std::uint64_t>(aac_->largestFrame(), dataEnd_ - offset)));
    soundAnswers_[nextSoundAnswer_++ % soundAnswers_.size()] = {offset, answer};
    return answer;
}

std::optional<std::uint64_t> MdatScanner::readAacSound(std::uint64_t offset) {
    const std::size_t before = index_.audio.size();
    auto take = [&](std::uint32_t size) {
        index_.audio.push_back({offset, size, 1, std::exchange(soundResumesAt_, -1)});
        offset += size;
    };
    while (offset < dataEnd_) {
        const auto run = aac_->framesAt(file_.view(offset, std::min<std::uint64_t>(kAacWindow, dataEnd_ - offset)));
        if (run.sizes.empty() && !run.oneMoreOfUnknownSize) break;
        for (const std::uint32_t size : run.sizes) {
            take(size);
            if (offset >= dataEnd_ || pictureStartsAt(offset)) return offset;
        }
        if (!run.oneMoreOfUnknownSize) continue;
        // The frame at `offset` decodes but nothing after it does: it ends where a picture starts,
        // or, when none does, at the shortest length that decodes.
        const std::uint64_t limit = std::min<std::uint64_t>(dataEnd_, offset + aac_->largestFrame());
        bool ended = false;
        for (std::uint64_t next = offset + 1; next <= limit && !ended; ++next) {
            if ((next == dataEnd_ || pictureStartsAt(next)) &&
                aac_->isOneFrame(file_.view(offset, static_cast<std::size_t>(next - offset)))) {
                take(static_cast<std::uint32_t>(next - offset));
                ended = true;
            }
        }
        if (ended) return offset;
        const std::uint32_t size = aac_->smallestFrameAt(file_.view(offset, static_cast<std::size_t>(limit - offset)));
        if (size == 0) break;
        take(size);
    }
    if (index_.audio.size() == before) return std::nullopt;
    return offset;
}

std::optional<std::uint64_t> MdatScanner::readUnframedSound(std::uint64_t offset) {
    const bool pcm = reference_.audioKind() == AudioKind::Pcm;
    const std::uint64_t step = pcm ? static_cast<std::uint64_t>(reference_.pcmFrameBytes()) : 1;
    const std::uint64_t limit =
        std::min({dataEnd_, offset + reference_.audio().largestRun + kSoundRunSlack, offset + kLargestSoundRun});
    for (std::uint64_t next = offset + step; next <= limit; next += step) {
        poll(next);
        if (next != dataEnd_ && !pictureStartsAt(next)) continue;
        if (pcm) {
            const auto size = static_cast<std::uint32_t>(next - offset);
            index_.audio.push_back({offset, size, static_cast<std::uint32_t>(size / step), std::exchange(soundResumesAt_, -1)});
        }
        return next;
    }
    if (pcm && limit == dataEnd_ && dataEnd_ - offset >= step) {
        // Cut inside the sound: keep its whole sample frames.
        const auto size = static_cast<std::uint32_t>((dataEnd_ - offset) / step * step);
        index_.audio.push_back({offset, size, static_cast<std::uint32_t>(size / step), std::exchange(soundResumesAt_, -1)});
        index_.endsInsideSample = true;
        return dataEnd_;
    }
    return std::nullopt;
}

std::optional<std::uint64_t> MdatScanner::skipOtherStream(std::uint64_t offset) {
    if (reference_.largestOtherRun() == 0) return std::nullopt;
    for (const std::uint64_t size : reference_.otherRunSizes()) {
        const std::uint64_t next = offset + size;
        if (next <= dataEnd_ && (next == dataEnd_ || pictureStartsAt(next) || soundStartsAt(next))) return next;
    }
    // Runs of other sizes: up to the next picture.
    const std::uint64_t limit = std::min(dataEnd_, offset + reference_.largestOtherRun() + kOtherRunSlack);
    for (std::uint64_t next = offset + 1; next < limit; ++next) {
        if (pictureStartsAt(next)) return next;
    }
    return std::nullopt;
}

std::optional<std::uint64_t> MdatScanner::resync(std::uint64_t from) {
    const std::uint64_t limit = std::min(dataEnd_, from + resyncDistance);
    for (std::uint64_t offset = from; offset < limit; ++offset) {
        poll(offset);
        if (pictureStartsAt(offset, true)) return offset;
    }
    return std::nullopt;
}

}  // namespace zmtr::mp4
