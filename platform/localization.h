#pragma once
// Localised texts of the game's keys in four languages, read from a JSON data
// file: {"English": {"Shop": "Shop", ...}, "French": {...}, "Russian": {...}, "Spanish": {...}}.
// A key missing for the current language logs an error and reads as an empty text; a bad data
// file logs an error and leaves every text empty (English stays the current language).
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace aq {

enum class Language { English, French, Russian, Spanish };
inline constexpr std::array<Language, 4> kLanguages = {Language::English, Language::French, Language::Russian,
                                                       Language::Spanish};

class Localization {
public:
    // Replaces the loaded texts. False (error logged, no texts) when the file is unreadable or
    // not a JSON object of language objects; entries that are not texts are skipped with an error.
    static bool Load(const std::filesystem::path& file);
    static bool LoadText(std::string_view json, std::string_view origin = "text");
    // The shipped data file: localization.json in the running engine's assets folder (the
    // source tree's assets of a development build when no engine or folder is set).
    static std::filesystem::path DefaultPath();
    // Loads DefaultPath() unless something was loaded already; GetText calls it.
    static void EnsureLoaded();
    // Forgets all texts and returns to English (tests).
    static void Reset();

    static Language currentLanguage();
    // Also bumps revision(), so every LocalizedText shows the new language's text.
    static void SetLanguage(Language l);
    // Grows whenever the shown texts may have changed (a language switch, a new data file).
    static long revision();

    // The text of `key` in the current language; empty, with an error logged, when missing.
    static std::string GetText(std::string_view key);
    static bool HasText(std::string_view key, Language l);
    // The keys that have a text in `l`, sorted.
    static std::vector<std::string> Keys(Language l);
    // The shown name of a thing named `name` in the game data ("Neon tetra"): the current
    // language's text of the key made of the name's letters and digits ("Neontetra"), or the
    // name itself when the table has no such key (no error: data may bring new names).
    static std::string NameText(std::string_view name);
    // The key's text, or `fallback` (no error logged) when the current language lacks it.
    static std::string TextOr(std::string_view key, std::string_view fallback);

    static std::string_view LanguageName(Language l); // "English", "French", "Russian", "Spanish"
    static std::optional<Language> LanguageFromName(std::string_view name);
};

} // namespace aq
