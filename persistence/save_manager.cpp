// The save package.
//
// [SECTION] result names and the instance
// [SECTION] Save: serialise, hand to the sender, encipher, replace durably
// [SECTION] Load: read, decipher, parse; the backup when the main file is damaged
// [SECTION] files: keeping the previous save, setting a bad file aside, clearing a folder
// [SECTION] cipher and key
#include "persistence/save_manager.h"

#include "platform/context.h"
#include "platform/log.h"
#include "platform/storage.h"
#include "records/sl_data_json.h"

#include <sodium.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace aq {

namespace fs = std::filesystem;

// ---- [SECTION] result names and the instance ---------------------------------------------------

const char* SaveResultName(SaveResult result) {
    switch (result) {
    case SaveResult::Success:
        return "Success";
    case SaveResult::Error:
        return "Error";
    case SaveResult::EmptyData:
        return "EmptyData";
    }
    return "Error";
}

SaveManager::SaveManager(FileSystem& fileSystem) : fs_(&fileSystem) {}

SaveManager& SaveManager::Instance() {
    // Per engine: its sender reaches a component of that engine's scene.
    return Context::current().part<SaveManager>();
}

namespace {

// Messages of one routine follow each other on separate lines.
void Append(std::string& status, const std::string& prefix, const std::string& what) {
    if (!status.empty()) status += "\n";
    status += prefix + what;
}

std::string FolderOf(const std::string& path) {
    fs::path p(path);
    return p.has_parent_path() ? p.parent_path().string() : std::string(".");
}

constexpr const char* kKeyFile = "save.key";

std::string KeyFileOf(const std::string& folder) {
    return (fs::path(folder) / kKeyFile).string();
}

} // namespace

void SaveManager::removeLeftovers(const std::string& path) {
    if (!tidied_.insert(path).second) return;
    removeStaleTemporaries(path);
    removeStaleTemporaries(BackupPath(path));
    removeStaleTemporaries(KeyFileOf(FolderOf(path)));
}

std::string SaveManager::ToAscii(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    int continuation = 0; // bytes still expected in the current UTF-8 sequence
    for (unsigned char c : text) {
        if (c < 0x80) {
            continuation = 0;
            out.push_back(static_cast<char>(c));
        } else if ((c & 0xC0) == 0x80 && continuation > 0) {
            --continuation;
        } else {
            continuation = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 0;
            out.push_back('?');
        }
    }
    return out;
}

// ---- [SECTION] Save ----------------------------------------------------------------------------

void SaveManager::Save(const SLData& data, const std::string& path, const SaveComplete& complete,
                       bool encrypted, bool send) {
    // Before the key is looked up: a key written back into a folder that went would make the
    // folder again without a word.
    Files::RestoreFolder(FolderOf(path));
    removeLeftovers(path);
    std::string status;
    std::optional<std::vector<uint8_t>> bytes;
    std::string json, error;
    bool ok = ToJson(data, json, &error);
    if (ok && send) {
        try {
            ok = sender && sender(json);
            if (!ok) error = "no persistence component or settings window to send the save to";
        } catch (const std::exception& e) {
            ok = false;
            error = e.what();
        }
    }
    if (!ok) {
        Append(status, "Serialization Error: ", error);
    } else {
        std::string ascii = ToAscii(json);
        bytes.emplace(ascii.begin(), ascii.end());
    }

    if (encrypted) {
        std::optional<std::vector<uint8_t>> enciphered;
        if (!bytes)
            Append(status, "Encryption Error: ", "no data to encipher");
        else if (!(enciphered = Encrypt(std::string(bytes->begin(), bytes->end()), path, &error)))
            Append(status, "Encryption Error: ", error);
        bytes = std::move(enciphered);
    }

    if (!bytes)
        Append(status, "File Write Error: ", "no data to write; the file keeps its previous content");
    else if (!writeFile(path, *bytes, encrypted, &error))
        Append(status, "File Write Error: ", error);

    if (complete) complete(status.empty() ? SaveResult::Success : SaveResult::Error, status);
}

bool SaveManager::writeFile(const std::string& path, const std::vector<uint8_t>& bytes, bool encrypted,
                            std::string* error) {
    keepPrevious(path, encrypted);
    if (!atomicWrite(*fs_, path, bytes.data(), bytes.size(), error)) return false;
    if (auto id = fileId(path)) knownGood_[path] = *id;
    return true;
}

bool SaveManager::WriteText(const std::string& path, const std::string& text, bool encrypted,
                            std::string* error) {
    Files::RestoreFolder(FolderOf(path));
    removeLeftovers(path);
    std::optional<std::vector<uint8_t>> bytes;
    if (encrypted)
        bytes = Encrypt(text, path, error);
    else
        bytes.emplace(text.begin(), text.end());
    return bytes && writeFile(path, *bytes, encrypted, error);
}

