// tessivar-station: a stand-in reader station on a pseudo-terminal. It prints the name of its device,
// then sends each line typed on its input to that device as one card line (the text and CR LF), at the
// reader's settings (9600 baud, 8N1: a pseudo-terminal takes any). Point a workstation's reader port at
// the printed device in the host's settings ([EnrollmentStation] Port<n>=<device>). End with Ctrl-D.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

bool writeAll(int fd, const std::string& data)
{
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

} // namespace

int main()
{
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        std::fprintf(stderr, "tessivar-station: no pseudo-terminal: %s\n", std::strerror(errno));
        return 1;
    }
    const char* device = ::ptsname(master);
    if (!device) {
        std::fprintf(stderr, "tessivar-station: no pseudo-terminal name: %s\n", std::strerror(errno));
        return 1;
    }
    // Held open so that the device keeps its settings and its lines while the reader closes and reopens it;
    // raw, so that nothing is echoed back or turned into other bytes before the reader opens it.
    const int slave = ::open(device, O_RDWR | O_NOCTTY);
    if (slave >= 0) {
        termios t{};
        if (::tcgetattr(slave, &t) == 0) {
            ::cfmakeraw(&t);
            ::cfsetispeed(&t, B9600);
            ::cfsetospeed(&t, B9600);
            ::tcsetattr(slave, TCSANOW, &t);
        }
    }
    std::printf("%s\n", device);
    std::fflush(stdout);
    std::fprintf(stderr, "tessivar-station: reader station on %s; type a card code and Enter (Ctrl-D ends)\n", device);

    std::string line;
    while (std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!writeAll(master, line + "\r\n")) {
            std::fprintf(stderr, "tessivar-station: cannot write: %s\n", std::strerror(errno));
            return 1;
        }
    }
    if (slave >= 0) ::close(slave);
    ::close(master);
    return 0;
}
