#pragma once
#include <string>

namespace zmtr {

// Keeps libavformat's own lines off standard error, which carries only the tool's one line.
void SilenceLibraryLog();

// While alive, counts every warning or error libavformat logs on the thread that made it and
// keeps the first one; nothing is printed, then or after. A demuxer that complains while reading
// a file is one sign that the file is damaged; what other threads read and decode ahead for the
// checks is not that reading. The library has one log for the whole process, so only one watch
// may live at a time.
class LogWatch {
public:
    LogWatch();
    ~LogWatch();
    LogWatch(const LogWatch&) = delete;
    LogWatch& operator=(const LogWatch&) = delete;

    // Messages logged for this object (the writer of the output) say nothing about the input.
    void ignore(const void* logContext);

    // While one lives, nothing is counted: what the decoders of the tool's own checks say is not
    // the reader complaining about the input.
    class Pause {
    public:
        explicit Pause(LogWatch& watch);
        ~Pause();
        Pause(const Pause&) = delete;
        Pause& operator=(const Pause&) = delete;
    };

    int complaints() const;
    std::string firstComplaint() const;  // the text of the first warning or error, trimmed
};

}  // namespace zmtr
