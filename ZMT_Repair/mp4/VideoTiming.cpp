#include "VideoTiming.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace zmtr::mp4 {
namespace {

// Pictures and sound that end this far apart say the frame rate is another one.
constexpr double kRateMismatch = 0.10;
// Rates cameras record at (where two fit as well, the first is taken); one measured within
// this share of one of them is taken to be it.
constexpr double kCommonRateTolerance = 0.03;
constexpr std::array<double, 14> kCommonRates{24, 25, 30, 48, 50, 60, 100, 120, 240, 15, 12,
                                              24000.0 / 1001, 30000.0 / 1001, 60000.0 / 1001};
// The sound's reach past a run of pictures may be this much (seconds, or this share of the
// reference's spread) beyond what the reference showed: other phases of the same interleaving.
constexpr double kLeadSlack = 0.002;
constexpr double kLeadSlackShare = 0.125;

double soundSeconds(const ReferenceSound& sound, const AudioSample& sample) {
    if (sound.kind == AudioKind::Pcm) return static_cast<double>(sample.frames) / sound.stream.parameters->sample_rate;
    return static_cast<double>(sample.frames) * static_cast<double>(sound.stream.sampleDuration) * av_q2d(sound.stream.timeBase);
}

double firstTrackSeconds(const SampleIndex& index, const ReferenceRecording& reference) {
    double seconds = 0.0;
    for (const AudioSample& sample : index.audio) {
        if (sample.track == 0) seconds += soundSeconds(reference.sounds().front(), sample);
    }
    return seconds;
}

// One duration for all pictures: the reference's, unless the sound found with them says the
// recording has another constant rate.
std::int64_t constantDuration(const SampleIndex& index, const ReferenceRecording& reference) {
    const ReferenceStream& video = reference.video();
    const std::int64_t duration = video.sampleDuration;
    // With damage stepped over, the time it stood for is an estimate made with this very duration.
    if (index.video.empty() || index.audio.empty() || index.skippedBytes > 0) return duration;
    const auto places = static_cast<double>(index.video.back().slot + 1);
    const double picturesSeconds = places * static_cast<double>(duration) * av_q2d(video.timeBase);
    const double sound = firstTrackSeconds(index, reference);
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

// The time of a place must lie in [low, high] (video time base): the sound written before the
// run of pictures that starts there says so.
struct Anchor {
    std::int64_t slot = 0;
    double low = 0.0;
    double high = 0.0;
};

// The stretch of places from `firstSlot` on that the same sound clock times: the whole
// recording, or what follows a damaged range (the sound then goes on from the picture in
// `firstSlot`, so its anchors are relative to that picture's time).
struct Span {
    std::int64_t firstSlot = 0;
    bool relative = false;
    std::int64_t resumedAt = 0;  // relative: the place the scan went on from
    std::vector<Anchor> anchors;
};

std::vector<Span> anchorSpans(const SampleIndex& index, const ReferenceRecording& reference, std::int64_t delay) {
    const ReferenceStream& video = reference.video();
    const ReferenceSound& first = reference.sounds().front();
    const double tick = av_q2d(video.timeBase);
    const SoundLead& lead = reference.soundLead();
    const double slack = std::max(kLeadSlack, kLeadSlackShare * (lead.most - lead.least));
    // Sound time of span 0 is counted from the time the first picture is shown.
    double clock = static_cast<double>(first.stream.firstTimestamp) * av_q2d(first.stream.timeBase) -
                   static_cast<double>(video.startTime) * tick;
    std::vector<Span> spans{{0, false, 0, {}}};
    bool soundSeen = false, afterSound = false;
    std::size_t nextVideo = 0, nextAudio = 0, nextResumption = 0;
    while (nextVideo < index.video.size() || nextAudio < index.audio.size()) {
        const bool takeVideo = nextAudio == index.audio.size() ||
                               (nextVideo < index.video.size() && index.video[nextVideo].offset < index.audio[nextAudio].offset);
        const std::uint64_t offset = takeVideo ? index.video[nextVideo].offset : index.audio[nextAudio].offset;
        if (nextResumption < index.resumptions.size() && offset >= index.resumptions[nextResumption].offset) {
            // Past damage, the sound goes on from the time of the place the scan went on from.
            const std::int64_t resumedAt = index.resumptions[nextResumption++].slot;
            spans.push_back({resumedAt - delay, true, resumedAt, {}});
            clock = 0.0;
            soundSeen = afterSound = false;
        }
        if (takeVideo) {
            // The decoding time of the picture is that of its place less the delay.
            const std::int64_t slot = index.video[nextVideo++].slot - delay;
            if (afterSound && soundSeen && slot >= spans.back().firstSlot) {
                spans.back().anchors.push_back({slot, (clock - lead.most - slack) / tick, (clock - lead.least + slack) / tick});
            }
            afterSound = false;
            continue;
        }
        const AudioSample& sound = index.audio[nextAudio++];
        if (sound.track == 0) {
            clock += soundSeconds(first, sound);
            soundSeen = true;
        }
        afterSound = true;
    }
    return spans;
}

// A stretch from `slot` at `duration` whose start lies in [low, high]: the anchors it meets in a
// row from `next` on (up to `reach`), and where its start may lie for that.
struct Fit {
    double duration = 0.0;
    std::size_t reach = 0;
    double low = 0.0, high = 0.0;
};

Fit fitFrom(std::int64_t slot, double low, double high, const std::vector<Anchor>& anchors, std::size_t next,
            double duration) {
    Fit fit{duration, next, low, high};
    for (; fit.reach < anchors.size(); ++fit.reach) {
        const Anchor& anchor = anchors[fit.reach];
        const double steps = static_cast<double>(anchor.slot - slot) * duration;
        const double newLow = std::max(fit.low, anchor.low - steps), newHigh = std::min(fit.high, anchor.high - steps);
        if (newLow > newHigh) break;
        fit.low = newLow;
        fit.high = newHigh;
    }
    return fit;
}

// Of `durations`, the one that meets the most anchors in a row (the first of those that meet as many).
Fit bestFrom(std::int64_t slot, double low, double high, const std::vector<Anchor>& anchors, std::size_t next,
             const std::vector<double>& durations) {
    Fit best;
    for (const double duration : durations) {
        if (!(duration > 0.0)) continue;
        const Fit fit = fitFrom(slot, low, high, anchors, next, duration);
        if (best.duration == 0.0 || fit.reach > best.reach) best = fit;
    }
    return best;
}

// Appends to `clock` stretches from `slot` (at `time`) on that meet every anchor: each stretch
// at the duration that meets the most anchors in a row (`preferred` first, then `candidates`,
// then the slope to the next anchor, which always meets it), the next one starting at the last
// anchor the last one met.
void fitSpan(std::vector<PictureClock::Stretch>& clock, std::int64_t slot, double time, const std::vector<Anchor>& anchors,
             double preferred, const std::vector<double>& candidates) {
    double low = time, high = time, going = time;  // where the stretch may start, and where the last one goes on
    std::size_t next = 0;
    std::vector<double> durations{preferred};
    durations.insert(durations.end(), candidates.begin(), candidates.end());
    for (;;) {
        const auto ahead = std::find_if(anchors.begin() + static_cast<std::ptrdiff_t>(next), anchors.end(),
                                        [&](const Anchor& anchor) { return anchor.slot > slot; });
        if (ahead != anchors.end()) {
            durations.push_back(((ahead->low + ahead->high) / 2 - (low + high) / 2) / static_cast<double>(ahead->slot - slot));
        }
        Fit best = bestFrom(slot, low, high, anchors, next, durations);
        if (ahead != anchors.end()) durations.pop_back();
        if (best.duration == 0.0) best = {durations.front(), anchors.size(), low, high};
        const double start = std::clamp(going, best.low, best.high);
        clock.push_back({slot, start, best.duration});
        if (best.reach >= anchors.size() || best.reach == 0 || anchors[best.reach - 1].slot <= slot) return;
        const Anchor& last = anchors[best.reach - 1];
        going = start + static_cast<double>(last.slot - slot) * best.duration;
        const double before = going - best.duration;
        low = std::max(last.low, before + 1.0);
        high = std::max(last.high, low);
        next = best.reach - 1;
        slot = last.slot;
        durations.front() = best.duration;
    }
}

}  // namespace

PictureClock::PictureClock(std::vector<Stretch> stretches, std::int64_t delay,
                           std::vector<std::pair<std::int64_t, double>> soundResumes)
    : stretches_(std::move(stretches)), delay_(delay), soundResumes_(std::move(soundResumes)) {}

std::int64_t PictureClock::decodedAt(std::int64_t slot) const { return at(slot - delay_); }

std::int64_t PictureClock::soundResumesAt(std::int64_t slot) const {
    for (const auto& [resumedAt, time] : soundResumes_) {
        if (resumedAt == slot) return std::llround(time);
    }
    return decodedAt(slot);
}

std::int64_t PictureClock::at(std::int64_t slot) const {
    const auto after = std::upper_bound(stretches_.begin(), stretches_.end(), slot,
                                        [](std::int64_t place, const Stretch& stretch) { return place < stretch.slot; });
    const Stretch& stretch = after == stretches_.begin() ? stretches_.front() : *(after - 1);
    return std::llround(stretch.start + static_cast<double>(slot - stretch.slot) * stretch.duration);
}

std::vector<double> PictureClock::rates(AVRational timeBase) const {
    std::vector<double> rates;
    for (const Stretch& stretch : stretches_) {
        const double rate = 1.0 / (stretch.duration * av_q2d(timeBase));
        if (rates.empty() || std::abs(rates.back() - rate) > 1e-6 * rate) rates.push_back(rate);
    }
    return rates;
}

PictureClock timePictures(const SampleIndex& index, const ReferenceRecording& reference, std::int64_t delay) {
    const double constant = static_cast<double>(constantDuration(index, reference));
    if (index.video.empty() || index.audio.empty() || !reference.soundLead().known) {
        return PictureClock({{0, 0.0, constant}}, delay, {});
    }
    const double tick = av_q2d(reference.video().timeBase);
    std::vector<double> candidates{static_cast<double>(reference.video().sampleDuration)};
    for (const double rate : kCommonRates) candidates.push_back(1.0 / (rate * tick));
    std::vector<PictureClock::Stretch> stretches;
    std::vector<std::pair<std::int64_t, double>> soundResumes;
    for (Span& span : anchorSpans(index, reference, delay)) {
        double start = 0.0;
        if (!stretches.empty()) {
            const PictureClock::Stretch& last = stretches.back();
            start = last.start + static_cast<double>(span.firstSlot - last.slot) * last.duration;
        }
        double preferred = stretches.empty() ? constant : stretches.back().duration;
        if (span.relative && !span.anchors.empty()) {
            // How much time the damage stood for is an estimate; the pictures go on from it at
            // the rate the anchors after it agree on longest, and the sound goes on where they say.
            std::vector<double> durations{preferred};
            durations.insert(durations.end(), candidates.begin(), candidates.end());
            const Fit fit = bestFrom(span.firstSlot, -INFINITY, INFINITY, span.anchors, 0, durations);
            const double resume = start - (fit.low + fit.high) / 2;
            for (Anchor& anchor : span.anchors) {
                anchor.low += resume;
                anchor.high += resume;
            }
            soundResumes.emplace_back(span.resumedAt, resume);
            preferred = fit.duration;
        }
        fitSpan(stretches, span.firstSlot, start, span.anchors, preferred, candidates);
    }
    return PictureClock(std::move(stretches), delay, std::move(soundResumes));
}

}  // namespace zmtr::mp4
