#pragma once
#include "FfmpegHandles.h"
#include "PacketCheck.h"

#include <cstddef>
#include <vector>

namespace zmtr {

// A cut MPEG program or transport stream ends inside a picture or a sound frame, and the parser
// that cuts its packets out of the stream hands over what is left as if it were whole. So the
// last packet of a stream is kept back until the input ends; then the codec tells whether it
// is whole: a sound frame by the size its header states, a picture by decoding it. A file cut
// exactly between two pictures keeps its last one.
class StreamTail {
public:
    explicit StreamTail(const AVCodecParameters& parameters);

    // Keeps the packet back (a new reference to it) and returns the one kept before, which is
    // now known not to be the last; empty the first time.
    media::PacketPtr pass(const AVPacket& packet);
    // At the end of the input: the packet kept back when it is whole, else empty.
    media::PacketPtr last();

private:
    const AVCodecParameters& parameters_;
    PacketCheck check_;
    media::PacketPtr held_;
    // Pictures from the key picture before the last one: what the last picture needs to be
    // decoded, leading pictures of an open group included.
    std::vector<media::PacketPtr> recent_;
    std::size_t recentBytes_ = 0;
    std::size_t lastKeyAt_ = 0;
    int keysInRecent_ = 0;
    bool fromTheFirstKey_ = true;  // recent_ still starts at the stream's first picture

    void remember(const AVPacket& packet);
    bool decodable() const { return !recent_.empty() && (fromTheFirstKey_ || keysInRecent_ >= 2); }
    bool lastPictureIsWhole() const;
    bool decodesCleanly(std::size_t from) const;
};

}  // namespace zmtr
