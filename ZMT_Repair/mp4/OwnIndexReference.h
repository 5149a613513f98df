#pragma once
// A damaged file's own index as the model of its recording, in place of a healthy sibling: the
// codec set-up of its sample descriptions (stsd: avcC/hvcC, esds, ProRes, JPEG, MPEG-4 video and
// H.263 pictures, the sound's layout) and its tables, whose times the rebuilt pictures keep
// (OwnTableTimes). Where its samples lie is what the scan of the media data finds out again.
#include "Boxes.h"
#include "ReferenceRecording.h"
#include "SampleTables.h"

#include <filesystem>
#include <optional>

namespace zmtr::mp4 {

class OwnIndexReference final : public ReferenceRecording {
public:
    // `movie` is the file's movie box. Throws Unrecoverable when its descriptions hold no video of
    // a codec the rebuild finds in the data, whose set-up reads.
    OwnIndexReference(const std::filesystem::path& path, InputFile& file, const MovieBox& movie);

    const TrackTables& videoTables() const { return tables_[videoTrack_]; }
    // The tables of the sound track, if the model has sound.
    const TrackTables* audioTables() const { return audioTrack_ ? &tables_[*audioTrack_] : nullptr; }

private:
    std::vector<TrackTables> tables_;
    std::size_t videoTrack_ = 0;
    std::optional<std::size_t> audioTrack_;
};

}  // namespace zmtr::mp4
