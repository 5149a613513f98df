#include "MdatScanner.h"

#include "BigEndian.h"
#include "FramedPictures.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace zmtr::mp4 {
namespace {

constexpr std::uint64_t kPollInterval = 1 << 20;
constexpr std::uint64_t kSettledInterval = 4 << 20;
// Decoded in one go when reading AAC frames: many frames, well inside the read-ahead window.
constexpr std::size_t kAacWindow = 16 * 1024;
// Unframed sound (PCM) runs at most this share longer than the longest run in the reference:
// its interleaving is the recording's too, and a longer stretch before the next picture holds
// damage (zeroed bytes read as sound would put everything after them out of sync).
constexpr std::uint64_t kSoundRunSlackShare = 8;
constexpr std::uint64_t kLargestSoundRun = 64 << 20;
// Runs of streams that are not rebuilt may be this much longer than the reference's longest.
constexpr std::uint64_t kOtherRunSlack = 4096;
// A NAL unit is at most this many times the reference's largest picture (with a floor for
// references of still scenes); longer lengths are other bytes read as one.
constexpr std::uint64_t kLargestNalFactor = 8;
constexpr std::uint64_t kLargestNalFloor = 2 << 20;

std::vector<SoundInterleave::Track> soundClocks(const ReferenceRecording& reference) {
    std::vector<SoundInterleave::Track> clocks;
    for (const ReferenceSound& sound : reference.sounds()) {
        clocks.push_back({static_cast<double>(sound.stream.firstTimestamp) * av_q2d(sound.stream.timeBase), sound.runLength});
    }
    return clocks;
}

double soundSeconds(const ReferenceSound& sound, std::uint32_t frames) {
    if (sound.kind == AudioKind::Pcm) return static_cast<double>(frames) / sound.stream.parameters->sample_rate;
    return static_cast<double>(frames) * static_cast<double>(sound.stream.sampleDuration) * av_q2d(sound.stream.timeBase);
}

}  // namespace

MdatScanner::MdatScanner(InputFile& file, const ReferenceRecording& reference, std::uint64_t dataStart,
                         std::uint64_t dataEnd, const RepairContext& context, std::function<void(double)> progress)
    : file_(file), reference_(reference), dataStart_(dataStart), dataEnd_(dataEnd), context_(context),
      progress_(std::move(progress)), interleave_(soundClocks(reference)),
      soundResumesAt_(reference.sounds().size(), -1) {
    const std::uint64_t largestNal =
        std::max<std::uint64_t>(std::uint64_t{reference.video().largestSample} * kLargestNalFactor, kLargestNalFloor);
    if (reference.hasNalUnits()) {
        int nalLengthSize = 0;
        syntax_ = reference.makeSyntax(nalLengthSize);
        if (!syntax_) throw Unrecoverable(repairprotocol::reason::kBadReference, "The reference's video set-up cannot be read.");
        units_ = std::make_unique<AccessUnitReader>(file, *syntax_, nalLengthSize, dataEnd, largestNal,
                                                    [this](std::uint64_t offset) { return soundStartsAt(offset); });
    } else {
        const AVCodecParameters& video = *reference.video().parameters;
        auto pictureSyntax = makePictureSyntax(video, largestNal);
        if (!pictureSyntax) throw Unrecoverable(repairprotocol::reason::kBadReference, "The reference's video set-up cannot be read.");
        units_ = std::make_unique<FramedPictures>(file, std::move(pictureSyntax), video, dataEnd, largestNal,
                                                  [this](std::uint64_t from, std::uint64_t to) { return soundFits(from, to); },
                                                  reference.audioKind() == AudioKind::Aac ||
                                                      reference.audioKind() == AudioKind::SyncFrames);
    }
    if (reference.audioKind() == AudioKind::Aac) {
        aac_.reserve(reference.sounds().size());
        for (const ReferenceSound& sound : reference.sounds()) aac_.emplace_back(*sound.stream.parameters);
    }
    if (reference.audioKind() == AudioKind::SyncFrames) {
        for (const ReferenceSound& sound : reference.sounds()) syncFrames_.push_back(makeSyncFrames(*sound.stream.parameters));
    }
}

