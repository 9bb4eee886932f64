// Measures how many write+fdatasync rounds per second the disk under a folder sustains, the
// bound of any store that syncs each commit on its own.
// Usage: aq-sync-rate DIR [SECONDS] [BYTES per write, 4096 by default]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: aq-sync-rate DIR [SECONDS] [BYTES]\n");
        return 2;
    }
    std::string path = std::string(argv[1]) + "/sync-rate.tmp";
    double seconds = argc > 2 ? std::atof(argv[2]) : 3;
    int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
    if (fd < 0) {
        std::perror(path.c_str());
        return 1;
    }
    const long size = argc > 3 ? std::atol(argv[3]) : 4096;
    if (size <= 0) {
        std::fprintf(stderr, "aq-sync-rate: BYTES must be positive\n");
        return 2;
    }
    std::vector<char> block(static_cast<std::size_t>(size));
    auto start = std::chrono::steady_clock::now();
    long rounds = 0;
    double elapsed = 0;
    // Appends like a log, as a WAL does, so each sync carries new data and metadata.
    while (elapsed < seconds) {
        if (::write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size()) ||
            ::fdatasync(fd) != 0) {
            std::perror("write/fdatasync");
            return 1;
        }
        ++rounds;
        elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    ::close(fd);
    ::unlink(path.c_str());
    std::printf("%.0f\n", rounds / elapsed);
}
