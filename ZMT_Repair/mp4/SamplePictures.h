#pragma once
// Whether a sample a file's own tables place is what its sample description says, whatever the
// codec: pictures as runs of length-prefixed NAL units that fill the sample (H.264, HEVC) or by
// their own frame syntax (ProRes, Motion JPEG, MPEG-4 video, H.263); sound as AAC frames that
// decode one each, AC-3/E-AC-3 sync frames, or (PCM, A-law, mu-law) anything at all.
#include "AacFrames.h"
#include "InputFile.h"
#include "PictureSyntax.h"
#include "ReferenceRecording.h"
#include "SampleTables.h"
#include "SyncFrames.h"

#include <memory>
#include <optional>

namespace zmtr::mp4 {

class SamplePictures {
public:
    // Throws Unrecoverable when the model's video set-up cannot be read.
    SamplePictures(InputFile& file, const ReferenceRecording& model);

    // The facts of the picture when the sample at `place` is one of the model's stream that fills
    // it (and no larger than its largest sample); none otherwise.
    std::optional<NalFacts> pictureAt(const SamplePlace& place);

    // False only when the picture at `place` says no other picture refers to it, as far as its
    // start still reads (bytes may have been pushed into the rest of it).
    bool referredTo(const SamplePlace& place);

    // True when the sample at `place` can be sound of the model's first sound track.
    bool soundAt(const SamplePlace& place);
    // True when that says something: sound that has a syntax of its own.
    bool soundIsChecked() const { return aac_.has_value() || syncFrames_ != nullptr; }

private:
    // The first slice of the NAL units at `place`; `whole`: they must fill it exactly.
    std::optional<NalFacts> firstSlice(const SamplePlace& place, bool whole);

    InputFile& file_;
    std::uint32_t largest_;
    int nalLengthSize_ = 0;
    std::unique_ptr<NalSyntax> nal_;
    std::unique_ptr<PictureSyntax> framed_;
    std::optional<AacFrames> aac_;
    std::unique_ptr<SyncFrames> syncFrames_;
};

}  // namespace zmtr::mp4
