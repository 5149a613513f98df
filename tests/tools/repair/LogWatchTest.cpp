// What LogWatch counts of the library's log.
#include "LogWatch.h"

#include "Ffmpeg.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Something that logs, as a demuxer does.
struct Reader {
    // av_log takes the start of the object it is given as a pointer to its AVClass, so this must
    // stay the first member.
    const AVClass* logClass;
};

AVClass readerClass() {
    AVClass logClass{};
    logClass.class_name = "reader";
    logClass.item_name = av_default_item_name;
    logClass.version = LIBAVUTIL_VERSION_INT;
    return logClass;
}

}  // namespace

TEST(LogWatch, CountsTheWarningsOfItsOwnThreadOnly) {
    const AVClass logClass = readerClass();
    Reader reader{&logClass};
    const zmtr::LogWatch watch;
    // Joined before the count is read, so the zero below cannot come from a thread that has yet to
    // log.
    std::thread([&reader] { av_log(&reader, AV_LOG_ERROR, "read ahead elsewhere\n"); }).join();
    EXPECT_EQ(watch.complaints(), 0) << "another thread's reading is not the input's";
    av_log(&reader, AV_LOG_INFO, "only information\n");
    EXPECT_EQ(watch.complaints(), 0);
    av_log(&reader, AV_LOG_WARNING, "Packet corrupt\n");
    av_log(&reader, AV_LOG_ERROR, "second\n");
    EXPECT_EQ(watch.complaints(), 2);
    // The first warning is kept when a second follows, and without the line break it was logged
    // with.
    EXPECT_EQ(watch.firstComplaint(), "Packet corrupt");
}
