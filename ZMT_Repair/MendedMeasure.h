#pragma once
#include "FfmpegHandles.h"
#include "ReaderIo.h"
#include "RepairTypes.h"

#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zmtr {

// What a written file holds, read from its packets: the tracks, where its pictures and its sound
// end, the picture rate its time stamps give, and whether pictures decode at its start, middle and end.
// How far the sound written before each run of pictures strays from the lead it keeps over most of
// the file, for one sound track. Files interleave by time, so the sound beside a picture is of about
// that picture's time: a stretch that lost its sync shows as a lead out of line, wherever it lies.
struct SoundDrift {
    double seconds = 0;  // the furthest departure from the usual lead (sound played after its pictures: positive)
    double at = 0;       // the time of the picture where it is
    double allowed = 0;  // the interleaving's own play: a run of pictures, a run of sound and a picture
};

struct MendedMeasure {
    std::map<std::string, int> tracks;  // by type, as RecordingShape counts them
    std::optional<double> picturesEnd;  // seconds, of the first picture track
    std::vector<double> soundEnds;      // seconds, one per sound track with packets
    double pictureRate = 0;             // from the commonest step between pictures; 0 with fewer than two
    std::vector<double> undecodedAt;    // seconds of the key pictures tried that gave no picture
    int decodeTries = 0;                // key pictures tried (0 without a decoder for the codec)
    std::vector<SoundDrift> drifts;     // one per sound track interleaved with the pictures (none in MPEG-PS/TS)
};

// One packet where it lies in the file, with its decoding time span in seconds.
struct PlacedPacket {
    std::int64_t position = 0;
    int stream = 0;
    double start = 0, end = 0;
};

// The drift of each of `sounds` (stream indexes) against the pictures of stream `pictures`; none
// for a track with too few runs of pictures after its sound to tell a usual lead.
std::vector<SoundDrift> SoundDrifts(std::vector<PlacedPacket> packets, int pictures, const std::vector<int>& sounds);

// The measure taken packet by packet, from a file read back or from the packets a writer put
// into its file as it went (the same measure without reading the file again).
class PacketTally {
public:
    // Reads a packet's real bytes into the room given, all of it, or throws.
    using RealBytes = std::function<void(std::span<std::uint8_t>)>;

    // A whole packet of `format`'s stream packet.stream_index; `secondHalf` where it lies in the
    // second half of the file; `position` where it lies in the file, or its place in the order
    // the file holds the packets (none where unknown). Key pictures are kept for the decoding
    // (a reference, not a copy). Where the packet's bytes are stand-ins, `realBytes` reads its
    // own, for the few key pictures that are decoded, once readKeyPictures() is called.
    void add(const AVFormatContext& format, const AVPacket& packet, bool secondHalf, std::optional<std::int64_t> position,
             RealBytes realBytes = {});
    // Reads the real bytes of the key pictures kept with stand-ins; while what reads them is there.
    void readKeyPictures();
    // The measure of what was added, the tracks counted in `format`, the file written (its
    // streams in the order of those added). Decodes the first key picture, the first one in the
    // second half and the last.
    MendedMeasure finish(const AVFormatContext& format);

private:
    std::vector<std::optional<double>> ends_;  // per stream, in seconds
    std::vector<double> pictureStamps_;
    std::vector<PlacedPacket> placed_;
    struct KeyPicture {
        media::PacketPtr packet;
        RealBytes realBytes;  // where the packet holds none yet
    };
    KeyPicture firstKey_, middleKey_, lastKey_;
};

// Reads every packet of `file` once into a PacketTally. Throws RepairStopped on a stop.
MendedMeasure Measure(const ReadOnlyDemuxer& file, const RepairContext& context);

}  // namespace zmtr
