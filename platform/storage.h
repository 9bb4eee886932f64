#pragma once
// Stored settings (a per-device key-value store of integers and floats) and files under the
// persistent data folder. Writes are atomic: a temporary file is written, flushed and renamed
// over the old one, so a crash leaves either the old or the new contents, never a mix.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace aq {

class Settings {
public:
    explicit Settings(std::filesystem::path dataDir);

    // ---- what game code calls (the engine's store)
    static int GetInt(const std::string& key, int defaultValue = 0);
    static float GetFloat(const std::string& key, float defaultValue = 0.f);
    static void SetInt(const std::string& key, int value);
    static void SetFloat(const std::string& key, float value);
    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();
    static void Save();

    // ---- instance side
    int getInt(const std::string& key, int def) const;
    float getFloat(const std::string& key, float def) const;
    void set(const std::string& key, std::variant<int, float> v);
    bool has(const std::string& key) const { return values_.count(key) > 0; }
    void erase(const std::string& key);
    void clear();
    void save() const;
    const std::filesystem::path& file() const { return file_; }
    const std::map<std::string, std::variant<int, float>>& values() const { return values_; }

private:
    void load();
    std::filesystem::path file_;      // empty: memory only
    mutable bool folderSeen_ = false; // the folder existed at open or at a write: its loss is news
    std::map<std::string, std::variant<int, float>> values_;
};

class Files {
public:
    // The persistent data folder ("" when the engine keeps everything in memory).
    static std::string persistentDataPath();
    static bool Exists(const std::string& path);
    static bool DirectoryExists(const std::string& path);
    static bool CreateDirectory(const std::string& path);
    static std::optional<std::vector<uint8_t>> ReadAllBytes(const std::string& path);
    static std::optional<std::string> ReadAllText(const std::string& path);
    // Atomic replace; false (with a logged reason) when the file could not be written.
    static bool WriteAllBytes(const std::string& path, const std::vector<uint8_t>& data);
    static bool WriteAllText(const std::string& path, const std::string& text);
    static bool Delete(const std::string& path);
    // Creates `dir` when missing and proves it writable with a probe file. False, with `error`
    // naming the folder and the reason, when it cannot be created or written: a program checks
    // its data folder at start instead of losing every later write in silence.
    static bool PrepareFolder(const std::filesystem::path& dir, std::string* error);
    // Makes `dir` again when it has gone while the game runs, and says so with an error line
    // naming it; when it is the running engine's data folder, the stored settings held in
    // memory are written back, since the file went with the folder. False when `dir` is not a
    // folder afterwards.
    static bool RestoreFolder(const std::filesystem::path& dir);
};

// Writes `data` to `path` through a temporary file, fsync and rename. Returns false and fills
// `error` when anything fails; the old file is then untouched.
// The temporary file of each write is "<file>.tmp<pid>-<n>", unique per write.
bool atomicWrite(const std::filesystem::path& path, const void* data, size_t size,
                 std::string* error = nullptr);

// Removes the temporaries that interrupted writes of `path` left beside it: those of this
// process and of processes that are gone (a live one may be about to rename its own).
void removeStaleTemporaries(const std::filesystem::path& path);

} // namespace aq
