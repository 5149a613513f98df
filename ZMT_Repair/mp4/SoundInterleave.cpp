/*
 * Keeps a clock in seconds for each track and gives a new run to the one furthest behind. Callers
 * ask next() or leftInRun(), then report what they consumed through took(), which advances that
 * track's clock and shortens the run.
 */
#include "SoundInterleave.h"

#include <algorithm>

namespace zmtr::mp4 {
namespace {

// Clocks closer than this are level: the interleaver compares time stamps, not rounding errors.
constexpr double kLevel = 1e-6;

}  // namespace

SoundInterleave::SoundInterleave(std::vector<Track> tracks) {
    for (const Track& track : tracks) clocks_.push_back({track.start, std::max<std::uint64_t>(track.runLength, 1)});
}

void SoundInterleave::startRun() {
    std::size_t lagging = 0;
    for (std::size_t i = 1; i < clocks_.size(); ++i) {
        if (clocks_[i].seconds < clocks_[lagging].seconds - kLevel) lagging = i;
    }
    current_ = lagging;
    left_ = clocks_[lagging].runLength;
}

std::size_t SoundInterleave::next() {
    if (!current_ || left_ == 0) startRun();
    return *current_;
}

std::uint64_t SoundInterleave::leftInRun() {
    next();
    return left_;
}

void SoundInterleave::took(std::size_t track, std::uint64_t units, double seconds) {
    // Calling next() also opens a run if none is open; a caller naming another track overrides the
    // choice.
    if (track != next()) {
        current_ = track;
        left_ = clocks_[track].runLength;
    }
    clocks_[track].seconds += seconds;
    // Clamped because left_ is unsigned: 5 units taken with 3 left give 0, so next() chooses
    // afresh.
    left_ -= std::min(left_, units);
}

void SoundInterleave::interrupted() { current_.reset(); }

void SoundInterleave::level() {
    double latest = clocks_.empty() ? 0.0 : clocks_.front().seconds;
    for (const Clock& clock : clocks_) latest = std::max(latest, clock.seconds);
    for (Clock& clock : clocks_) clock.seconds = latest;
    current_.reset();
}

}  // namespace zmtr::mp4
