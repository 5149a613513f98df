/*
 * Chooses the frame reader by codec id: AC-3 and E-AC-3 share one class, MP3 has its own.
 */
#include "SyncFrames.h"

#include "Ac3Frames.h"
#include "MpegAudioFrames.h"

namespace zmtr::mp4 {

// Keep this list in step with the switch below, or true here could meet null there.
bool hasSyncFrames(AVCodecID codec) {
    return codec == AV_CODEC_ID_AC3 || codec == AV_CODEC_ID_EAC3 || codec == AV_CODEC_ID_MP3;
}

std::unique_ptr<SyncFrames> makeSyncFrames(const AVCodecParameters& sound) {
    switch (sound.codec_id) {
    case AV_CODEC_ID_AC3:
    case AV_CODEC_ID_EAC3:
        return std::make_unique<Ac3Frames>(sound.sample_rate);
    case AV_CODEC_ID_MP3:
        return std::make_unique<MpegAudioFrames>(sound);
    default:
        return nullptr;
    }
}

}  // namespace zmtr::mp4