// ---- [SECTION] Load ----------------------------------------------------------------------------

void SaveManager::Load(const std::string& path, const LoadComplete& complete, bool encrypted) {
    auto done = [&](SLDataPtr d, SaveResult r, const std::string& m) {
        if (complete) complete(std::move(d), r, m);
    };
    removeLeftovers(path);
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(path, ec)))
        return done(nullptr, SaveResult::Error, "File does not exists " + path);

    std::string error;
    if (SLDataPtr d = readRecord(path, encrypted, &error)) {
        if (auto id = fileId(path)) knownGood_[path] = *id;
        return done(std::move(d), SaveResult::Success, "");
    }
    Log::Error("Save file " + path + " cannot be loaded: " + error);

    const std::string backup = BackupPath(path);
    if (!fs::exists(backup, ec)) return done(nullptr, SaveResult::Error, error);
    std::string backupError;
    SLDataPtr d = readRecord(backup, encrypted, &backupError);
    if (!d) {
        Log::Error("Backup " + backup + " cannot be loaded either: " + backupError);
        return done(nullptr, SaveResult::Error, error + "\nBackup: " + backupError);
    }
    // A second name for the damaged file, then the backup copied over the main name: the main
    // name never goes missing, so a crash here cannot turn the next start into a first start.
    // Without hard links the damaged file is moved instead.
    std::string aside = setAside(path, true);
    if (aside.empty()) aside = setAside(path, false);
    if (aside.empty()) {
        // The damaged file stays where it is; the next save sets it aside before replacing it.
        Log::Error("Save file " + path + " could not be set aside; loading the backup " + backup);
    } else {
        Log::Warning("Save file " + path + " set aside as " + aside + "; loading the backup " + backup);
        // The backup becomes the save again, so the next start finds it without this detour.
        std::ifstream in(backup, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string werr;
        if (in.bad() || !atomicWrite(*fs_, path, bytes.data(), bytes.size(), &werr))
            Log::Error("Backup could not be copied back to " + path + ": " + werr);
        else if (auto id = fileId(path))
            knownGood_[path] = *id;
    }
    done(std::move(d), SaveResult::Success, "");
}

SLDataPtr SaveManager::readRecord(const std::string& path, bool encrypted, std::string* error) {
    static const SLDataJsonLimits limits;
    std::error_code ec;
    const uintmax_t size = fs::file_size(path, ec);
    if (ec) {
        *error = "File Read Error: " + ec.message();
        return nullptr;
    }
    // An enciphered file carries the format byte, the nonce and the tag on top of the text.
    if (size > limits.maxBytes + 64) {
        *error = "File Read Error: a file of " + std::to_string(size) + " bytes is too large to be a save";
        return nullptr;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "File Read Error: cannot open " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (static_cast<uintmax_t>(in.gcount()) != size) {
        *error = "File Read Error: cannot read " + path;
        return nullptr;
    }
    std::string text;
    if (encrypted) {
        std::string why;
        auto plain = Decrypt(bytes, FolderOf(path), &why);
        if (!plain) {
            *error = "Decryption Error: " + why;
            return nullptr;
        }
        text = std::move(*plain);
    } else {
        text.assign(bytes.begin(), bytes.end());
    }
    // Read as ASCII: a byte outside it reads as '?'.
    for (char& c : text)
        if (static_cast<unsigned char>(c) >= 0x80) c = '?';
    std::string why;
    SLDataPtr d = FromJson(text, &why, limits);
    if (!d) *error = "Deserialization Error: " + why;
    return d;
}

// ---- [SECTION] files ---------------------------------------------------------------------------

std::optional<SaveManager::FileId> SaveManager::fileId(const std::string& path) const {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return FileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                  static_cast<uint64_t>(st.st_size),
                  static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// Before a save replaces the file, the file it replaces becomes the backup, but only when it
// is a good save: one this package wrote or read back unchanged, or one that reads now. A
// damaged file is kept aside instead and the backup stays as it was.
void SaveManager::keepPrevious(const std::string& path, bool encrypted) {
    auto id = fileId(path);
    if (!id) return;
    auto known = knownGood_.find(path);
    bool good = known != knownGood_.end() && known->second == *id;
    if (!good) {
        std::string why;
        good = readRecord(path, encrypted, &why) != nullptr;
        if (!good) {
            const std::string aside = setAside(path, true);
            Log::Warning("Save file " + path + " is damaged (" + why + "); " +
                         (aside.empty() ? std::string("it could not be kept aside") : "kept as " + aside) +
                         ", the backup is left as it was");
            return;
        }
    }
    // A second name for the current file, renamed over the backup: at every moment both the
    // save and a backup exist.
    const std::string backup = BackupPath(path), staging = backup + ".new";
    // Already the backup (no save since it was made): rename would keep both names.
    if (auto b = fileId(backup); b && b->dev == id->dev && b->ino == id->ino) return;
    fs_->Unlink(staging);
    std::string error;
    if (fs_->Link(path, staging) != 0) {
        // File systems without hard links: copy.
        std::ifstream in(path, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad() || !atomicWrite(*fs_, backup, bytes.data(), bytes.size(), &error))
            Log::Warning("Backup " + backup + " not updated: " + error);
        return;
    }
    if (fs_->Rename(staging, backup) != 0) {
        Log::Warning("Backup " + backup + " not updated: " + std::strerror(errno));
        fs_->Unlink(staging);
    }
}

// Gives a damaged file a name of its own beside it, "<path>.bad-<n>"; with `keepOriginal` the
// file also keeps its name (a link), otherwise it is moved. Returns the new name, or "".
std::string SaveManager::setAside(const std::string& path, bool keepOriginal) {
    std::error_code ec;
    for (int n = 1; n <= 1000; ++n) {
        const std::string name = path + ".bad-" + std::to_string(n);
        if (fs::exists(fs::symlink_status(name, ec))) continue;
        const int rc = keepOriginal ? fs_->Link(path, name) : fs_->Rename(path, name);
        if (rc != 0) {
            Log::Error("Save file " + path + " could not be set aside as " + name + ": " +
                       std::strerror(errno));
            return "";
        }
        std::string error;
        if (!syncFolder(*fs_, FolderOf(path), &error)) Log::Warning(error);
        return name;
    }
    Log::Error("Save file " + path +
               " could not be set aside: 1000 damaged files are already kept beside it");
    return "";
}

void SaveManager::ClearAllData(const std::string& path) {
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(path, ec))) return;
    for (const fs::directory_entry& e : fs::directory_iterator(path, ec)) {
        const fs::file_status st = e.symlink_status(ec);
        if (fs::is_directory(st)) continue;
        if (fs_->Unlink(e.path().string()) != 0)
            Log::Error("ClearAllData: cannot delete " + e.path().string() + ": " + std::strerror(errno));
    }
    if (ec) Log::Error("ClearAllData: cannot list " + path + ": " + ec.message());
}