void MdatScanner::poll(std::uint64_t position) {
    if (position < nextPoll_) return;
    nextPoll_ = position + kPollInterval;
    context_.throwIfStopped();
    progress_(static_cast<double>(position - dataStart_) / static_cast<double>(std::max<std::uint64_t>(dataEnd_ - dataStart_, 1)));
}

std::uint64_t MdatScanner::readTimecode() {
    constexpr std::uint64_t kFrameNumberSize = 4;
    const std::uint64_t after = dataStart_ + kFrameNumberSize;
    if (!reference_.timecode() || after >= dataEnd_ || pictureStartsAt(dataStart_) || !knownAt(after)) return dataStart_;
    const auto bytes = file_.view(dataStart_, kFrameNumberSize);
    index_.timecodeFrame = static_cast<std::uint32_t>(bigEndian(bytes.data(), kFrameNumberSize));
    return after;
}

SampleIndex MdatScanner::scan() {
    std::uint64_t position = readTimecode();
    while (position < dataEnd_) {
        poll(position);
        if (settled_ && position >= nextSettled_) {
            nextSettled_ = position + kSettledInterval;
            settled_(index_, position);
        }
        if (const auto unit = units_->at(position, true)) {
            // Sound that looks like a picture is rare, but where it does, what follows it tells.
            if (!unit->whole) {
                if (aac_.empty() || !soundStartsAt(position)) {
                    ++index_.picturesSeen;
                    index_.endsInsideSample = true;
                    break;
                }
            } else if (knownAt(unit->end())) {
                takePicture(*unit);
                interleave_.interrupted();
                position = unit->end();
                continue;
            } else if (!soundStartsAt(position)) {
                // Damage follows, and may have begun inside the picture: it is not kept.
                ++index_.picturesSeen;
                ++nextSlot_;
                interleave_.interrupted();
                position = unit->end();
            }
        }
        std::optional<std::uint64_t> after;
        if (reference_.audioKind() == AudioKind::Aac) {
            after = readAacSound(position);
        } else if (reference_.audioKind() == AudioKind::SyncFrames) {
            after = readSyncFrameSound(position);
        } else if (reference_.audioKind() != AudioKind::None) {
            after = readUnframedSound(position);
        }
        if (!after) {
            after = skipOtherStream(position);
            interleave_.interrupted();
            if (after && reference_.dataTrack()) {
                index_.data.push_back({position, static_cast<std::uint32_t>(*after - position), std::exchange(dataResumesAt_, -1)});
            }
        }
        if (after) {
            position = *after;
            continue;
        }
        if (onlyACutSampleLeft(position)) {
            index_.endsInsideSample = true;
            break;
        }
        // PCM cannot tell where damage began: the picture just before it may hold some of it.
        if (reference_.audioKind() == AudioKind::Pcm && !index_.video.empty() &&
            index_.video.back().offset + index_.video.back().size == position) {
            index_.video.pop_back();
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
    index_.resumptions.push_back({to, nextSlot_});
    std::fill(soundResumesAt_.begin(), soundResumesAt_.end(), nextSlot_);
    dataResumesAt_ = nextSlot_;
    interleave_.level();
}

bool MdatScanner::onlyACutSampleLeft(std::uint64_t position) const {
    const std::uint64_t left = dataEnd_ - position;
    if (!aac_.empty()) return left < aac_.front().largestFrame();
    if (!syncFrames_.empty()) return left < syncFrames_.front()->largestFrame();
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

bool MdatScanner::cutPictureAt(std::uint64_t offset) {
    // A length field of NAL units that points past the end is common in sound: only pictures of
    // a syntax of their own say they were cut.
    if (reference_.hasNalUnits()) return false;
    const auto unit = units_->at(offset, false);
    return unit && !unit->whole;
}

bool MdatScanner::knownAt(std::uint64_t offset) {
    return offset == dataEnd_ || units_->startsAt(offset) || soundStartsAt(offset) || onlyACutSampleLeft(offset) ||
           otherRunAt(offset);
}

bool MdatScanner::otherRunAt(std::uint64_t offset) {
    // Only a glance at what follows the run: a full look would walk on from picture to picture.
    for (const std::uint64_t size : reference_.otherRunSizes()) {
        const std::uint64_t next = offset + size;
        if (next <= dataEnd_ && (next == dataEnd_ || units_->startsAt(next) || soundStartsAt(next))) return true;
    }
    return false;
}

bool MdatScanner::soundStartsAt(std::uint64_t offset) {
    if (reference_.audioKind() == AudioKind::None) return false;
    if (!syncFrames_.empty()) {
        SyncFrames& frames = *syncFrames_[interleave_.next()];
        return frames.frameAt(file_.view(offset, std::min<std::uint64_t>(frames.largestFrame(), dataEnd_ - offset))).has_value();
    }
    if (aac_.empty()) return true;  // unframed sound cannot be told from other bytes
    // The same offsets are asked about again and again as pictures and sound are tried.
    const std::size_t track = interleave_.next();
    for (const SoundAnswer& answer : soundAnswers_) {
        if (answer.offset == offset && answer.track == track) return answer.sound;
    }
    AacFrames& frames = aac_[track];
    const bool sound = frames.frameStartsAt(file_.view(offset, std::min<std::uint64_t>(frames.largestFrame(), dataEnd_ - offset)));
    soundAnswers_[nextSoundAnswer_++ % soundAnswers_.size()] = {offset, track, sound};
    return sound;
}

std::uint64_t MdatScanner::leftInRun(std::size_t track) {
    // One track takes all the sound there is; several take turns.
    if (reference_.sounds().size() < 2) return UINT64_MAX;
    return interleave_.next() == track ? interleave_.leftInRun() : 0;
}

void MdatScanner::takeSound(std::size_t track, std::uint64_t offset, std::uint32_t size, std::uint32_t frames) {
    AudioSample sample{offset, size, frames, std::exchange(soundResumesAt_[track], -1)};
    sample.track = static_cast<std::uint32_t>(track);
    index_.audio.push_back(sample);
    const ReferenceSound& sound = reference_.sounds()[track];
    interleave_.took(track, sound.kind == AudioKind::Pcm ? size : frames, soundSeconds(sound, frames));
}

std::optional<std::uint64_t> MdatScanner::aacUpToPicture(std::uint64_t offset) {
    // Decoded in one go, the frames of the run tell every size, the last one's too; read frame by
    // frame, the last one is decoded twice, once to learn that it decodes and once to learn where
    // it ends. Where the bytes up to the first picture after `offset` decode as frames that fill
    // them exactly, these are the frames the frame-by-frame reading finds: the same decodes of
    // the same bytes. Runs longer than the reference's are left to that reading, as is one that
    // runs past its window.
    AacFrames& frames = aac_.front();
    const std::uint64_t longest =
        std::min<std::uint64_t>(kAacWindow, reference_.sounds().front().stream.largestRun + frames.largestFrame());
    const std::uint64_t limit = std::min(dataEnd_, offset + longest);
    const std::uint64_t next = firstPictureIn(offset + 1, limit);
    if (next >= limit) return std::nullopt;
    const auto bytes = file_.view(offset, static_cast<std::size_t>(next - offset));
    // The decoder counts zero bytes after a frame into it, which the frame-by-frame reading does
    // not; a frame ends with the bits of its END element, never with a zero byte.
    if (bytes.back() == 0) return std::nullopt;
    const std::vector<std::uint32_t> sizes = frames.framesFilling(bytes);
    if (sizes.empty() || sizes.back() > frames.largestFrame()) return std::nullopt;
    for (const std::uint32_t size : sizes) {
        takeSound(0, offset, size, 1);
        offset += size;
    }
    return offset;
}

std::optional<std::uint64_t> MdatScanner::readAacSound(std::uint64_t offset) {
    if (aac_.size() == 1) {
        if (const auto after = aacUpToPicture(offset)) return after;
    }
    const std::size_t before = index_.audio.size();
    std::size_t track = 0;
    auto take = [&](std::uint32_t size) {
        takeSound(track, offset, size, 1);
        offset += size;
    };
    while (offset < dataEnd_) {
        track = interleave_.next();
        AacFrames& frames = aac_[track];
        const std::uint64_t most = leftInRun(track);
        const auto run = frames.framesAt(file_.view(offset, std::min<std::uint64_t>(kAacWindow, dataEnd_ - offset)),
                                         most == UINT64_MAX ? SIZE_MAX : static_cast<std::size_t>(most));
        if (run.sizes.empty() && !run.oneMoreOfUnknownSize) break;
        for (const std::uint32_t size : run.sizes) {
            take(size);
            if (offset >= dataEnd_ || pictureStartsAt(offset)) return offset;
        }
        if (!run.oneMoreOfUnknownSize) continue;
        // The frame at `offset` decodes but nothing after it does: it ends where a picture starts,
        // or, when none does, at the shortest length that decodes.
        const std::uint64_t limit = std::min<std::uint64_t>(dataEnd_, offset + frames.largestFrame());
        bool ended = false;
        for (std::uint64_t next = offset + 1; next <= limit && !ended; ++next) {
            if ((next == dataEnd_ || pictureStartsAt(next)) &&
                frames.isOneFrame(file_.view(offset, static_cast<std::size_t>(next - offset)))) {
                take(static_cast<std::uint32_t>(next - offset));
                ended = true;
            }
        }
        if (ended) return offset;
        const std::uint32_t size = frames.smallestFrameAt(file_.view(offset, static_cast<std::size_t>(limit - offset)));
        if (size == 0) break;
        take(size);
    }
    if (index_.audio.size() == before) return std::nullopt;
    return offset;
}

bool MdatScanner::soundFits(std::uint64_t from, std::uint64_t to) {
    switch (reference_.audioKind()) {
    case AudioKind::None:
        return false;
    case AudioKind::Pcm: {
        std::uint64_t step = 0;  // the sample frames of every track end on it
        for (const ReferenceSound& sound : reference_.sounds()) step = std::gcd(step, static_cast<std::uint64_t>(sound.pcmFrameBytes));
        return to == dataEnd_ || (to - from) % step == 0;
    }
    case AudioKind::Aac: {
        if (to - from > kAacWindow) return soundStartsAt(from);
        return !aac_[interleave_.next()].framesFilling(file_.view(from, static_cast<std::size_t>(to - from))).empty();
    }
    case AudioKind::SyncFrames:
        return soundStartsAt(from);
    case AudioKind::Other:
        return true;
    }
    return false;
}

std::optional<std::uint64_t> MdatScanner::readSyncFrameSound(std::uint64_t offset) {
    const std::size_t before = index_.audio.size();
    while (offset < dataEnd_) {
        const std::size_t track = interleave_.next();
        if (leftInRun(track) == 0) break;
        SyncFrames& frames = *syncFrames_[track];
        // One sample: frames of six blocks in all, each with the dependent substreams after it.
        std::uint64_t end = offset;
        int blocks = 0;
        while (end < dataEnd_) {
            const auto frame = frames.frameAt(file_.view(end, std::min<std::uint64_t>(frames.largestFrame(), dataEnd_ - end)));
            if (!frame || (frame->dependent && end == offset)) break;
            if (!frame->dependent) {
                if (blocks >= frames.blocksPerSample()) break;
                blocks += frame->blocks;
            }
            end += frame->size;
        }
        if (end == offset) break;
        takeSound(track, offset, static_cast<std::uint32_t>(end - offset), 1);
        offset = end;
        if (offset >= dataEnd_ || pictureStartsAt(offset)) return offset;
    }
    if (index_.audio.size() == before) return std::nullopt;
    return offset;
}

std::optional<std::uint64_t> MdatScanner::readUnframedSound(std::uint64_t offset) {
    const bool pcm = reference_.audioKind() == AudioKind::Pcm;
    std::uint64_t step = 0, longest = 0;  // step: the sample frames of every track end on it
    for (const ReferenceSound& sound : reference_.sounds()) {
        step = std::gcd(step, pcm ? static_cast<std::uint64_t>(sound.pcmFrameBytes) : 1);
        longest += sound.stream.largestRun;
    }
    longest = std::max(longest, reference_.largestSoundStretch());
    const std::uint64_t limit =
        std::min({dataEnd_, offset + longest + longest / kSoundRunSlackShare + step, offset + kLargestSoundRun});
    for (std::uint64_t next = offset + step; next <= limit; next += step) {
        poll(next);
        // The picture the data ends inside ends the sound as well: it is not sound.
        if (next != dataEnd_ && !pictureStartsAt(next) && !cutPictureAt(next)) continue;
        if (pcm) takePcm(offset, next);
        return next;
    }
    if (pcm && limit == dataEnd_ && dataEnd_ - offset >= step) {
        // Cut inside the sound: keep its whole sample frames.
        takePcm(offset, dataEnd_);
        index_.endsInsideSample = true;
        return dataEnd_;
    }
    return std::nullopt;
}

void MdatScanner::takePcm(std::uint64_t offset, std::uint64_t end) {
    while (offset < end) {
        const std::size_t track = interleave_.next();
        const ReferenceSound& sound = reference_.sounds()[track];
        const auto frameBytes = static_cast<std::uint64_t>(sound.pcmFrameBytes);
        // Blocks of ADPCM are samples of their own, as recorders write them.
        const std::uint64_t wanted = sound.pcmFrameSamples > 1 ? 1 : std::max(leftInRun(track) / frameBytes, std::uint64_t{1});
        const std::uint64_t frames = std::min(wanted, (end - offset) / frameBytes);
        if (frames == 0) return;  // less than a sample frame: cut inside it
        const auto size = static_cast<std::uint32_t>(frames * frameBytes);
        takeSound(track, offset, size, sound.pcmSamplesIn(size));
        offset += size;
    }
}

std::optional<std::uint64_t> MdatScanner::skipOtherStream(std::uint64_t offset) {
    if (reference_.largestOtherRun() == 0) return std::nullopt;
    for (const std::uint64_t size : reference_.otherRunSizes()) {
        const std::uint64_t next = offset + size;
        if (next <= dataEnd_ && (next == dataEnd_ || pictureStartsAt(next) || soundStartsAt(next))) return next;
    }
    // Runs of other sizes: up to the next picture.
    const std::uint64_t limit = std::min(dataEnd_, offset + reference_.largestOtherRun() + kOtherRunSlack);
    const std::uint64_t next = firstPictureIn(offset + 1, limit);
    if (next < limit) return next;
    return std::nullopt;
}

std::optional<std::uint64_t> MdatScanner::resync(std::uint64_t from) {
    // To the end of the data: damage of any length may have whole pictures after it.
    for (std::uint64_t offset = from; offset < dataEnd_;) {
        poll(offset);
        const std::uint64_t untilPoll = std::min(dataEnd_, nextPoll_);
        offset = firstPictureIn(offset, untilPoll, true);
        if (offset < untilPoll) return offset;
    }
    return std::nullopt;
}

std::uint64_t MdatScanner::firstPictureIn(std::uint64_t from, std::uint64_t to, bool keyOnly) {
    // Only where a glance does not rule a picture out is it looked at properly.
    for (std::uint64_t next = units_->firstPossibleStart(from, to); next < to; next = units_->firstPossibleStart(next + 1, to)) {
        if (pictureStartsAt(next, keyOnly)) return next;
    }
    return to;
}

}  // namespace zmtr::mp4
