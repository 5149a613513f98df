#pragma once
// Walks the media data of a file without an index from its start and tells picture from sound:
// pictures by their NAL units or their own frame syntax, AAC frames by decoding them, AC-3,
// E-AC-3 and MP3 by their sync frames, PCM by what lies between pictures, and one sound track from
// another by their order in the interleaving.
// Where neither can be, the data is damaged: it steps forward to the next picture that decoding
// can start at, however far on that is.
#include "RepairTypes.h"
#include "AacFrames.h"
#include "AccessUnits.h"
#include "ReferenceRecording.h"
#include "SampleIndex.h"
#include "SoundInterleave.h"
#include "SyncFrames.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace zmtr::mp4 {

class MdatScanner {
public:
    // The media data is [dataStart, dataEnd) of `file`; `progress` gets the share done, 0..1.
    MdatScanner(InputFile& file, const ReferenceRecording& reference, std::uint64_t dataStart,
                std::uint64_t dataEnd, const RepairContext& context, std::function<void(double)> progress);

    // Throws RepairStopped when the context asks to stop.
    SampleIndex scan();
    // Told now and then during scan() the samples found so far, every one that starts before
    // the offset it is given among them.
    void onSettled(std::function<void(const SampleIndex&, std::uint64_t)> settled) { settled_ = std::move(settled); }

private:
    void takePicture(const AccessUnit& unit);
    // Where the timecode track's sample lies first in the data, its number; the position after it.
    std::uint64_t readTimecode();
    // The position after the sound that starts at `offset`, if sound starts there.
    std::optional<std::uint64_t> readAacSound(std::uint64_t offset);
    // With one sound track: the position after its frames from `offset` to the next picture,
    // when they fill the bytes exactly.
    std::optional<std::uint64_t> aacUpToPicture(std::uint64_t offset);
    std::optional<std::uint64_t> readUnframedSound(std::uint64_t offset);
    // Takes [offset, end) as PCM, split between the sound tracks as they interleave.
    void takePcm(std::uint64_t offset, std::uint64_t end);
    void takeSound(std::size_t track, std::uint64_t offset, std::uint32_t size, std::uint32_t frames);
    // Units the sound track `track` may still take in its run.
    std::uint64_t leftInRun(std::size_t track);
    std::optional<std::uint64_t> readSyncFrameSound(std::uint64_t offset);
    // True when sound can fill [from, to), as far as its syntax tells.
    bool soundFits(std::uint64_t from, std::uint64_t to);
    // True when a picture starts at `offset` and what follows it is a NAL unit, sound or the end.
    bool pictureStartsAt(std::uint64_t offset, bool keyOnly = false);
    // The first offset in [from, to) where pictureStartsAt() holds; `to` where it holds nowhere.
    std::uint64_t firstPictureIn(std::uint64_t from, std::uint64_t to, bool keyOnly = false);
    bool soundStartsAt(std::uint64_t offset);
    // True when a picture of a codec without NAL units starts at `offset` that the data ends inside.
    bool cutPictureAt(std::uint64_t offset);
    // True when a NAL unit or sound can start at `offset`, or the data ends there or soon after.
    bool knownAt(std::uint64_t offset);
    // True when a run of a stream that is not rebuilt, of a size the reference's runs had, can start at `offset`.
    bool otherRunAt(std::uint64_t offset);
    std::optional<std::uint64_t> resync(std::uint64_t from);
    // The position after data of a stream that is not rebuilt, if such data starts at `offset`.
    std::optional<std::uint64_t> skipOtherStream(std::uint64_t offset);
    // Keeps the time the damaged bytes [from, to) stood for, estimated from the bit rate so far,
    // and has the sound after it go on with the pictures.
    void keepTimeOfDamage(std::uint64_t from, std::uint64_t to);
    // A cut inside a sample rather than damage: less is left than the largest sample.
    bool onlyACutSampleLeft(std::uint64_t position) const;
    void poll(std::uint64_t position);

    InputFile& file_;
    const ReferenceRecording& reference_;
    std::uint64_t dataStart_;
    std::uint64_t dataEnd_;
    const RepairContext& context_;
    std::function<void(double)> progress_;
    std::function<void(const SampleIndex&, std::uint64_t)> settled_;
    std::uint64_t nextSettled_ = 0;
    std::unique_ptr<NalSyntax> syntax_;
    std::unique_ptr<PictureReader> units_;
    std::vector<AacFrames> aac_;  // one per sound track, when they are AAC
    std::vector<std::unique_ptr<SyncFrames>> syncFrames_;  // one per sound track, when they have sync frames
    SoundInterleave interleave_;
    std::uint64_t nextPoll_ = 0;
    struct SoundAnswer {
        std::uint64_t offset = UINT64_MAX;
        std::size_t track = 0;
        bool sound = false;
    };
    std::array<SoundAnswer, 4> soundAnswers_{};
    std::size_t nextSoundAnswer_ = 0;

    SampleIndex index_;
    PictureOrderCounter order_;
    bool awaitingKey_ = true;      // at the start and after damage: pictures before a key cannot be decoded
    bool restartOrder_ = true;
    bool skippingLeading_ = false; // after starting at a CRA: its RASL pictures cannot be decoded
    std::int64_t nextSlot_ = 0;    // place of the next picture in decoding order
    std::vector<std::int64_t> soundResumesAt_;  // per sound track, after damage: the place it goes on from
    std::int64_t dataResumesAt_ = -1;          // the same for the data track
};

}  // namespace zmtr::mp4
