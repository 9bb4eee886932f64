/*
 * Keeps a key-value store of integers and floats in a map mirrored by a text file, and offers
 * helpers for whole files and folders. Opening the store clears leftover temporaries, then parses
 * the file into the map; lookups afterwards read only the map, while a change to it rewrites the
 * complete file through atomicWrite. The static settings calls reach that store through
 * Engine::current(). Restoring a lost data folder leads back to the same store, whose map supplies
 * the file's contents again.
 */
#include "platform/storage.h"

#include "platform/engine.h"
#include "platform/file_system.h"
#include "platform/log.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <signal.h>
#include <sstream>
#include <unistd.h>

namespace aq {

namespace {
constexpr const char* kTemporaryMark = ".tmp";
}

// Matches the names beside `path` by prefix, reads the writer's process id out of each, and
// deletes those whose writer is gone or is this process. For settings.txt, "settings.txt.tmp123-4"
// gives pid 123 and counter 4. Temporaries with this process's own id go without a further test,
// so this must not run while a write of the same path is under way here.
void removeStaleTemporaries(const std::filesystem::path& path) {
    std::error_code ec;
    // A bare file name has an empty parent path, which cannot be listed, so the current folder
    // stands in for it.
    const std::filesystem::path dir = path.has_parent_path() ? path.parent_path() : ".";
    const std::string prefix = path.filename().string() + std::string(kTemporaryMark);
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        // "<pid>" (older builds) or "<pid>-<n>"; anything else is not ours.
        const char* first = name.data() + prefix.size();
        const char* last = name.data() + name.size();
        long pid = 0;
        auto [end, err] = std::from_chars(first, last, pid);
        // Zero and negative ids must stop here, because kill would take them as process groups
        // instead of a single process.
        if (err != std::errc() || end == first || pid <= 0) continue;
        if (end != last) {
            unsigned long n = 0;
            // The counter has to fill the rest of the name: "123-4" passes, "123-4x" and "123-"
            // are skipped. The last test is needed because from_chars on an empty range also
            // returns its end pointer.
            if (*end != '-' || std::from_chars(end + 1, last, n).ptr != last || end + 1 == last) continue;
        }
        // A live writer other than this process may be between its write and its rename.
        const bool mine = pid == ::getpid();
        // Signal 0 delivers nothing and only asks whether the process exists. ESRCH alone proves
        // it gone; EPERM, for one, means a live process of another user, so its file stays.
        if (!mine && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)) continue;
        if (std::filesystem::remove(entry.path(), ec))
            Log::Info("removed the temporary file " + entry.path().string() + " of an interrupted write");
    }
}

bool atomicWrite(const std::filesystem::path& path, const void* data, size_t size, std::string* error) {
    return atomicWrite(FileSystem::Real(), path, data, size, error);
}

// ---- Settings ------------------------------------------------------------------------------------
// File format: one entry a line, "i <value> <key>" or "f <value> <key>". The key is the rest of
// the line, so keys may hold spaces or be empty; a backslash, a line break and a carriage return
// in a key are written "\\", "\n" and "\r", so every key reads back as it was set. Integers
// are decimal, floats their shortest round-trip text ("inf", "nan" included); the number must
// fill its field. A carriage return ending the line (a file saved on Windows) is dropped. A
// line that does not read this way is reported with its number and skipped, never guessed at.

