// The save package against a real temporary folder, with a file system that fails or dies
// at a chosen step.
#include "persistence/save_manager.h"
#include "platform/log.h"
#include "records/sl_data_json.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>

namespace aq {
namespace {

namespace fs = std::filesystem;

// Fails the first call of one kind with EIO, or "dies" (throws) at the n-th call of any kind,
// leaving the folder as a killed process would.
class FaultyFileSystem : public FileSystem {
public:
    // Not derived from std::exception, so a handler for that type in the code under test cannot
    // take a simulated kill for an ordinary error.
    struct Died {};
    // Name of the operation to fail. It is cleared when it strikes, so one setting gives one
    // failure.
    std::string failOp;
    // Counted from 0 and compared with `calls`; -1 matches no call and switches the kill off.
    int dieAtCall = -1;
    // Runs on across saves and loads, so a test sets it to 0 just before the operation it wants to
    // interrupt.
    int calls = 0;
    // Unlike failOp this stays on until it is switched off, and the calls it fails are not counted
    // in `calls`.
    bool failFolderSync = false;

    // The step comes before the real open, so a failed or killed open creates no file. Descriptors
    // of folders are remembered because Fsync gets only a number and must tell folders from files.
    int Open(const std::string& p, int flags, mode_t mode) override {
        if (step("open", p)) return -1;
        const int fd = FileSystem::Open(p, flags, mode);
        if (fd >= 0 && (flags & O_DIRECTORY)) dirFds.push_back(fd);
        return fd;
    }
    // More than 7 bytes are cut to half: 100 bytes go out as 50, 25, 12, 6 and 7. A caller that
    // ignored the returned count would leave a truncated file.
    ssize_t Write(int fd, const void* d, size_t n) override {
        // Short writes: the caller must loop.
        return step("write") ? -1 : FileSystem::Write(fd, d, n > 7 ? n / 2 : n);
    }
    int Fsync(int fd) override {
        const bool dir = std::find(dirFds.begin(), dirFds.end(), fd) != dirFds.end();
        if (dir && failFolderSync) return errno = EIO, -1;
        // The folder sync has its own name, so failOp "fsync" hits only the sync of the file.
        return step(dir ? "fsyncdir" : "fsync") ? -1 : FileSystem::Fsync(fd);
    }
    // The descriptor is really closed before a failure is reported or the kill is thrown, so none
    // leaks. It also leaves dirFds, since the system may give the same number to an ordinary file
    // next.
    int Close(int fd) override {
        std::erase(dirFds, fd);
        const int rc = FileSystem::Close(fd);
        return step("close") ? -1 : rc;
    }
    int Rename(const std::string& a, const std::string& b) override {
        return step("rename", a) ? -1 : FileSystem::Rename(a, b);
    }
    int Link(const std::string& a, const std::string& b) override {
        return step("link") ? -1 : FileSystem::Link(a, b);
    }

private:
    // Opens and renames are failed only for the temporary file of the replace.
    bool step(const char* op, const std::string& path = ".tmp") {
        // The count goes up before the throw, so the index matches once and later calls work
        // normally. Calls that failOp would pass over because of their path are counted as well.
        if (calls++ == dieAtCall) throw Died{};
        if (failOp == op && path.find(".tmp") != std::string::npos) {
            // Cleared at once so that the cleanup after the failure, and the next save, meet a
            // working file system.
            failOp.clear();
            // The real call is not made, so errno has to be set by hand.
            errno = EIO;
            return true;
        }
        return false;
    }
    std::vector<int> dirFds;
};

// `saves` works on a real folder through `faulty`, so a test changes the fields of `faulty`
// between calls to choose where the next one breaks. Save and Loaded turn the callbacks into
// return values and leave the latest text in `message`.
class SavePackage : public ::testing::Test {
protected:
    SavePackage() : saves(faulty) {
        // mkdtemp writes the chosen name into its argument, which therefore has to be a writable
        // array.
        char tmpl[] = "/tmp/aq-save-XXXXXX";
        dir = ::mkdtemp(tmpl);
        path = dir + "/LocalFileName";
        Log::Clear();
        ::unsetenv("AQUARIUM_SAVE_KEY");
    }
    ~SavePackage() override { fs::remove_all(dir); }

