/*
 * Serves the driver's commands to socket clients from within the caller's own loop, without a
 * thread. Listen opens the non-blocking socket; until it has succeeded, Poll returns at once. Each
 * Poll then carries bytes through two buffers per client: what arrives collects in `in`, complete
 * lines go to the driver, and the answers leave through `out`. A descriptor of -1 marks a closed
 * client until the end of the Poll.
 */
#include "app/automation_port.h"

#include "app/automation.h"
#include "platform/log.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace aq {

namespace {
// A script's line, not a file: anything longer is not a command.
constexpr size_t kMaxLine = 64 * 1024;

bool NonBlocking(int fd) {
    // The present flags are read first, so that adding O_NONBLOCK keeps the others.
    const int flags = fcntl(fd, F_GETFL, 0);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}
} // namespace

AutomationPort::~AutomationPort() {
    for (Client& c : clients_) ::close(c.fd);
    if (listen_ >= 0) ::close(listen_);
}

bool AutomationPort::Listen(int port, std::string& error) {
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listen_ < 0) {
        error = std::string("socket: ") + std::strerror(errno);
        return false;
    }
    const int one = 1;
    ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK); // never reachable from another machine
    if (::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listen_, 4) != 0 ||
        !NonBlocking(listen_)) {
        // The message is built before the close, which may overwrite errno.
        error = "127.0.0.1:" + std::to_string(port) + ": " + std::strerror(errno);
        ::close(listen_);
        listen_ = -1;
        return false;
    }
    // With port 0 the kernel chooses, so the real number has to be asked for.
    socklen_t len = sizeof addr;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    return true;
}

void AutomationPort::Poll(AutomationDriver& driver) {
    if (listen_ < 0) return;
    for (;;) {
        const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) break;
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        clients_.push_back({fd, {}, {}});
    }
    for (Client& c : clients_) {
        char buf[4096];
        for (;;) {
            const ssize_t n = ::read(c.fd, buf, sizeof buf);
            if (n > 0) {
                c.in.append(buf, static_cast<size_t>(n));
                continue;
            }
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                ::close(c.fd);
                c.fd = -1;
            }
            break;
        }
        size_t nl;
        // One read may bring several lines or part of one; an unfinished tail stays for the next
        // Poll. After `quit` no further line runs, but its answer is still sent below.
        while (c.fd >= 0 && !driver.quitRequested() && (nl = c.in.find('\n')) != std::string::npos) {
            c.out += driver.Execute(std::string_view(c.in).substr(0, nl)) + "\n";
            c.in.erase(0, nl + 1);
        }
        if (c.in.size() > kMaxLine) {
            c.out += R"({"ok":false,"error":"line too long"})"
                     "\n";
            c.in.clear();
        }
        // Answers are small; a client that stops reading loses its connection, not the game.
        while (c.fd >= 0 && !c.out.empty()) {
            const ssize_t n = ::send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
            if (n > 0) {
                c.out.erase(0, static_cast<size_t>(n));
            } else {
                // A full socket buffer leaves the rest in `out` for the next Poll.
                if (n < 0 && errno == EAGAIN) break;
                ::close(c.fd);
                c.fd = -1;
            }
        }
    }
    // Removed only now, since erasing inside the loop would invalidate its iterators.
    std::erase_if(clients_, [](const Client& c) { return c.fd < 0; });
}

} // namespace aq