namespace {

// The backslash is escaped along with the line breaks to keep the text unambiguous: a key holding
// a backslash followed by the letter n becomes two backslashes and n, which unescapeKey cannot
// take for a line break.
std::string escapeKey(const std::string& key) {
    std::string out;
    out.reserve(key.size());
    for (char c : key) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

// Accepts only the three escapes that escapeKey writes; an unknown one rejects the whole key, so
// that a damaged line does not set some other key.
std::optional<std::string> unescapeKey(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        // Steps onto the character after the backslash; without the end test, a backslash at the
        // end would make the switch read past the text.
        if (++i == text.size()) return std::nullopt;
        switch (text[i]) {
        case '\\':
            out += '\\';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        default:
            return std::nullopt;
        }
    }
    return out;
}

// from_chars takes no leading space or plus sign and stops at the first character that does not
// fit, so its end pointer is checked as well: "12" gives 12, while "12x" gives nothing. A value
// outside the range of T is refused, not clamped.
template <class T> std::optional<T> wholeNumber(std::string_view text) {
    T v{};
    auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (err != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return v;
}

// One line of the file, or the reason it does not read.
struct ParsedLine {
    std::string key;
    std::variant<int, float> value;
    std::string problem; // empty when the line read
};

// Splits at the first space after the type letter and its own space: in "i 12 my key" that is
// index 4, so the number is "12" and the key is everything from index 5, its inner space included.
ParsedLine parseLine(std::string_view line) {
    ParsedLine p;
    // Four characters make the shortest entry, such as "i 5 " with an empty key.
    if (line.size() < 4 || (line[0] != 'i' && line[0] != 'f') || line[1] != ' ') {
        p.problem = "not 'i <integer> <key>' or 'f <number> <key>'";
        return p;
    }
    const size_t sp = line.find(' ', 2);
    if (sp == std::string_view::npos) {
        p.problem = "no key after the value";
        return p;
    }
    const std::string_view number = line.substr(2, sp - 2);
    if (line[0] == 'i') {
        if (auto v = wholeNumber<int>(number))
            p.value = *v;
        else
            p.problem = "'" + std::string(number) + "' is not a 32-bit integer";
    } else {
        if (auto v = wholeNumber<float>(number))
            p.value = *v;
        else
            p.problem = "'" + std::string(number) + "' is not a number";
    }
    if (!p.problem.empty()) return p;
    if (auto key = unescapeKey(line.substr(sp + 1)))
        p.key = std::move(*key);
    else
        p.problem = "the key has a backslash that is not \\\\, \\n or \\r";
    return p;
}

} // namespace

// With an empty dataDir, file_ stays empty, so nothing is loaded and save returns at once.
Settings::Settings(std::filesystem::path dataDir) {
    if (!dataDir.empty()) {
        file_ = dataDir / "settings.txt";
        std::error_code ec;
        folderSeen_ = std::filesystem::is_directory(dataDir, ec);
        removeStaleTemporaries(file_);
        load();
    }
}

// A file that cannot be opened leaves the map empty without a message, as on a first run.
void Settings::load() {
    std::ifstream in(file_, std::ios::binary);
    if (!in) return;
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        ParsedLine p = parseLine(line);
        if (!p.problem.empty()) {
            Log::Warning("stored settings " + file_.string() + " line " + std::to_string(lineNo) +
                         " ignored: " + p.problem);
            continue;
        }
        // When several lines hold the same key, the last one wins.
        values_[std::move(p.key)] = p.value;
    }
}

// Writes the entries in key order, since the map is sorted. An integer 7 under a key of a, line
// break, b becomes the single line "i 7 a\nb".
void Settings::save() const {
    if (file_.empty()) return;
    // The write below makes a missing folder again; nothing is lost, since every setting is
    // written, but the player's folder vanishing is worth a line.
    if (std::error_code ec; folderSeen_ && !std::filesystem::is_directory(file_.parent_path(), ec))
        Log::Error("stored settings: the folder " + file_.parent_path().string() +
                   " has gone; it is made again and every setting is written back");
    std::string out;
    for (auto& [k, v] : values_) {
        char buf[64];
        if (auto* i = std::get_if<int>(&v)) {
            auto r = std::to_chars(buf, buf + sizeof buf, *i);
            out += "i " + std::string(buf, r.ptr);
        } else {
            // Without a precision argument, to_chars writes the shortest text that reads back as
            // the same float, whatever the locale: 0.1f becomes "0.1".
            auto r = std::to_chars(buf, buf + sizeof buf, std::get<float>(v));
            out += "f " + std::string(buf, r.ptr);
        }
        out += " " + escapeKey(k) + "\n";
    }
    std::string err;
    // A failed write is only logged. The values stay in memory, so the next save tries again with
    // all of them.
    if (!atomicWrite(file_, out.data(), out.size(), &err))
        Log::Error("stored settings not saved: " + err);
    else
        folderSeen_ = true;
}

// The stored type has to match too: a key last set as a float yields `def` here, with no
// conversion, and getFloat treats a stored integer the same way.
int Settings::getInt(const std::string& key, int def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    if (auto* i = std::get_if<int>(&it->second)) return *i;
    return def;
}
float Settings::getFloat(const std::string& key, float def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    if (auto* f = std::get_if<float>(&it->second)) return *f;
    return def;
}
// Replaces the type along with the value, so a float set over an integer makes getInt return its
// default from then on. Every call saves, even when the value is unchanged.
void Settings::set(const std::string& key, std::variant<int, float> v) {
    values_[key] = v;
    save();
}
// Removing an absent key changes nothing and skips the write.
void Settings::erase(const std::string& key) {
    if (values_.erase(key)) save();
}
void Settings::clear() {
    values_.clear();
    save();
}