// ---- [SECTION] cipher and key ------------------------------------------------------------------

namespace {

constexpr size_t kNonce = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr size_t kTag = crypto_aead_xchacha20poly1305_ietf_ABYTES;

bool SodiumReady(std::string* error) {
    static const bool ready = sodium_init() >= 0;
    if (!ready && error) *error = "the cipher library could not start";
    return ready;
}

bool ParseHexKey(std::string_view hex, std::array<uint8_t, 32>& key) {
    while (!hex.empty() && (hex.back() == '\n' || hex.back() == '\r' || hex.back() == ' '))
        hex.remove_suffix(1);
    if (hex.size() != 64) return false;
    size_t len = 0;
    return sodium_hex2bin(key.data(), key.size(), hex.data(), hex.size(), nullptr, &len, nullptr) == 0 &&
           len == key.size();
}

} // namespace

bool SaveManager::SetKey(const std::string& hexKey) {
    Key k{};
    if (!SodiumReady(nullptr) || !ParseHexKey(hexKey, k)) return false;
    configuredKey_ = k;
    return true;
}

namespace {

// The key file's text. Anything but a regular file in its place (a folder, a link to nothing)
// is an error and is never read: the streams throw when they read a folder.
bool ReadKeyFile(const std::string& file, std::string& text, std::string* error) {
    std::error_code ec;
    const fs::file_status st = fs::status(file, ec);
    if (!fs::is_regular_file(st)) {
        if (fs::exists(st))
            *error = "the key file " + file + " is not a file";
        else if (fs::status_known(st) && st.type() == fs::file_type::not_found)
            *error = "the key file " + file + " is a link to nothing";
        else
            *error = "the key file " + file + " cannot be read: " + ec.message();
        return false;
    }
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = "the key file " + file + " cannot be opened: " + std::strerror(errno);
        return false;
    }
    char buf[256];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || text.size() > 1024) {
            *error = "the key file " + file +
                     (n < 0 ? " cannot be read: " + std::string(std::strerror(errno))
                            : std::string(" is too large to be a key"));
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        text.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

// A file at `path` that holds, or may hold, an enciphered save: its first byte is the format
// byte, or it cannot be read to tell. A plain save starts with '{'.
bool MayBeEnciphered(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return true;
    uint8_t first = 0;
    const ssize_t n = ::read(fd, &first, 1);
    ::close(fd);
    return n < 0 || (n == 1 && first == SaveManager::kFormatVersion);
}

bool StoreKey(FileSystem& fs, const std::string& file, const std::array<uint8_t, 32>& k, std::string* error) {
    char hex[65];
    sodium_bin2hex(hex, sizeof hex, k.data(), k.size());
    const std::string text = std::string(hex) + "\n";
    if (!atomicWrite(fs, file, text.data(), text.size(), error)) return false;
    ::chmod(file.c_str(), 0600);
    return true;
}

} // namespace

