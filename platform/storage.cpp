#include "platform/storage.h"

#include "platform/engine.h"
#include "platform/file_system.h"
#include "platform/log.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace aq {

bool atomicWrite(const std::filesystem::path& path, const void* data, size_t size, std::string* error) {
    return atomicWrite(FileSystem::Real(), path, data, size, error);
}

// ---- Settings ------------------------------------------------------------------------------------
// File format: one entry a line, "i <value> <key>" or "f <value> <key>"; the key is the rest of
// the line, so keys may hold spaces. Floats are written by their shortest round-trip text.

Settings::Settings(std::filesystem::path dataDir) {
    if (!dataDir.empty()) {
        file_ = dataDir / "settings.txt";
        load();
    }
}

void Settings::load() {
    std::ifstream in(file_);
    if (!in) return;
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (line.size() < 5 || (line[0] != 'i' && line[0] != 'f') || line[1] != ' ') {
            if (!line.empty())
                Log::Warning("stored settings line " + std::to_string(lineNo) +
                             " ignored: not 'i|f value key'");
            continue;
        }
        size_t sp = line.find(' ', 2);
        if (sp == std::string::npos) continue;
        std::string v = line.substr(2, sp - 2), key = line.substr(sp + 1);
        if (line[0] == 'i') {
            int x = 0;
            auto r = std::from_chars(v.data(), v.data() + v.size(), x);
            if (r.ec == std::errc()) values_[key] = x;
        } else {
            float x = 0;
            auto r = std::from_chars(v.data(), v.data() + v.size(), x);
            if (r.ec == std::errc()) values_[key] = x;
        }
    }
}

void Settings::save() const {
    if (file_.empty()) return;
    std::string out;
    for (auto& [k, v] : values_) {
        if (k.find('\n') != std::string::npos) continue;
        char buf[64];
        if (auto* i = std::get_if<int>(&v)) {
            auto r = std::to_chars(buf, buf + sizeof buf, *i);
            out += "i " + std::string(buf, r.ptr) + " " + k + "\n";
        } else {
            auto r = std::to_chars(buf, buf + sizeof buf, std::get<float>(v));
            out += "f " + std::string(buf, r.ptr) + " " + k + "\n";
        }
    }
    std::string err;
    if (!atomicWrite(file_, out.data(), out.size(), &err)) Log::Error("stored settings not saved: " + err);
}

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
void Settings::set(const std::string& key, std::variant<int, float> v) {
    values_[key] = v;
    save();
}
void Settings::erase(const std::string& key) {
    if (values_.erase(key)) save();
}
void Settings::clear() {
    values_.clear();
    save();
}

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
bool Files::CreateDirectory(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    return !ec;
}

std::optional<std::vector<uint8_t>> Files::ReadAllBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return data;
}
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
bool Files::Delete(const std::string& path) {
    std::error_code ec;
    return std::filesystem::remove(path, ec);
}

} // namespace aq
