// The save file through the real program: what interrupted writes left, saves that fail, and a
// data folder that goes away while the game runs.
#include "driven_game.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace aq::test {
namespace {

namespace fs = std::filesystem;

// A file that can't be opened reads as an empty string, so a comparison with "" covers both a
// missing and an empty file.
std::string Read(const fs::path& f) {
    std::ifstream in(f, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class SaveProgram : public ::testing::Test {
protected:
    SaveProgram() {
        // mkdtemp replaces the six X's in place, so it needs the writable buffer of `t`, not a
        // temporary or a literal.
        std::string t = (fs::temp_directory_path() / "aq-saves-XXXXXX").string();
        root = mkdtemp(t.data());
        // The data folder sits one level below the root, so a test can rename, replace or delete
        // it while the captured error output beside it survives.
        data = root / "data";
        fs::create_directories(data);
    }
    ~SaveProgram() override {
        // The error_code overload reports a failed removal without throwing, since an exception
        // leaving a destructor would end the whole test program.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    // `aquarium --headless` on the data folder: exit status, standard output, standard error.
    struct Run {
        // Stays -1 when the command could not be started or did not exit normally, so it can't be
        // mistaken for an exit status of 0 to 255.
        int status = -1;
        std::string out, err;
    };
    // The paths are quoted for the shell, while `flags` is left bare so that "--seconds 0" splits
    // into two arguments. The pipe carries standard output only, so standard error goes through a
    // file that each run overwrites.
    Run Headless(const std::string& flags) const {
        const fs::path err = root / "stderr";
        const std::string cmd = std::string("'") + AQ_AQUARIUM_BIN + "' --headless --data-dir '" +
                                data.string() + "' " + flags + " 2>'" + err.string() + "'";
        Run r;
        FILE* p = popen(cmd.c_str(), "r");
        if (!p) return r;
        char buf[4096];
        while (size_t n = fread(buf, 1, sizeof buf, p)) r.out.append(buf, n);
        // pclose waits for the command to end, so the error file is complete when it is read
        // below.
        const int w = pclose(p);
        r.status = WIFEXITED(w) ? WEXITSTATUS(w) : -1;
        r.err = Read(err);
        return r;
    }
    // How many error notifications the driven game shows.
    static int ErrorNotices(DrivenGame& g) {
        return Occurrences(g.Do("find NotifError(Clone)"), "NotifError");
    }

    fs::path root, data;
};

TEST_F(SaveProgram, TemporariesOfInterruptedSavesAreRemovedAtStartUnlessTheirWriterLives) {
    // Yields a process id that no longer runs: the child exits at once and waitpid reaps it, as an
    // unreaped child would still hold its id. _exit skips the exit handlers and stream buffers
    // copied from the test process.
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    waitpid(gone, nullptr, 0);
    const std::string dead = std::to_string(gone), live = std::to_string(getpid());
    std::vector<std::string> stale = {"LocalFileName.tmp" + dead, "LocalFileName.bak.tmp" + dead + "-4",
                                      "save.key.tmp" + dead + "-1"};
    for (int n = 0; n < 20; ++n) stale.push_back("LocalFileName.tmp" + dead + "-" + std::to_string(n));
    // The first name carries the id of this test process, which is alive throughout the run; the
    // second has no process id after ".tmp".
    const std::vector<std::string> kept = {"LocalFileName.tmp" + live + "-0", "LocalFileName.tmpx"};
    for (const auto& n : stale) std::ofstream(data / n) << "half";
    for (const auto& n : kept) std::ofstream(data / n) << "other";

    Run r = Headless("--seconds 0");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    for (const auto& n : stale) EXPECT_FALSE(fs::exists(data / n)) << "left behind: " << n;
    for (const auto& n : kept) EXPECT_TRUE(fs::exists(data / n)) << n << " is a live writer's or not ours";
}

TEST_F(SaveProgram, AQuitSaveThatFailsEndsTheHeadlessGameWithAFailureAndNoSavedClaim) {
    // A folder where the save file belongs: no write can replace it, whoever runs the test.
    fs::create_directories(data / "LocalFileName" / "inside");
    Run r = Headless("--seconds 2");
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_EQ(r.out.find("saved\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("the quit save failed"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("error: the game could not be saved to " + (data / "LocalFileName").string()),
              std::string::npos)
        << r.err;
}

// The player is told when saves stop working, once, and again only after a save has worked.
TEST_F(SaveProgram, FailedSavesAreShownToThePlayerOnceUntilASaveWorksAndFailTheQuit) {
    const fs::path errors = root / "driven-stderr", aside = root / "aside";
    DrivenGame g({"--data-dir", data.string()}, errors.string());
    g.EnterAsGuest();
    auto breakFolder = [&] { // a file in the data folder's place, which stops writes as root too
        fs::rename(data, aside);
        std::ofstream(data) << "not a folder";
    };
    auto mendFolder = [&] {
        // The placeholder file has to go first, because a directory can't be renamed over a
        // regular file.
        fs::remove(data);
        fs::rename(aside, data);
    };

    breakFolder();
    g.Do("wait 61"); // an autosave
    EXPECT_EQ(ErrorNotices(g), 1);
    g.Do("wait 61");
    EXPECT_EQ(ErrorNotices(g), 1) << "shown again before any save worked";
    mendFolder();
    // The folder is whole during this wait, so this autosave succeeds and the next failure counts
    // as a new one, taking the total from 1 to 2.
    g.Do("wait 61");
    breakFolder();
    g.Do("wait 61");
    EXPECT_EQ(ErrorNotices(g), 2) << "a save worked in between";

    // The folder is still broken here, so the quit save fails as well and the exit status is not
    // 0.
    g.Do("quit");
    EXPECT_NE(g.Close(), 0);
    const std::string err = Read(errors);
    EXPECT_NE(err.find("error: the game could not be saved to " + (data / "LocalFileName").string()),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("error: the quit save failed"), std::string::npos) << err;
}

TEST_F(SaveProgram, ADataFolderRemovedWhileTheGameRunsIsMadeAgainWithTheStoredSettings) {
    std::ofstream(data / "settings.txt") << "i 7 Player's own\n";
    const fs::path errors = root / "driven-stderr";
    DrivenGame g({"--data-dir", data.string()}, errors.string());
    g.EnterAsGuest();
    fs::remove_all(data);
    g.Do("wait 61"); // an autosave
    // The file went with the folder, so this line can only come from settings the running game
    // still held.
    EXPECT_NE(Read(data / "settings.txt").find("i 7 Player's own"), std::string::npos);
    EXPECT_NE(Read(data / "LocalFileName"), "");
    g.Do("quit");
    EXPECT_EQ(g.Close(), 0);
    const std::string err = Read(errors);
    EXPECT_NE(err.find("error: data folder " + data.string() + " was missing"), std::string::npos) << err;
}

} // namespace
} // namespace aq::test
