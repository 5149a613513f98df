#include "VideoTiming.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace zmtr::mp4 {
namespace {

// Pictures and sound that end this far apart say the frame rate is another one.
constexpr double kRateMismatch = 0.10;
// Rates cameras record at; one measured within this share of one of them is taken to be it.
constexpr double kCommonRateTolerance = 0.03;
constexpr std::array<double, 12> kCommonRates{24000.0 / 1001, 24, 25, 30000.0 / 1001, 30, 48, 50,
                                              60000.0 / 1001, 60, 100, 120, 240};

double soundSeconds(const SampleIndex& index, const ReferenceRecording& reference) {
    const ReferenceStream& sound = reference.audio();
    // The first sound track is enough: every track lasts as long.
    double frames = 0;
    for (const AudioSample& sample : index.audio) {
        if (sample.track == 0) frames += sample.frames;
    }
    if (reference.audioKind() == AudioKind::Pcm) return frames / sound.parameters->sample_rate;
    return frames * static_cast<double>(sound.sampleDuration) * av_q2d(sound.timeBase);
}

}  // namespace

std::int64_t pictureDuration(const SampleIndex& index, const ReferenceRecording& reference) {
    const ReferenceStream& video = reference.video();
    const std::int64_t duration = video.sampleDuration;
    // With damage stepped over, the time it stood for is an estimate made with this very duration.
    if (index.video.empty() || index.audio.empty() || index.skippedBytes > 0) return duration;
    const auto places = static_cast<double>(index.video.back().slot + 1);
    const double picturesSeconds = places * static_cast<double>(duration) * av_q2d(video.timeBase);
    const double sound = soundSeconds(index, reference);
    // At a cut the two streams end up to an interleaving step apart.
    const double slack = 1.0 + 2.0 * std::max(video.runSpacing, reference.audio().runSpacing);
    if (std::abs(picturesSeconds - sound) <= std::max(kRateMismatch * sound, slack)) return duration;
    double rate = places / sound;
    const auto nearest = std::min_element(kCommonRates.begin(), kCommonRates.end(), [&](double a, double b) {
        return std::abs(a - rate) < std::abs(b - rate);
    });
    if (std::abs(*nearest - rate) <= kCommonRateTolerance * rate) rate = *nearest;
    return std::max<std::int64_t>(1, std::llround(1.0 / (rate * av_q2d(video.timeBase))));
}

}  // namespace zmtr::mp4
