// The save cycle's guards: one save at a time, and only files of the data folder removed.
#include "flow_fixture.h"

#include <unistd.h>

namespace aq::test {
namespace {

TEST_F(FlowTest, ASaveDuringASaveDoesNothing) {
    SaveLoadManager* s = StartGame(RegistryTipe::Guest);
    SaveManager& pkg = SaveManager::Instance();
    auto keep = pkg.sender;
    int sends = 0;
    // The package hands the text over mid-save; a save asked for from there must not run.
    pkg.sender = [&](const std::string& json) {
        ++sends;
        EXPECT_TRUE(s->saving());
        GameManager::money = 1; // a nested snapshot would pick this up
        s->SaveGameValues();
        return SaveLoadManager::SendToLoaded(json);
    };
    GameManager::money = 250;
    s->SaveGameValues();
    pkg.sender = keep;

    EXPECT_EQ(sends, 1);
    EXPECT_FALSE(s->saving());
    EXPECT_EQ(FromJson(SaveText())->money[0], 250);
}

TEST_F(FlowTest, AFailedSnapshotLeavesNoSaveInProgress) {
    SaveLoadManager* s = StartGame(RegistryTipe::Guest);
    const std::string before = SaveText();
    s->managerG()->locN = 9; // no record: the snapshot fails before the package is called
    s->SaveGameValues();
    EXPECT_FALSE(s->saving());
    EXPECT_EQ(SaveText(), before);
    s->managerG()->locN = 0;
    GameManager::money = 42;
    s->SaveGameValues();
    EXPECT_EQ(FromJson(SaveText())->money[0], 42);
}

TEST_F(FlowTest, DeliteSaveRemovesOnlyTheFilesOfItsOwnFolderInTheDataFolder) {
    SaveLoadManager* s = StartGame(RegistryTipe::Guest);
    const fs::path outside = dir.parent_path() / (dir.filename().string() + "-outside");
    fs::create_directories(outside);
    std::ofstream(outside / "keep") << "x";

    s->localFileName = "Saves";
    fs::create_directories(dir / "Saves" / "sub");
    std::ofstream(dir / "Saves" / "a") << "a";
    std::ofstream(dir / "Saves" / "sub" / "b") << "b";
    fs::create_symlink(outside / "keep", dir / "Saves" / "link");
    s->DeliteSave();
    EXPECT_FALSE(fs::exists(dir / "Saves" / "a"));
    EXPECT_FALSE(fs::is_symlink(dir / "Saves" / "link"));
    EXPECT_TRUE(fs::exists(dir / "Saves" / "sub" / "b"));
    EXPECT_TRUE(fs::exists(outside / "keep"));

    // Names that would lead out of the data folder, and a folder that is a link out of it.
    fs::create_directory_symlink(outside, dir / "Away");
    for (const char* name : {"../", "..", "Away", "Saves/../.."}) {
        SCOPED_TRACE(name);
        s->localFileName = name;
        s->DeliteSave();
        EXPECT_TRUE(fs::exists(outside / "keep"));
    }
    EXPECT_TRUE(fs::exists(savePath()));
    fs::remove_all(outside);
}

} // namespace
} // namespace aq::test
