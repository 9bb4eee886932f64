#pragma once
// The real `aquarium --headless --automation` as a child process, asked one command at a time:
// the test reads each answer before it decides the next command, as a QA script does.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <regex>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace aq::test {

class DrivenGame {
public:
    // With `errors`, the program's standard error goes to that file.
    explicit DrivenGame(const std::vector<std::string>& flags, const std::string& errors = "") {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            if (!errors.empty())
                if (FILE* e = std::fopen(errors.c_str(), "w")) dup2(fileno(e), 2);
            close(in[1]);
            close(out[0]);
            std::vector<std::string> args = {AQ_AQUARIUM_BIN, "--headless", "--automation"};
            args.insert(args.end(), flags.begin(), flags.end());
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        to_ = fdopen(in[1], "w");
        from_ = fdopen(out[0], "r");
    }
    ~DrivenGame() { Close(); }

    // The answer line; empty once the program has gone.
    std::string Ask(const std::string& command) {
        if (!to_ || !from_) return "";
        std::fprintf(to_, "%s\n", command.c_str());
        std::fflush(to_);
        std::string line;
        for (int c; (c = std::fgetc(from_)) != EOF && c != '\n';) line += static_cast<char>(c);
        return line;
    }
    // Asks, and fails the test unless the answer is ok.
    std::string Do(const std::string& command) {
        std::string a = Ask(command);
        EXPECT_EQ(a.rfind("{\"ok\":true", 0), 0u) << command << " -> " << a;
        return a;
    }
    // Leaves the menu the program starts in, as a guest, and waits for the game to open.
    void EnterAsGuest() {
        Do("click ButtonGuest");
        Do("wait 1");
    }
    // Ends the program at once, as a phone's system would: no quit hook runs.
    void Kill() {
        if (pid_ > 0) ::kill(pid_, SIGKILL);
        Close();
    }
    // The exit status once the input is closed (after `quit` the program ends by itself).
    int Close() {
        if (pid_ <= 0) return exit_;
        if (to_) std::fclose(to_);
        to_ = nullptr;
        int status = 0;
        waitpid(pid_, &status, 0);
        if (from_) std::fclose(from_);
        from_ = nullptr;
        pid_ = 0;
        exit_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return exit_;
    }

private:
    pid_t pid_ = -1;
    FILE* to_ = nullptr;
    FILE* from_ = nullptr;
    int exit_ = -1;
};

// The integer after "key": in a JSON answer, or `fallback`.
inline long JsonInt(const std::string& json, const std::string& key, long fallback = -999999) {
    std::smatch m;
    if (std::regex_search(json, m, std::regex("\"" + key + "\":(-?[0-9]+)"))) return std::stol(m[1]);
    return fallback;
}

// How many times `needle` stands in `hay`.
inline int Occurrences(const std::string& hay, const std::string& needle) {
    int n = 0;
    for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
    return n;
}

} // namespace aq::test
