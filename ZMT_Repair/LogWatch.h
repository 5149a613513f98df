#pragma once
#include <string>

namespace zmtr {

// While alive, takes over libavformat's log: nothing is printed (the tool's standard error
// carries only its own line), and every warning or error is counted, the first one kept. A
// demuxer that complains while reading a file is one sign that the file is damaged. The
// library has one log for the whole process, so only one watch may live at a time.
class LogWatch {
public:
    LogWatch();
    ~LogWatch();
    LogWatch(const LogWatch&) = delete;
    LogWatch& operator=(const LogWatch&) = delete;

    // Messages logged for this object (the writer of the output) say nothing about the input.
    void ignore(const void* logContext);

    int complaints() const;
    std::string firstComplaint() const;  // the text of the first warning or error, trimmed
};

}  // namespace zmtr
