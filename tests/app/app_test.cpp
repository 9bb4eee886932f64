/*
 * Runs the built aquarium program as a child process and judges it by its exit status and by what
 * it prints. Each test hands a command line to Start, which reads one output stream to its end and
 * returns an Outcome. The fixture supplies an empty working folder and points the default data
 * location into it, a setting the child processes inherit. Nothing of the game is linked or called
 * here, so the option messages and exit codes are the whole contract under test.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// A status of -1 means that the command could not be started or did not exit normally, so it never
// looks like success.
struct Outcome {
    int status = -1;
    std::string text; // standard error, or standard output when asked for
};

// Runs `program` with `args` (already quoted for the shell) and keeps its standard error, or
// its standard output with `output`.
Outcome Start(const std::string& program, const std::string& args, bool output = false) {
    Outcome r;
    // The order of the redirections matters: standard error is first pointed at the pipe, then
    // standard output is discarded. The other way round, both would be discarded.
    const std::string cmd = "'" + program + "' " + args + (output ? " 2>/dev/null" : " 2>&1 >/dev/null");
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.text.append(buf, n);
    // Closing waits for the command to end and yields its wait status, from which the exit code is
    // taken.
    const int w = ::pclose(p);
    r.status = WIFEXITED(w) ? WEXITSTATUS(w) : -1;
    return r;
}

class AppTest : public ::testing::Test {
protected:
    // The process id keeps test processes running side by side apart. Tests within one process
    // share the name, so the folder is emptied first.
    AppTest() : dir(fs::temp_directory_path() / ("aq-app-" + std::to_string(::getpid()))) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        // Runs without --data-dir keep their progress here, not in the home folder.
        ::setenv("XDG_DATA_HOME", (dir / "xdg").c_str(), 1);
    }
    ~AppTest() override { fs::remove_all(dir); }
    fs::path dir;
};

// Every comparison with NaN is false, so a range check that only looks for values too low or too
// high would let it through.
TEST_F(AppTest, ValuesOutsideTheirRangeAreRefusedNotANumberIncluded) {
    struct Case {
        const char* args;
        const char* said;
    } cases[] = {
        {"--seconds nan", "--seconds: Value nan not in range 0.000000 to 86400.000000"},
        {"--seconds -inf", "--seconds: Value -inf not in range"},
        {"--frame-time nan", "--frame-time: Value nan not in range 0.000100 to 10.000000"},
        {"--frame-time inf", "--frame-time: Value inf not in range"},
        {"--frame-time 0", "--frame-time: Value 0 not in range"},
        {"--request-timeout nan", "--request-timeout: Value nan not in range 0.100000 to 600.000000"},
    };
    for (const Case& c : cases) {
        Outcome r = Start(AQ_AQUARIUM_BIN, std::string("--headless ") + c.args);
        EXPECT_NE(r.status, 0) << c.args;
        EXPECT_NE(r.text.find(c.said), std::string::npos) << c.args << "\n" << r.text;
    }
}

TEST_F(AppTest, ADataFolderThatCannotBeUsedStopsTheRunAndNamesIt) {
    const fs::path file = dir / "settings-here";
    std::ofstream(file) << "x";
    // The first path is a regular file and the second lies beneath it, so neither can become a
    // folder.
    for (const fs::path& bad : {file, file / "below"}) {
        Outcome r = Start(AQ_AQUARIUM_BIN, "--headless --seconds 1 --data-dir '" + bad.string() + "'");
        EXPECT_EQ(r.status, 1) << bad;
        EXPECT_NE(r.text.find("error: data folder " + bad.string()), std::string::npos) << r.text;
    }
    // Two levels are missing here, so the parent has to be created as well.
    Outcome ok =
        Start(AQ_AQUARIUM_BIN, "--headless --seconds 1 --data-dir '" + (dir / "new" / "data").string() + "'");
    EXPECT_EQ(ok.status, 0) << ok.text;
    EXPECT_TRUE(fs::is_directory(dir / "new" / "data")) << "a missing folder is created";
}

TEST_F(AppTest, InformationStaysQuietUnlessVerbose) {
    // Start captures standard error here, so a quiet run may not print even a warning.
    Outcome quiet = Start(AQ_AQUARIUM_BIN, "--headless --seconds 6");
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.text, "");
    Outcome verbose = Start(AQ_AQUARIUM_BIN, "--headless --seconds 6 --verbose");
    EXPECT_EQ(verbose.status, 0);
    EXPECT_NE(verbose.text, "") << "placing the bought objects is logged";
}

TEST_F(AppTest, AssetsComeFromTheFlagElseFromBesideTheExecutableAndAMissingFileIsAnError) {
    // A copied install: the program with an assets folder beside it that lacks the texts.
    const fs::path bin = dir / "bin";
    fs::create_directories(bin / "assets");
    // The program is copied so that its own location, and with it the default assets folder, moves
    // into the test's folder.
    fs::copy_file(AQ_AQUARIUM_BIN, bin / "aquarium");
    fs::copy_file(fs::path(AQ_SOURCE_DIR) / "assets" / "catalogue.json", bin / "assets" / "catalogue.json");
    Outcome beside = Start((bin / "aquarium").string(), "--headless --seconds 1");
    EXPECT_EQ(beside.status, 1);
    EXPECT_NE(beside.text.find("assets folder " + (bin / "assets").string() + " has no localization.json"),
              std::string::npos)
        << beside.text;

    fs::copy_file(fs::path(AQ_SOURCE_DIR) / "assets" / "localization.json",
                  bin / "assets" / "localization.json");
    EXPECT_EQ(Start((bin / "aquarium").string(), "--headless --seconds 1").status, 0);

    // The catalogue lies deeper, in bin/assets, so the error shows that the flag's folder is used
    // exactly as given.
    Outcome flag = Start(AQ_AQUARIUM_BIN, "--headless --seconds 1 --assets '" + dir.string() + "'");
    EXPECT_EQ(flag.status, 1);
    EXPECT_NE(flag.text.find("assets folder " + dir.string() + " has no catalogue.json"), std::string::npos)
        << flag.text;
}

TEST_F(AppTest, TheDecimalSeparatorFollowsTheLocaleUnlessSetOnTheCommandLine) {
    struct Case {
        const char* env;
        const char* args;
        char separator;
    } cases[] = {
        {"LC_ALL= LC_NUMERIC=ru_RU.UTF-8 LANG=en_US.UTF-8", "", ','},
        {"LC_ALL= LC_NUMERIC= LANG=en_US.UTF-8", "", '.'},
        {"LC_ALL=fr_FR.UTF-8", "--decimal-separator .", '.'},
        {"LC_ALL=C", "--decimal-separator ,", ','},
    };
    for (const Case& c : cases) {
        // The env command sets the variables for this one run. The cases show LC_NUMERIC winning
        // over LANG, an empty variable counting as unset, and the flag winning over LC_ALL. The
        // multipliers are on standard output, hence the last argument.
        Outcome r =
            Start("/usr/bin/env",
                  std::string(c.env) + " '" + AQ_AQUARIUM_BIN + "' --headless --seconds 1 " + c.args, true);
        EXPECT_EQ(r.status, 0) << c.env;
        // The bought objects' bonuses show as multipliers such as x1.05.
        const std::string other = std::string("x1") + (c.separator == ',' ? '.' : ',');
        EXPECT_NE(r.text.find(std::string("x1") + c.separator), std::string::npos)
            << c.env << " " << c.args << "\n"
            << r.text;
        EXPECT_EQ(r.text.find(other), std::string::npos) << c.env << " " << c.args;
    }
}

} // namespace
