#pragma once
// Which sound track a stretch of sound in the media data belongs to. Recorders interleave by
// time: the track whose sound lags furthest behind is written next (ties in track order), a run
// of its usual length. Frames of two tracks with the same set-up look alike; only their place in
// this order tells them apart.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace zmtr::mp4 {

class SoundInterleave {
public:
    struct Track {
        double start = 0.0;           // seconds: decoding time of its first sample
        std::uint64_t runLength = 1;  // units (AAC frames, PCM bytes) in its usual run
    };
    explicit SoundInterleave(std::vector<Track> tracks);

    // The track the next sound belongs to.
    std::size_t next();
    // Units the current run of `next()` can still take.
    std::uint64_t leftInRun();
    // `track` took `units` standing for `seconds` of sound.
    void took(std::size_t track, std::uint64_t units, double seconds);
    // Something other than sound came: the next sound starts a run of its own.
    void interrupted();
    // After damage: what each track lost is unknown, so they go on level.
    void level();

private:
    struct Clock {
        double seconds = 0.0;
        std::uint64_t runLength = 1;
    };
    void startRun();

    std::vector<Clock> clocks_;
    std::optional<std::size_t> current_;
    std::uint64_t left_ = 0;
};

}  // namespace zmtr::mp4