std::optional<SaveManager::Key> SaveManager::key(const std::string& keyFolder, const std::string& savePath,
                                                 std::string* error) {
    if (configuredKey_) return configuredKey_;
    if (const char* env = std::getenv("AQUARIUM_SAVE_KEY"); env && *env) {
        Key k{};
        if (ParseHexKey(env, k)) return k;
        *error = "AQUARIUM_SAVE_KEY is not 64 hex digits";
        return std::nullopt;
    }
    const std::string file = KeyFileOf(keyFolder);
    std::error_code ec;
    const bool present = fs::exists(fs::symlink_status(file, ec));
    if (auto it = fileKeys_.find(file); it != fileKeys_.end()) {
        // The key file went while the game ran (with its folder, most likely): the saves
        // written from now on are unreadable without it beside them.
        if (!present && !savePath.empty()) {
            std::string why;
            if (!StoreKey(*fs_, file, it->second, &why)) {
                *error = "the key file " + file + " has gone and cannot be written back: " + why;
                return std::nullopt;
            }
            Log::Warning("The save key held in memory was written back to " + file);
        }
        return it->second;
    }
    if (present) {
        std::string text;
        if (!ReadKeyFile(file, text, error)) return std::nullopt;
        Key k{};
        if (!ParseHexKey(text, k)) {
            *error = "the key file " + file + " is damaged (expected 64 hex digits)";
            return std::nullopt;
        }
        return fileKeys_[file] = k;
    }
    if (savePath.empty()) {
        *error = "no key: none configured and no key file " + file;
        return std::nullopt;
    }
    // A new key is for a folder without enciphered saves: with one there, the key has been
    // lost or moved, and saving with a new one would set the newest save aside for good.
    for (const std::string& p : {savePath, BackupPath(savePath)})
        if (MayBeEnciphered(p)) {
            *error = "no key file " + file + ", but " + p +
                     " is an enciphered save: no new key is made, which would leave it unreadable (put "
                     "the key file back)";
            return std::nullopt;
        }
    // First enciphered save on this device: a fresh key, readable by the owner only.
    Key k{};
    randombytes_buf(k.data(), k.size());
    std::string why;
    if (!StoreKey(*fs_, file, k, &why)) {
        *error = "cannot store a new key: " + why;
        return std::nullopt;
    }
    Log::Info("A new save key was stored in " + file);
    return fileKeys_[file] = k;
}

std::optional<std::vector<uint8_t>> SaveManager::Encrypt(const std::string& plain,
                                                         const std::string& savePath, std::string* error) {
    if (!SodiumReady(error)) return std::nullopt;
    auto k = key(FolderOf(savePath), savePath, error);
    if (!k) return std::nullopt;
    std::vector<uint8_t> out(1 + kNonce + plain.size() + kTag);
    out[0] = kFormatVersion;
    uint8_t* nonce = out.data() + 1;
    randombytes_buf(nonce, kNonce);
    unsigned long long len = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(out.data() + 1 + kNonce, &len,
                                               reinterpret_cast<const unsigned char*>(plain.data()),
                                               plain.size(), out.data(), 1, nullptr, nonce, k->data());
    out.resize(1 + kNonce + static_cast<size_t>(len));
    return out;
}

std::optional<std::string> SaveManager::Decrypt(const std::vector<uint8_t>& bytes,
                                                const std::string& keyFolder, std::string* error) {
    if (!SodiumReady(error)) return std::nullopt;
    if (bytes.size() < 1 + kNonce + kTag) {
        *error = "the file is too short to be an enciphered save";
        return std::nullopt;
    }
    if (bytes[0] != kFormatVersion) {
        *error = "unknown format " + std::to_string(bytes[0]) + " (expected " +
                 std::to_string(kFormatVersion) + ")";
        return std::nullopt;
    }
    auto k = key(keyFolder, "", error);
    if (!k) return std::nullopt;
    std::string plain(bytes.size() - 1 - kNonce - kTag, '\0');
    unsigned long long len = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(
            reinterpret_cast<unsigned char*>(plain.data()), &len, nullptr, bytes.data() + 1 + kNonce,
            bytes.size() - 1 - kNonce, bytes.data(), 1, bytes.data() + 1, k->data()) != 0) {
        *error = "the file failed authentication (damaged, or enciphered with another key)";
        return std::nullopt;
    }
    plain.resize(static_cast<size_t>(len));
    return plain;
}

} // namespace aq
