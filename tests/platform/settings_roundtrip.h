#pragma once
// The write-then-read property of the stored settings, shared by the fuzz target (clang) and
// the test that replays its seeds and a table of hard cases (every compiler).
//
// Input bytes are read as up to 16 entries, each: a kind byte (odd: float, even: integer), a
// key length byte (mod 24), the key's bytes, and four bytes of value. The entries are set in a
// store over `dir`; a second store opened on the same folder must hold exactly the same
// entries. The same bytes are then taken as a settings file as it might be found on disk: it
// must load, and what it loads must survive a save and a load unchanged.
#include "platform/storage.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace aq::test {

struct SettingEntry {
    std::string key;
    std::variant<int, float> value;
};

inline std::vector<SettingEntry> DecodeEntries(const uint8_t* data, size_t size) {
    std::vector<SettingEntry> out;
    size_t i = 0;
    while (i + 2 <= size && out.size() < 16) {
        const bool isFloat = data[i++] & 1;
        const size_t wanted = data[i++] % 24;
        const size_t len = std::min(wanted, size - i);
        SettingEntry e{std::string(reinterpret_cast<const char*>(data + i), len), 0};
        i += len;
        uint32_t bits = 0;
        for (int b = 0; b < 4 && i < size; ++b) bits |= uint32_t(data[i++]) << (8 * b);
        if (isFloat) {
            float f;
            std::memcpy(&f, &bits, sizeof f);
            e.value = f;
        } else {
            e.value = static_cast<int>(bits);
        }
        out.push_back(std::move(e));
    }
    return out;
}

inline std::vector<uint8_t> EncodeEntries(const std::vector<SettingEntry>& entries) {
    std::vector<uint8_t> out;
    for (const SettingEntry& e : entries) {
        const bool isFloat = std::holds_alternative<float>(e.value);
        out.push_back(isFloat ? 1 : 0);
        out.push_back(static_cast<uint8_t>(e.key.size()));
        out.insert(out.end(), e.key.begin(), e.key.end());
        uint32_t bits = 0;
        if (isFloat)
            std::memcpy(&bits, &std::get<float>(e.value), sizeof bits);
        else
            bits = static_cast<uint32_t>(std::get<int>(e.value));
        for (int b = 0; b < 4; ++b) out.push_back(static_cast<uint8_t>(bits >> (8 * b)));
    }
    return out;
}

// NaN reads back as NaN (its payload is not kept); everything else to the bit.
inline bool SameValue(const std::variant<int, float>& a, const std::variant<int, float>& b) {
    if (a.index() != b.index()) return false;
    if (auto* i = std::get_if<int>(&a)) return *i == std::get<int>(b);
    const float x = std::get<float>(a), y = std::get<float>(b);
    if (std::isnan(x) || std::isnan(y)) return std::isnan(x) && std::isnan(y);
    return std::memcmp(&x, &y, sizeof x) == 0;
}

inline std::string Differences(const Settings& want, const Settings& got) {
    std::string out;
    for (const auto& [k, v] : want.values()) {
        auto it = got.values().find(k);
        if (it == got.values().end())
            out += "lost key '" + k + "'; ";
        else if (!SameValue(v, it->second))
            out += "changed value of '" + k + "'; ";
    }
    for (const auto& [k, v] : got.values())
        if (!want.values().count(k)) out += "new key '" + k + "'; ";
    return out;
}

// Empty when the property holds, else what went wrong.
inline std::string SettingsRoundTripFault(const uint8_t* data, size_t size,
                                          const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir, ec);
    std::string fault;
    {
        Settings written(dir);
        for (const SettingEntry& e : DecodeEntries(data, size)) written.set(e.key, e.value);
        Settings read(dir);
        fault += Differences(written, read);
    }
    {
        std::ofstream(dir / "settings.txt", std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        Settings found(dir);
        found.save();
        Settings again(dir);
        const std::string d = Differences(found, again);
        if (!d.empty()) fault += "a found file does not read back after a save: " + d;
    }
    return fault;
}

} // namespace aq::test
