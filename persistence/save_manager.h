#pragma once
// The save package: writes and reads the save record as a file, optionally enciphered.
//
// A save replaces the file durably (temporary file, fsync, rename, folder fsync) and keeps the
// previous good save beside it as "<path>.bak". A load whose main file exists but cannot be
// read, deciphered or parsed logs why, and when the backup is good sets the bad file aside as
// "<path>.bad-<n>" (never deleted), copies the backup over the main name and loads it; a bad
// file never becomes the backup. A missing file is not damage: it loads as an Error
// "File does not exists <path>" and the backup is not consulted.
//
// Cipher (`encrypted`): XChaCha20-Poly1305 with a fresh random nonce per write. File layout:
// one format byte (also the associated data), the 24-byte nonce, then the ciphertext with its
// tag. The key comes from SetKey (configuration), else the environment variable
// AQUARIUM_SAVE_KEY (64 hex digits), else the file "save.key" in the save's folder, created
// with owner-only permissions only while no enciphered save (the file or its backup) is there:
// a new key would make that save unreadable. A key file that cannot be read (a folder, a link
// to nothing, a damaged text) fails the load or save and leaves every file as it is.
//
// The first save or load of a path removes the temporary files that interrupted writes of the
// save, its backup and the key left there (never those of a live process). A save whose folder
// has gone makes it again and says so (see Files::RestoreFolder).
#include "platform/file_system.h"
#include "records/sl_data.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace aq {

enum class SaveResult : int { Success = 0, Error = 1, EmptyData = 2 };
// "Success", "Error" or "EmptyData".
const char* SaveResultName(SaveResult result);

class SaveManager {
public:
    using SaveComplete = std::function<void(SaveResult result, const std::string& message)>;
    using LoadComplete = std::function<void(SLDataPtr data, SaveResult result, const std::string& message)>;
    // Receives the plain JSON text of a save that asks to be sent, before the file is written.
    // Returns false when nobody could take it, which the save reports as a serialisation error.
    // The scene wiring routes it to the persistence component, else to the settings window.
    using Sender = std::function<bool(const std::string& json)>;

    explicit SaveManager(FileSystem& fs = FileSystem::Real());

    // The running engine's package; each engine starts with a new one (configure its key
    // after the engine starts).
    static SaveManager& Instance();

    Sender sender;

    // Writes `data` to `path`. `complete` (may be empty) runs before Save returns with Success
    // and an empty message, or Error and the collected "Serialization Error: ",
    // "Encryption Error: " and "File Write Error: " messages.
    void Save(const SLData& data, const std::string& path, const SaveComplete& complete, bool encrypted,
              bool send);
    // Reads the record at `path`; `complete` runs before Load returns with (record, Success, "")
    // or (nothing, Error, message).
    void Load(const std::string& path, const LoadComplete& complete, bool encrypted);
    // Writes a whole record text as it stands (a copy from the server), enciphered when
    // `encrypted` so that Load with the same flag reads it; false with `error` set on failure.
    bool WriteText(const std::string& path, const std::string& text, bool encrypted, std::string* error);
    // Deletes the files (not folders; links themselves, never what they point at) directly
    // inside the folder `path` when `path` is a folder and not a link.
    void ClearAllData(const std::string& path);

    // Key from configuration: 64 hex digits; false (key unchanged) when malformed.
    bool SetKey(const std::string& hexKey);
    void SetFileSystem(FileSystem& fs) { fs_ = &fs; }

    static std::string BackupPath(const std::string& path) { return path + ".bak"; }

    // ---- the pieces, for tests and tools
    static constexpr uint8_t kFormatVersion = 1;
    // Non-ASCII characters (a UTF-8 sequence, or a stray byte) become '?'.
    static std::string ToAscii(const std::string& text);
    // Enciphers with the key of the folder of `savePath`, the save it is meant for.
    std::optional<std::vector<uint8_t>> Encrypt(const std::string& plain, const std::string& savePath,
                                                std::string* error);
    std::optional<std::string> Decrypt(const std::vector<uint8_t>& bytes, const std::string& keyFolder,
                                       std::string* error);

private:
    struct FileId {
        uint64_t dev = 0, ino = 0, size = 0;
        int64_t mtimeNs = 0;
        bool operator==(const FileId&) const = default;
    };
    using Key = std::array<uint8_t, 32>;

    // `savePath` (may be empty) is the save the key is wanted for: with one, a missing key file
    // is made when no enciphered save is there, and a key held from this folder whose file has
    // gone is written back.
    std::optional<Key> key(const std::string& keyFolder, const std::string& savePath, std::string* error);
    // Once per path: the temporaries that interrupted writes left beside it.
    void removeLeftovers(const std::string& path);
    // Reads, deciphers and parses one file; nothing with `error` set (prefixed as the Load
    // messages are) when any step fails.
    SLDataPtr readRecord(const std::string& path, bool encrypted, std::string* error);
    bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes, bool encrypted,
                   std::string* error);
    void keepPrevious(const std::string& path, bool encrypted);
    std::optional<FileId> fileId(const std::string& path) const;
    std::string setAside(const std::string& path, bool keepOriginal);

    FileSystem* fs_;
    std::optional<Key> configuredKey_;
    std::map<std::string, Key> fileKeys_;     // keys read from a folder's key file
    std::map<std::string, FileId> knownGood_; // files this package wrote or read back intact
    std::set<std::string> tidied_;            // paths whose leftovers were removed
};

} // namespace aq
