// Stands in for a serial barcode reader: makes a pseudo-terminal, writes the path of its station
// side to --path-file, and sends every line read from --input (a FIFO, or a file reopened after each
// read) as one packet ending in CR, as the reader does.
//
//   kolma-reader-sim --path-file .work/reader.path --input .work/reader-input
//   printf '011015122026A\n' > .work/reader-input
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {
volatile std::sig_atomic_t stopping = 0;
void stop(int)
{
    stopping = 1;
}

const char* argument(int argc, char** argv, const char* name)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0)
            return argv[i + 1];
    }
    return nullptr;
}
} // namespace

int main(int argc, char** argv)
{
    const char* pathFile = argument(argc, argv, "--path-file");
    const char* input = argument(argc, argv, "--input");
    if (!pathFile || !input) {
        std::fprintf(stderr, "usage: %s --path-file FILE --input FIFO\n", argv[0]);
        return 2;
    }
    // No SA_RESTART: a stop must break the wait for the FIFO's next writer.
    struct sigaction action {};
    action.sa_handler = stop;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        std::perror("pseudo-terminal");
        return 1;
    }
    termios raw{};
    char slave[256] = {};
    const int slaveFd = ptsname_r(master, slave, sizeof slave) == 0 ? open(slave, O_RDWR | O_NOCTTY) : -1;
    if (slaveFd >= 0) {
        // Raw mode on the station's side: bytes pass as they are, CR included.
        if (tcgetattr(slaveFd, &raw) == 0) {
            cfmakeraw(&raw);
            tcsetattr(slaveFd, TCSANOW, &raw);
        }
        close(slaveFd);
    }
    FILE* out = std::fopen(pathFile, "w");
    if (!out) {
        std::perror(pathFile);
        return 1;
    }
    std::fprintf(out, "%s\n", slave);
    std::fclose(out);
    std::printf("reader on %s; write lines to %s\n", slave, input);
    std::fflush(stdout);

    // A FIFO is held open for writing too: it then never reaches end of file between writers,
    // and lines written just as one writer closes are not thrown away with a closing read end.
    struct stat info {};
    const bool fifo = stat(input, &info) == 0 && S_ISFIFO(info.st_mode);
    while (!stopping) {
        FILE* in = nullptr;
        if (fifo) {
            const int fd = open(input, O_RDWR);
            in = fd < 0 ? nullptr : fdopen(fd, "r");
        } else {
            in = std::fopen(input, "r");
        }
        if (!in) {
            if (errno == EINTR)
                continue; // the loop's test ends it when stopping
            std::perror(input);
            return 1;
        }
        char line[2048];
        while (!stopping && std::fgets(line, sizeof line, in)) {
            std::string packet(line);
            while (!packet.empty() && (packet.back() == '\n' || packet.back() == '\r'))
                packet.pop_back();
            packet += '\r';
            if (write(master, packet.data(), packet.size()) < 0)
                std::perror("write");
        }
        std::fclose(in);
    }
    close(master);
    return 0;
}
