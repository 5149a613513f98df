#pragma once
// The index rebuilt from the media data: where each sample lies, in file order per stream.
#include "PictureOrder.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace zmtr::mp4 {

struct VideoSample {
    std::uint64_t offset = 0;
    std::uint32_t size = 0;
    bool key = false;
    PictureOrder order;
    // Place in decoding order, in frame durations. Pictures that were lost or cannot be decoded
    // keep their places empty, so the time line and the sound stay together.
    std::int64_t slot = 0;
};

struct AudioSample {
    std::uint64_t offset = 0;
    std::uint32_t size = 0;
    std::uint32_t frames = 0;  // AAC: 1; PCM: sample frames (all channels) in it
    // After damage, how much time was lost is only estimated; sound then goes on from the
    // decoding time of the picture in this place, as the interleaving had it. -1: no damage before.
    std::int64_t resumesAtSlot = -1;
    std::uint32_t track = 0;  // its place in the reference's sounds()
    std::uint32_t framesLostBefore = 0;  // damaged frames of its track left out right before it: their time passes
    std::int64_t duration = 0;  // framed sound, as the file's own index gives it; 0: the track's usual step
};

// A sample of the timed-data track: one run of it.
struct DataSample {
    std::uint64_t offset = 0;
    std::uint32_t size = 0;
    std::int64_t resumesAtSlot = -1;  // as AudioSample's
};

// Where the scan went on after damage, and the place on the time line it went on from.
struct Resumption {
    std::uint64_t offset = 0;
    std::int64_t slot = 0;
};

// When a picture is decoded and shown and how long, in the video time base, as the file's own
// index gives it.
struct TableTime {
    std::int64_t decoding = 0;
    std::int64_t presentation = 0;
    std::int64_t duration = 0;
};

struct SampleIndex {
    std::vector<VideoSample> video;
    std::vector<AudioSample> audio;
    std::vector<DataSample> data;
    std::int64_t picturesSeen = 0;      // pictures found, kept or not
    std::int64_t damagedPictures = 0;   // of those, left out because bytes went into them
    std::int64_t damagedSoundFrames = 0;  // the same for sound
    std::int64_t picturesReferringToDamage = 0;  // left out up to the next key picture after a damaged one
    std::uint64_t skippedBytes = 0;     // damaged ranges stepped over
    bool endsInsideSample = false;      // the data was cut inside a picture
    bool stoppedAtDamage = false;       // damage with nothing to resume on after it
    std::uint64_t firstDamage = UINT64_MAX;  // offset where damage was first met
    std::vector<Resumption> resumptions;     // after damage whose time was kept, in file order
    std::optional<std::uint32_t> timecodeFrame;  // the number the timecode track's sample holds
    // One for each of `video` where the file's own index times every one of them; else empty.
    std::vector<TableTime> tableTimes;
};

// Walks the samples of an index in their order in the file, across the streams.
class SamplesInFileOrder {
public:
    enum class Kind { Video, Audio, Data, End };
    struct Place {
        Kind kind = Kind::End;
        std::size_t number = 0;  // in the vector of its kind
        std::uint64_t offset = UINT64_MAX;
    };

    // The next sample; Kind::End after the last.
    Place next(const SampleIndex& index) const {
        Place place;
        take(place, Kind::Data, index.data, data_);
        take(place, Kind::Audio, index.audio, audio_);
        take(place, Kind::Video, index.video, video_);
        return place;
    }
    void pass(const Place& place) {
        if (place.kind == Kind::Video) ++video_;
        if (place.kind == Kind::Audio) ++audio_;
        if (place.kind == Kind::Data) ++data_;
    }

private:
    // Samples never share an offset; were they to, the kind asked first would go first.
    template <typename Sample>
    static void take(Place& place, Kind kind, const std::vector<Sample>& samples, std::size_t number) {
        if (number < samples.size() && samples[number].offset < place.offset) place = {kind, number, samples[number].offset};
    }
    std::size_t video_ = 0, audio_ = 0, data_ = 0;
};

}  // namespace zmtr::mp4
