#pragma once
#include "FfmpegHandles.h"
#include "PacketCheck.h"
#include "TailPreview.h"

#include <cstddef>
#include <vector>

namespace zmtr {

// A cut MPEG program or transport stream ends inside a picture or a sound frame, and the parser
// that cuts its packets out of the stream hands over what is left as if it were whole. So the
// last packet of a stream is kept back until the input ends; then the codec tells whether it
// is whole: a sound frame by the size its header states, a picture by decoding it. A file cut
// exactly between two pictures keeps its last one.
// The demuxer flags every packet its last, cut PES held as corrupt, though the parser found the
// end of all but the last: flagged packets are kept back too, and are damage only where more of
// the stream follows them than the one packet the parser gives at the end of the input.
class StreamTail {
public:
    // Throws RepairIoError when out of memory.
    explicit StreamTail(const AVCodecParameters& parameters);

    // The stream's parameters as they were when the tail was made, which its checks decode with.
    const AVCodecParameters& parameters() const { return *parameters_; }

    struct Passed {
        std::vector<media::PacketPtr> released;  // now known not to be the last, in order
        int damaged = 0;                         // flagged packets that more of the stream followed
    };
    // Keeps the packet back; `flagged`: the demuxer flagged it corrupt.
    Passed pass(media::PacketPtr packet, bool flagged);

    struct Ending {
        std::vector<media::PacketPtr> released;
        bool lastLeftOut = false;  // the last packet ended inside its picture or frame
    };
    // At the end of the input: what was kept back, the last packet only when it is whole. A
    // preview of the input's end made with parameters() may already know.
    Ending finish(TailPreview* preview = nullptr);

private:
    media::CodecParametersPtr parameters_;
    PacketCheck check_;
    struct Held {
        media::PacketPtr packet;
        bool flagged = false;
    };
    std::vector<Held> held_;  // in the input's order; a few packets
    std::size_t flaggedBytes_ = 0;
    // Pictures from the key picture before the last one: what the last picture needs to be
    // decoded, leading pictures of an open group included.
    std::vector<media::PacketPtr> recent_;
    std::size_t recentBytes_ = 0;
    std::size_t lastKeyAt_ = 0;
    int keysInRecent_ = 0;
    bool fromTheFirstKey_ = true;  // recent_ still starts at the stream's first picture

    media::PacketPtr release();
    void remember(const AVPacket& packet);
    bool decodable() const { return !recent_.empty() && (fromTheFirstKey_ || keysInRecent_ >= 2); }
    bool lastPictureIsWhole(TailPreview* preview) const;
    bool decodesCleanly(std::size_t from) const;
};

}  // namespace zmtr