    // `almaze` serves as the label that tells one saved record from another.
    static SLData Record(int almaze, std::string id = "NotSet") {
        SLData d;
        d.Inst(SLData::InstDefaults{});
        d.Inst(SLData::InstDefaults{});
        d.almaze = almaze;
        d.ids = std::vector<std::string>{"None", "Guest", std::move(id), "NotSet", "NotSet"};
        return d;
    }
    SaveResult Save(const SLData& d, bool encrypted = false, bool send = false) {
        // Neither Success nor Error, so a callback that did not run cannot pass for either. The
        // value is returned right after the call, which relies on the callback running before Save
        // returns.
        SaveResult r = SaveResult::EmptyData;
        saves.Save(
            d, path, [&](SaveResult res, const std::string& m) { r = res, message = m; }, encrypted, send);
        return r;
    }
    // The almaze of the record that loads, or -1 when none does.
    int Loaded(bool encrypted = false, SaveManager* with = nullptr) {
        SLDataPtr got;
        SaveResult r = SaveResult::EmptyData;
        (with ? *with : saves)
            .Load(
                path,
                [&](SLDataPtr d, SaveResult res, const std::string& m) {
                    got = std::move(d), r = res, message = m;
                },
                encrypted);
        // A record must arrive exactly when the result is Success.
        EXPECT_EQ(r == SaveResult::Success, got != nullptr);
        return got ? got->almaze : -1;
    }
    static std::string Read(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Goes around the save package, which lets a test plant damaged text without touching the
    // backup.
    static void Write(const std::string& p, const std::string& text) {
        std::ofstream(p, std::ios::binary) << text;
    }
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
        // Directory iteration has no fixed order; sorting makes the lists comparable.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Must be declared before `saves`, which is constructed from it; members are built in the
    // order of declaration and destroyed in reverse.
    FaultyFileSystem faulty;
    SaveManager saves;
    std::string dir, path, message;
};

TEST_F(SavePackage, APlainSaveIsTheAsciiJsonTextAndTheSenderSeesItFirst) {
    const SLData d = Record(7, "Игрок-1");
    std::string sent;
    // Starts as true so that the check below also fails when the sender was not called.
    bool fileHadIt = true;
    saves.sender = [&](const std::string& json) {
        sent = json;
        fileHadIt = fs::exists(path);
        return true;
    };
    ASSERT_EQ(Save(d, false, true), SaveResult::Success) << message;
    EXPECT_EQ(message, "");
    EXPECT_FALSE(fileHadIt);
    EXPECT_EQ(sent, *ToJson(d)); // the server gets the text as it is
    std::string ascii = sent;
    // The five letters take ten bytes in UTF-8 and become five question marks. The file loses the
    // name, while the sender got it whole.
    ascii.replace(ascii.find("Игрок"), std::string("Игрок").size(), "?????");
    EXPECT_EQ(Read(path), ascii); // one '?' per character
    EXPECT_EQ(Loaded(), 7);

    // The sender is still set; without the send flag it must not be called.
    sent.clear();
    ASSERT_EQ(Save(Record(8), false, false), SaveResult::Success);
    EXPECT_EQ(sent, "");
}

TEST_F(SavePackage, ASaveThatCannotBeSentWritesNothingAndSaysWhy) {
    ASSERT_EQ(Save(Record(1)), SaveResult::Success);
    // No sender is set yet, so asking for a send is itself the error.
    EXPECT_EQ(Save(Record(2), false, true), SaveResult::Error);
    EXPECT_NE(message.find("Serialization Error: "), std::string::npos);
    EXPECT_NE(message.find("File Write Error: "), std::string::npos);
    EXPECT_EQ(Save(Record(2), true, true), SaveResult::Error);
    EXPECT_NE(message.find("Encryption Error: "), std::string::npos);
    saves.sender = [](const std::string&) -> bool { throw std::runtime_error("no route"); };
    EXPECT_EQ(Save(Record(2), false, true), SaveResult::Error);
    // rfind with position 0 tests for a prefix.
    EXPECT_EQ(message.rfind("Serialization Error: no route", 0), 0u) << message;
    EXPECT_EQ(Loaded(), 1);
    SLData bad = Record(3);
    // JSON has no way to write NaN; the message must name the field that holds it.
    bad.dataList[0]->addMoneyKof = NAN;
    EXPECT_EQ(Save(bad), SaveResult::Error);
    EXPECT_NE(message.find("Serialization Error: dataList[0].addMoneyKof"), std::string::npos);
    EXPECT_EQ(Loaded(), 1);
}

TEST_F(SavePackage, AMissingFileIsAnErrorAndNotDamage) {
    // The backup stands in for a damaged save, not for an absent one, and must stay untouched
    // here.
    Write(SaveManager::BackupPath(path), *ToJson(Record(5)));
    EXPECT_EQ(Loaded(), -1);
    EXPECT_EQ(message, "File does not exists " + path);
    EXPECT_EQ(Files(), std::vector<std::string>{"LocalFileName.bak"});
}

TEST_F(SavePackage, AnEncipheredSaveRoundTripsAndAnyFlippedByteIsRejected) {
    ASSERT_EQ(Save(Record(9), true), SaveResult::Success) << message;
    const std::string first = Read(path);
    EXPECT_EQ(first[0], '\x01');
    EXPECT_EQ(first.find("almaze"), std::string::npos);
    EXPECT_EQ(Loaded(true), 9);
    struct stat st {};
    ASSERT_EQ(::stat((dir + "/save.key").c_str(), &st), 0);
    // Only the owner may read or write the key file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    ASSERT_EQ(Save(Record(9), true), SaveResult::Success);
    EXPECT_NE(Read(path).substr(1, 24), first.substr(1, 24)); // a fresh nonce per write

    // The format byte, the nonce, the text and the tag are all covered.
    for (size_t at : {size_t{0}, size_t{5}, first.size() / 2, first.size() - 1}) {
        std::string bad = first;
        bad[at] ^= 0x20;
        Write(path, bad);
        // The second save left a backup, which would otherwise load in place of the damaged file
        // and hide the rejection.
        fs::remove(SaveManager::BackupPath(path));
        EXPECT_EQ(Loaded(true), -1) << at;
        EXPECT_EQ(message.rfind("Decryption Error: ", 0), 0u) << message;
    }
    // Another device's key cannot read it either.
    Write(path, first);
    SaveManager other;
    // 64 hex digits make a key of 32 bytes.
    ASSERT_TRUE(other.SetKey(std::string(64, 'a')));
    EXPECT_EQ(Loaded(true, &other), -1);
    EXPECT_NE(message.find("failed authentication"), std::string::npos);
    EXPECT_FALSE(other.SetKey("not hex"));
}

TEST_F(SavePackage, AFailureAtAnyStepOfTheReplaceLeavesTheOldSaveAndNoTemporaryFile) {
    ASSERT_EQ(Save(Record(1)), SaveResult::Success);
    // The second save creates the backup. Both files now hold record 1, and the list of files
    // below can stay the same for all steps.
    ASSERT_EQ(Save(Record(1)), SaveResult::Success);
    for (const char* op : {"open", "write", "fsync", "close", "rename"}) {
        SCOPED_TRACE(op);
        faulty.failOp = op;
        EXPECT_EQ(Save(Record(2)), SaveResult::Error);
        EXPECT_EQ(message.rfind("File Write Error: ", 0), 0u) << message;
        EXPECT_EQ(Loaded(), 1);
        EXPECT_EQ(Files(), (std::vector<std::string>{"LocalFileName", "LocalFileName.bak"}));
    }
    // The folder sync comes after the rename: the new save is in place, but not known durable.
    faulty.failFolderSync = true;
    EXPECT_EQ(Save(Record(2)), SaveResult::Error);
    EXPECT_NE(message.find("cannot sync folder"), std::string::npos);
    // An Error result therefore does not prove that the old record is still the one on disk.
    EXPECT_EQ(Loaded(), 2);
}

TEST_F(SavePackage, AProcessKilledAtAnyStepOfASaveLeavesTheOldOrTheNewSave) {
    // Round k dies at call k of the save. The loop ends with the first save that runs through, so
    // all its calls are covered without their number being written down here.
    for (int k = 0;; ++k) {
        SCOPED_TRACE(k);
        fs::remove_all(dir);
        fs::create_directory(dir);
        faulty.dieAtCall = -1;
        // Two saves leave 2 in the file and 1 in the backup. Loading 1 afterwards would mean the
        // kill had cost the current save.
        ASSERT_EQ(Save(Record(1)), SaveResult::Success);
        ASSERT_EQ(Save(Record(2)), SaveResult::Success);
        // The setup saves were counted too; from here k = 0 means the first call of the save under
        // test.
        faulty.calls = 0;
        faulty.dieAtCall = k;
        bool died = false;
        try {
            Save(Record(3));
        } catch (const FaultyFileSystem::Died&) {
            died = true;
        }
        SaveManager restarted; // a new process knows nothing of the last one
        const int loaded = Loaded(false, &restarted);
        // Which of the two depends on whether the kill came before or after the new file took the
        // place of the old one.
        EXPECT_TRUE(loaded == 2 || loaded == 3) << loaded;
        if (!died) break;
    }
}

TEST_F(SavePackage, AProcessKilledWhileALoadRecoversTheBackupStillFindsIt) {
    for (int k = 0;; ++k) {
        SCOPED_TRACE(k);
        fs::remove_all(dir);
        fs::create_directory(dir);
        faulty.dieAtCall = -1;
        ASSERT_EQ(Save(Record(1)), SaveResult::Success);
        ASSERT_EQ(Save(Record(2)), SaveResult::Success);
        Write(path, "{\"almaze\":");
        faulty.calls = 0;
        faulty.dieAtCall = k;
        bool died = false;
        try {
            // The result is ignored: what counts is the state this load leaves in the folder for
            // the restarted manager.
            Loaded();
        } catch (const FaultyFileSystem::Died&) {
            died = true;
        }
        SaveManager restarted;
        EXPECT_EQ(Loaded(false, &restarted), 1);
        if (!died) break;
    }
}

TEST_F(SavePackage, ADamagedSaveIsSetAsideAndTheBackupLoads) {
    const std::string good = *ToJson(Record(2));
    struct Case {
        const char* name;
        std::string text;
        const char* error;
    };
    const Case cases[] = {
        {"truncated", good.substr(0, good.size() / 2), "Deserialization Error: not valid JSON"},
        {"empty", "", "Deserialization Error: not valid JSON"},
        {"not JSON", "LocalFileName\n", "Deserialization Error: not valid JSON"},
        {"wrong type", R"({"almaze":"lots"})", "Deserialization Error: almaze: expected an integer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir);
        // A new folder for each case, so that the damaged file set aside is numbered 1 again.
        fs::create_directory(dir);
        ASSERT_EQ(Save(Record(1)), SaveResult::Success);
        ASSERT_EQ(Save(Record(2)), SaveResult::Success);
        Write(path, c.text);
        Log::Clear();
        EXPECT_EQ(Loaded(), 1);
        // A recovered load counts as a success with no message; the damage is reported only in the
        // log.
        EXPECT_EQ(message, "");
        EXPECT_TRUE(Log::Contains(c.error, LogLevel::Error));
        EXPECT_EQ(Read(path + ".bad-1"), c.text); // kept, never deleted
        // The backup is put back as the save and is itself kept.
        EXPECT_EQ(Read(path), Read(SaveManager::BackupPath(path)));
        // Without a usable backup the error stands and nothing is loaded.
        Write(path, c.text);
        Write(SaveManager::BackupPath(path), "{");
        EXPECT_EQ(Loaded(), -1);
        // The error is that of the save, not of the backup: in the wrong type case the backup is
        // broken JSON, yet the message is about almaze.
        EXPECT_EQ(message.rfind(c.error, 0), 0u) << message;
    }
}

TEST_F(SavePackage, ADamagedSaveNeverBecomesTheBackup) {
    ASSERT_EQ(Save(Record(1)), SaveResult::Success);
    ASSERT_EQ(Save(Record(2)), SaveResult::Success);
    Write(path, "{\"almaze\":");
    ASSERT_EQ(Save(Record(3)), SaveResult::Success);
    // The damaged file was set aside, not rotated, so the backup still holds the last good record
    // before it.
    EXPECT_EQ(FromJson(Read(SaveManager::BackupPath(path)))->almaze, 1);
    EXPECT_EQ(Read(path + ".bad-1"), "{\"almaze\":");
    EXPECT_EQ(Loaded(), 3);
    // Record 3 was intact, so this save may rotate it into the backup.
    ASSERT_EQ(Save(Record(4)), SaveResult::Success);
    EXPECT_EQ(FromJson(Read(SaveManager::BackupPath(path)))->almaze, 3);
}

TEST_F(SavePackage, ClearingAFolderDeletesOnlyTheFilesDirectlyInIt) {
    const std::string data = dir + "/data", outside = dir + "/outside";
    fs::create_directories(data + "/sub");
    Write(outside, "keep");
    Write(data + "/a", "x");
    Write(data + "/sub/c", "keep");
    fs::create_symlink(outside, data + "/link");
    fs::create_directory_symlink(data, dir + "/datalink");
    saves.ClearAllData(dir + "/datalink"); // a link to a folder is not followed
    EXPECT_TRUE(fs::exists(data + "/a"));
    saves.ClearAllData(data + "/a"); // not a folder
    saves.ClearAllData(data);
    EXPECT_FALSE(fs::exists(data + "/a"));
    // symlink_status looks at the link itself; a plain exists would follow it to the target.
    EXPECT_FALSE(fs::exists(fs::symlink_status(data + "/link")));
    EXPECT_EQ(Read(outside), "keep");
    EXPECT_EQ(Read(data + "/sub/c"), "keep");
}

} // namespace
} // namespace aq