// Looked up on each call and not kept, so the static functions follow the engine that is current
// at that moment.
static Settings& store() {
    return Engine::current().settings();
}
int Settings::GetInt(const std::string& key, int d) {
    return store().getInt(key, d);
}
float Settings::GetFloat(const std::string& key, float d) {
    return store().getFloat(key, d);
}
void Settings::SetInt(const std::string& key, int v) {
    store().set(key, v);
}
void Settings::SetFloat(const std::string& key, float v) {
    store().set(key, v);
}
bool Settings::HasKey(const std::string& key) {
    return store().has(key);
}
void Settings::DeleteKey(const std::string& key) {
    store().erase(key);
}
void Settings::DeleteAll() {
    store().clear();
}
// Setting and deleting already save, so this serves to repeat a write, for instance after one that
// failed.
void Settings::Save() {
    store().save();
}

// ---- Files ---------------------------------------------------------------------------------------

std::string Files::persistentDataPath() {
    return Engine::current().dataDir().string();
}

bool Files::Exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}
bool Files::DirectoryExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}
// An existing folder counts as success. create_directories returns false for it, which is why the
// result comes from `ec`.
bool Files::CreateDirectory(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    return !ec;
}

// An empty file gives an empty vector, which callers can tell from the nullopt of a missing or
// unopenable one.
std::optional<std::vector<uint8_t>> Files::ReadAllBytes(const std::string& path) {
    // The stream iterators throw when they read a folder.
    if (!Exists(path)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return data;
}
// The bytes are taken as they are, with no conversion of line endings or encoding.
std::optional<std::string> Files::ReadAllText(const std::string& path) {
    auto b = ReadAllBytes(path);
    if (!b) return std::nullopt;
    return std::string(b->begin(), b->end());
}

bool Files::WriteAllBytes(const std::string& path, const std::vector<uint8_t>& data) {
    std::string err;
    if (atomicWrite(path, data.data(), data.size(), &err)) return true;
    Log::Error("file not written: " + err);
    return false;
}
bool Files::WriteAllText(const std::string& path, const std::string& text) {
    std::string err;
    if (atomicWrite(path, text.data(), text.size(), &err)) return true;
    Log::Error("file not written: " + err);
    return false;
}
// False also when there was nothing to delete. An empty folder at `path` is removed like a file.
bool Files::Delete(const std::string& path) {
    std::error_code ec;
    return std::filesystem::remove(path, ec);
}

bool Files::RestoreFolder(const std::filesystem::path& dir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::is_directory(dir, ec)) return true;
    if (fs::exists(fs::symlink_status(dir, ec))) return false; // a file in its place: writes fail and say so
    fs::create_directories(dir, ec);
    // Tests for the folder itself, so it does not matter who created it in the meantime.
    if (!fs::is_directory(dir, ec)) {
        Log::Error("folder " + dir.string() + " has gone and cannot be made again: " + ec.message());
        return false;
    }
    // Appending an empty component gives both paths a trailing separator, so "data" and "data/"
    // compare equal. The comparison is on text alone: links and relative paths are not resolved.
    auto same = [](const fs::path& a, const fs::path& b) {
        return (a / "").lexically_normal() == (b / "").lexically_normal();
    };
    if (Engine::exists() && !Engine::current().dataDir().empty() && same(dir, Engine::current().dataDir())) {
        Log::Error("data folder " + dir.string() +
                   " was missing (removed while the game ran?); it is made again and the stored settings "
                   "are written back");
        // The folder has to exist before this call; otherwise save would log its loss a second
        // time.
        Engine::current().settings().save();
    } else {
        Log::Error("folder " + dir.string() + " was missing (removed while the game ran?); it is made again");
    }
    return true;
}

bool Files::PrepareFolder(const std::filesystem::path& dir, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = "data folder " + dir.string() + " " + why;
        return false;
    };
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (!std::filesystem::is_directory(dir)) {
        if (std::filesystem::exists(dir)) return fail("is not a folder");
        return fail("cannot be created: " + ec.message());
    }
    // The process id keeps two programs that start on the same folder from sharing a probe file.
    const std::filesystem::path probe = dir / (".write-test." + std::to_string(::getpid()));
    // Actually opening a file for writing also catches a folder that exists but is read-only,
    // which the checks above let through.
    int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return fail(std::string("cannot be written: ") + std::strerror(errno));
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

} // namespace aq
