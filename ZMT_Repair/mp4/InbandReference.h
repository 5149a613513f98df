#pragma once
// A model of the recording made from its media data alone, for pictures that carry their
// parameter sets in band (cameras and encoders that repeat them before every key picture): the
// video set-up from the first parameter sets in the data and the first picture they decode, the
// picture rate from their timing information, and the sound's AAC configuration from the one
// that decodes the first run of sound (sampling rate and channels tried, the rate checked
// against the pictures' time). No healthy sibling is needed.
#include "InputFile.h"
#include "ReferenceRecording.h"

#include <memory>

namespace zmtr::mp4 {

class InbandReference final : public ReferenceRecording {
public:
    // The model of the media data [dataStart, dataEnd) of `file`, or none when its pictures carry
    // no parameter sets, or when what lies between them is not sound this model can describe
    // (PCM's layout, for one, is nowhere in the data).
    static std::unique_ptr<InbandReference> fromData(const std::filesystem::path& path, InputFile& file,
                                                     std::uint64_t dataStart, std::uint64_t dataEnd,
                                                     const std::string& majorBrand);

private:
    InbandReference() = default;
    bool learnVideo(InputFile& file, std::uint64_t dataStart, std::uint64_t dataEnd);
    bool learnSound(InputFile& file, std::uint64_t dataStart, std::uint64_t dataEnd);
    // Sampling rates that read the sound alike are told apart by the pictures' time.
    void checkSamplingRate(InputFile& file, std::uint64_t dataStart, std::uint64_t dataEnd);
    void setSound(int samplingRate, int channels);

    std::uint64_t firstPicture_ = 0;
    bool rateKnown_ = false;  // the parameter sets gave the picture rate
    std::vector<int> ratesThatRead_;
};

}  // namespace zmtr::mp4
