#pragma once
// The automation driver's commands over a loopback TCP port, for the windowed game: one command
// a line in, one line of JSON out, as on standard input headless. Polled between frames on the
// main thread; it never blocks a frame.
#include <string>
#include <vector>

namespace aq {

class AutomationDriver;

class AutomationPort {
public:
    AutomationPort() = default;
    ~AutomationPort();
    AutomationPort(const AutomationPort&) = delete;
    AutomationPort& operator=(const AutomationPort&) = delete;

    // Listens on 127.0.0.1 only; port 0 picks a free one. False with the reason on failure.
    bool Listen(int port, std::string& error);
    int port() const { return port_; }
    // Accepts new connections, reads what arrived and answers every complete line.
    void Poll(AutomationDriver& driver);

private:
    struct Client {
        int fd = -1;
        std::string in;
        std::string out;
    };
    int listen_ = -1;
    int port_ = 0;
    std::vector<Client> clients_;
};

} // namespace aq
