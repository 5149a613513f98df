#pragma once
// Converts and writes decoded pictures on two threads of their own, so decoding, conversion
// and writing overlap: the decoding thread hands each picture over and goes on. A few pictures
// wait between the stages at most, so memory stays low. The pictures reach the file in the
// order they were handed over; the pictures before a failure are all written.
#include "BoundedQueue.h"
#include "FfmpegHandles.h"
#include "FrameStreamWriter.h"
#include "PictureConverter.h"

#include <atomic>
#include <thread>

class ConversionPipeline {
public:
    // Both must outlive the pipeline and be used by nobody else until finish() returns.
    ConversionPipeline(media::PictureConverter& converter, media::FrameStreamWriter& output);
    ~ConversionPipeline();

    ConversionPipeline(const ConversionPipeline&) = delete;
    ConversionPipeline& operator=(const ConversionPipeline&) = delete;

    // Hands one decoded picture over (it keeps a reference); waits while the stages are full.
    // False once a picture could not be converted or written: hand nothing more over.
    bool submit(const AVFrame& picture);

    // Converts and writes every picture handed over and stops the threads; true when all of
    // them were converted and written.
    bool finish();

private:
    void convertPictures();
    void writePictures();
    // `picture` as it is when it already has the stream's size and format, else converted.
    media::FramePtr uniform(media::FramePtr picture);

    media::PictureConverter& converter_;
    media::FrameStreamWriter& output_;
    BoundedQueue<media::FramePtr> decoded_;
    BoundedQueue<media::FramePtr> uniform_;
    std::atomic<bool> failed_ = false;
    std::thread converting_;
    std::thread writing_;
};
