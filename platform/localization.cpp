/*
 * Keeps one table of key texts per language for the current engine and answers lookups in the
 * current language. Each lookup first goes through EnsureLoaded, which reads the default file
 * unless a load was already tried; a failed try counts too, so a missing file is not read again on
 * every lookup. LoadText replaces all tables at once, and it, SetLanguage and Reset raise the
 * revision, by which a caller can tell that texts it holds may be out of date.
 */
#include "platform/localization.h"

#include "platform/context.h"
#include "platform/engine.h"
#include "platform/log.h"

#include <simdjson.h>

#include <cctype>
#include <fstream>
#include <map>
#include <sstream>

#ifndef AQ_ASSET_DIR
#define AQ_ASSET_DIR "assets"
#endif

namespace aq {

namespace {
struct State {
    long revision = 0;
    bool loaded = false;
    Language current = Language::English;
    // Indexed by slot(), so each language's numeric value must be below kLanguages.size(). The
    // transparent std::less<> lets find() take a string_view without building a string.
    std::array<std::map<std::string, std::string, std::less<>>, kLanguages.size()> texts;
};
// The engine's texts and language: each engine reads the data file again and starts in English.
State& state() {
    return Context::current().part<State>();
}
size_t slot(Language l) {
    return static_cast<size_t>(l);
}
} // namespace

// These names are also the top-level keys LoadText expects in the JSON, so changing one here means
// changing the data file too.
std::string_view Localization::LanguageName(Language l) {
    switch (l) {
    case Language::English:
        return "English";
    case Language::French:
        return "French";
    case Language::Russian:
        return "Russian";
    case Language::Spanish:
        return "Spanish";
    }
    return {};
}

// The match is exact, case included: "english" gives nullopt.
std::optional<Language> Localization::LanguageFromName(std::string_view name) {
    for (Language l : kLanguages)
        if (LanguageName(l) == name) return l;
    return std::nullopt;
}

bool Localization::LoadText(std::string_view json, std::string_view origin) {
    State& s = state();
    s.loaded = true;
    ++s.revision;
    // Cleared before parsing, so a load never mixes with older texts, and a failed one leaves
    // every table empty.
    for (auto& t : s.texts) t.clear();

    simdjson::dom::parser parser;
    // simdjson reads a little past the end of its input, hence the padded copy. The elements and
    // string views below point into the parser's memory, so the parser must outlive the loops and
    // the tables store their own strings.
    simdjson::padded_string padded(json);
    simdjson::dom::element root;
    if (auto err = parser.parse(padded).get(root)) {
        Log::Error("Localization: " + std::string(origin) + " is not valid JSON (" +
                   simdjson::error_message(err) + "); all texts are empty");
        return false;
    }
    simdjson::dom::object languages;
    if (root.get(languages)) {
        Log::Error(
            "Localization: " + std::string(origin) +
            " must be an object of languages, e.g. {\"English\": {\"Shop\": \"Shop\"}}; all texts are empty");
        return false;
    }
    for (auto field : languages) {
        std::string_view langName = field.key;
        auto lang = LanguageFromName(langName);
        if (!lang) {
            Log::Warning("Localization: " + std::string(origin) + ": unknown language '" +
                         std::string(langName) + "' ignored; expected English, French, Russian or Spanish");
            continue;
        }
        simdjson::dom::object entries;
        if (field.value.get(entries)) {
            Log::Error("Localization: " + std::string(origin) + ": '" + std::string(langName) +
                       "' is not an object of key texts; skipped");
            continue;
        }
        auto& table = s.texts[slot(*lang)];
        for (auto entry : entries) {
            std::string_view text;
            if (entry.value.get(text)) {
                Log::Error("Localization: " + std::string(origin) + ": " + std::string(langName) + " key '" +
                           std::string(entry.key) + "' is not a text; skipped");
                continue;
            }
            // A key that appears twice keeps its last text.
            table[std::string(entry.key)] = std::string(text);
        }
    }
    // True means the JSON was an object of languages; single languages or keys may still have been
    // skipped with a message.
    return true;
}

bool Localization::Load(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        state().loaded = true;
        for (auto& t : state().texts) t.clear();
        Log::Error("Localization: cannot read " + file.string() + "; all texts are empty");
        return false;
    }
    std::ostringstream ss;
    // An empty file yields an empty string, which LoadText then reports as invalid JSON.
    ss << in.rdbuf();
    return LoadText(ss.str(), file.string());
}

std::filesystem::path Localization::DefaultPath() {
    // AQ_ASSET_DIR serves only when no engine exists, and its fallback "assets" is relative to the
    // working directory.
    const std::filesystem::path dir = Engine::exists() ? Engine::current().assetsDir() : AQ_ASSET_DIR;
    return dir / "localization.json";
}

void Localization::EnsureLoaded() {
    if (!state().loaded) Load(DefaultPath());
}

// Returns to English with nothing loaded, so the next lookup reads the default file. The revision
// carries on, 7 becoming 8 and not 0, so a remembered number cannot match by chance.
void Localization::Reset() {
    const long r = state().revision;
    state() = State{};
    state().revision = r + 1;
}

Language Localization::currentLanguage() {
    return state().current;
}
void Localization::SetLanguage(Language l) {
    state().current = l;
    ++state().revision;
}
long Localization::revision() {
    return state().revision;
}

// Meant for keys that must exist: a missing one is logged on each call and gives an empty text,
// where TextOr stays silent.
std::string Localization::GetText(std::string_view key) {
    EnsureLoaded();
    State& s = state();
    auto& table = s.texts[slot(s.current)];
    auto it = table.find(key);
    if (it == table.end()) {
        Log::Error("Localization: no " + std::string(LanguageName(s.current)) + " text for key '" +
                   std::string(key) + "'");
        return {};
    }
    return it->second;
}

bool Localization::HasText(std::string_view key, Language l) {
    EnsureLoaded();
    auto& table = state().texts[slot(l)];
    return table.find(key) != table.end();
}

// The keys come out sorted, as the table is an ordered map.
std::vector<std::string> Localization::Keys(Language l) {
    EnsureLoaded();
    std::vector<std::string> keys;
    for (const auto& [key, text] : state().texts[slot(l)]) keys.push_back(key);
    return keys;
}

std::string Localization::TextOr(std::string_view key, std::string_view fallback) {
    EnsureLoaded();
    State& s = state();
    const auto& table = s.texts[slot(s.current)];
    auto it = table.find(key);
    // Only an absent key gives the fallback; a key with an empty text returns that empty text.
    return it == table.end() ? std::string(fallback) : it->second;
}

// Drops all but letters and digits to form the key, so "Ice Cream 2" looks up "IceCream2"; without
// such a key the name comes back unchanged. The cast matters because std::isalnum is undefined for
// negative char values.
std::string Localization::NameText(std::string_view name) {
    std::string key;
    for (char c : name)
        if (std::isalnum(static_cast<unsigned char>(c))) key += c;
    return TextOr(key, name);
}

} // namespace aq
