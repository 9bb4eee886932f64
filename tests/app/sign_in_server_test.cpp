// The game headless against the real save server: a signed-in player's login carries the
// sign-in's identity assertion, and its saves the session the login answered.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& f) {
    std::ifstream in(f);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Server {
    fs::path dir;
    pid_t pid = -1;
    int port = 0;
    ~Server() {
        if (pid <= 0) return;
        ::kill(pid, SIGTERM);
        for (int i = 0; i < 200 && ::kill(pid, 0) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Starts on a free loopback port with the given public keys; false when it does not come up.
    bool Start(const fs::path& keys) {
        const std::string cmd =
            std::string("'") + AQ_SERVER_BIN + "' --keys-dir '" + keys.string() + "' --db '" +
            (dir / "aq.db").string() + "' --listen 127.0.0.1:0 --port-file '" + (dir / "port").string() +
            "' 2>'" + (dir / "server.log").string() + "' & echo $! > '" + (dir / "pid").string() + "'";
        if (std::system(cmd.c_str()) != 0) return false;
        pid = std::atoi(Slurp(dir / "pid").c_str());
        for (int i = 0; i < 200 && port == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
            port = std::atoi(Slurp(dir / "port").c_str());
        }
        return port > 0;
    }
};

TEST(SignInAgainstTheServer, ASignedInPlayersLoginIsAcceptedAndItsSavesAreStored) {
    const fs::path dir = fs::temp_directory_path() / ("aq-signin-server-" + std::to_string(::getpid()));
    fs::create_directories(dir / "data");
    const fs::path keys = dir / "data" / "keys";
    ASSERT_EQ(
        std::system(
            (std::string("'") + AQ_SERVER_BIN + "' keygen --dir '" + keys.string() + "' >/dev/null").c_str()),
        0);
    Server server{dir};
    ASSERT_TRUE(server.Start(keys)) << Slurp(dir / "server.log");

    // Long waits: the exchange runs in real time while the driver's frames do not.
    std::ofstream(dir / "in.txt") << "wait 300\nstate\nquit\n";
    const std::string game =
        std::string("'") + AQ_AQUARIUM_BIN + "' --headless --automation --data-dir '" +
        (dir / "data").string() + "' --server http://127.0.0.1:" + std::to_string(server.port) +
        " --sign-in gp.status=Success --sign-in gp.id=g-77 < '" + (dir / "in.txt").string() + "' > '" +
        (dir / "out.txt").string() + "' 2>/dev/null";
    ASSERT_EQ(std::system(game.c_str()), 0);
    const std::string out = Slurp(dir / "out.txt");
    EXPECT_NE(out.find(R"("idPlayerGP":"g-77")"), std::string::npos) << out;
    EXPECT_NE(out.find(R"("idPlayerGlobal":1)"), std::string::npos) << "the login was accepted: " << out;

    const std::string history = std::string("'") + AQ_SERVER_BIN + "' history --player 1 --db '" +
                                (dir / "aq.db").string() + "' > '" + (dir / "history.txt").string() +
                                "' 2>&1";
    EXPECT_EQ(std::system(history.c_str()), 0);
    EXPECT_NE(Slurp(dir / "history.txt").find("\n1\t"), std::string::npos)
        << "no save of the player was stored";
    const std::string log = Slurp(dir / "server.log");
    EXPECT_EQ(log.find("\"status\":401"), std::string::npos) << log;
    std::error_code ec;
    fs::remove_all(dir, ec);
}

} // namespace
