// Stands in for the preview player. It writes its argument vector (each element followed by a
// NUL byte) to the file named by ZMTP_STANDIN_RECORD; when ZMTP_STANDIN_GATE names a FIFO it then
// stays running until the test writes a byte into it.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    const char* record = std::getenv("ZMTP_STANDIN_RECORD");
    if (!record) return 2;
    // Opened before the record appears, so the test finds a reader once it sees the record.
    const char* gatePath = std::getenv("ZMTP_STANDIN_GATE");
    const int gate = gatePath ? open(gatePath, O_RDWR) : -1;

    std::string bytes;
    for (int i = 0; i < argc; ++i) bytes.append(argv[i]).push_back('\0');
    const std::string partial = std::string(record) + ".partial";
    std::FILE* file = std::fopen(partial.c_str(), "wb");
    if (!file) return 3;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (std::fclose(file) != 0 || !written || std::rename(partial.c_str(), record) != 0) return 4;

    if (gate >= 0) {
        char byte = 0;
        while (read(gate, &byte, 1) < 0 && errno == EINTR) {
        }
        close(gate);
    }
    return 0;
}
