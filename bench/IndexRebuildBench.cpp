// Rebuilds the index of one recording, as the repair does, so the rebuild can be timed alone:
//   bench_index_rebuild INPUT REFERENCE OUTPUT
// Prints the pictures kept and seen; exits 1 with the reason when nothing could be rebuilt.
#include "IndexRebuild.h"

#include <iostream>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: bench_index_rebuild INPUT REFERENCE OUTPUT\n";
        return 2;
    }
    try {
        zmtr::TempOutput output(argv[3], 0644);
        const zmtr::RepairReport report = zmtr::mp4::RebuildIndex(argv[1], argv[2], output, {}).report;
        output.commit({});
        std::cout << report.pictures << " of " << report.picturesSeen << " pictures kept\n";
        return 0;
    } catch (const zmtr::Unrecoverable& error) {
        std::cerr << error.what() << '\n';
        return 1;
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return 2;
    }
}
