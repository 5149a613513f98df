/* Starts a program with a chosen element 0 of its argument vector, as the windowed program
   starts ZMTE: run-as PROGRAM ARGV0 [ARGS...]. No shell is involved. */
#include <stdio.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: run-as PROGRAM ARGV0 [ARGS...]\n");
        return 2;
    }
    execv(argv[1], argv + 2);
    perror(argv[1]);
    return 127;
}
