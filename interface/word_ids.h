/*
 * Gives each text key a number and a name, and converts between the two. The enumerators count up
 * from 0, and a parallel table holds each key's name at the index equal to its value, so turning a
 * key into its name is an index and turning a name into its key is a search. Both directions share
 * that table and the count that sizes it, so the enum, the count and the table have to change
 * together. Values or names outside the set come back as an empty view or an empty optional, not
 * as an error.
 */
#pragma once
// The text keys of the game, in value order. The localisation data is keyed by their names.
#include <array>
#include <optional>
#include <string_view>

namespace aq {

// The values are implicit, so a key's position is its number: inserting or removing one in the
// middle shifts those after it, and the table of names must be changed at the same place. The
// numbers in the trailing comments do not set anything and have to be kept up by hand.
enum class WordIDs {
    Thesecondfishisreadytomerge,         // 0
    Thesecondfishisnotfed,               // 1
    Clicktomergethefish,                 // 2
    Feedsecondfish,                      // 3
    Tomergeyouneedapair,                 // 4
    Secondfishwasnotfound,               // 5
    Thisfishneedstobefed,                // 6
    Clicktoimprovetheplant,              // 7
    Thisplantneedstobefertilized,        // 8
    level,                               // 9
    Youdonthaveenoughresourcestobuy,     // 10
    Youbought,                           // 11
    Menu,                                // 12
    Shop,                                // 13
    List,                                // 14
    Ranking,                             // 15
    fish,                                // 16
    seaweed,                             // 17
    diamond,                             // 18
    money,                               // 19
    food,                                // 20
    Startthegame,                        // 21
    Login,                               // 22
    Map,                                 // 23
    Settings,                            // 24
    Trewavascichlid,                     // 25
    Clear,                               // 26
    Yes,                                 // 27
    No,                                  // 28
    Areyousureyouwanttoeraseallprogress, // 29
    Language,                            // 30
    Quality,                             // 31
    Sound,                               // 32
    Environment,                         // 33
    Interface,                           // 34
    Music,                               // 35
    Notification,                        // 36
    Resetprogress,                       // 37
    YouCantBuyMoreFishSpace,             // 38
    Error,                               // 39
    Buyspaceforfish,                     // 40
    Cellsforfish,                        // 41
    Buyaccesstothelocation,              // 42
    Cancel,                              // 43
    Free,                                // 44
    TutShop,                             // 45
    TutBuyFish,                          // 46
    TutHunger,                           // 47
    TutEat,                              // 48
    TutMirrage,                          // 49
    TutGrass,                            // 50
    TutBuyGrass,                         // 51
    TutBack,                             // 52
    TutShop2,                            // 53
    TutEat2,                             // 54
    TutShopGrass,                        // 55
    Save,                                // 56
    Get,                                 // 57
    Soon,                                // 58
    Youreceivedmoney,                    // 59
    Youreceivedfood,                     // 60
    Youreceiveddiamonds,                 // 61
    Youreceived,                         // 62
};

// One more than the last value, Youreceived at 62. Nothing derives it from the enum, so a key
// added at the end needs this raised too; otherwise WordIDName treats the new key as outside the
// set.
inline constexpr int kWordIDCount = 63;

namespace detail {
// Entry i must spell enumerator i. The compiler rejects more strings than the count, but it
// accepts fewer and fills the rest with empty views, and it cannot notice two names swapped.
inline constexpr std::array<std::string_view, kWordIDCount> kWordIDNames = {
    "Thesecondfishisreadytomerge",
    "Thesecondfishisnotfed",
    "Clicktomergethefish",
    "Feedsecondfish",
    "Tomergeyouneedapair",
    "Secondfishwasnotfound",
    "Thisfishneedstobefed",
    "Clicktoimprovetheplant",
    "Thisplantneedstobefertilized",
    "level",
    "Youdonthaveenoughresourcestobuy",
    "Youbought",
    "Menu",
    "Shop",
    "List",
    "Ranking",
    "fish",
    "seaweed",
    "diamond",
    "money",
    "food",
    "Startthegame",
    "Login",
    "Map",
    "Settings",
    "Trewavascichlid",
    "Clear",
    "Yes",
    "No",
    "Areyousureyouwanttoeraseallprogress",
    "Language",
    "Quality",
    "Sound",
    "Environment",
    "Interface",
    "Music",
    "Notification",
    "Resetprogress",
    "YouCantBuyMoreFishSpace",
    "Error",
    "Buyspaceforfish",
    "Cellsforfish",
    "Buyaccesstothelocation",
    "Cancel",
    "Free",
    "TutShop",
    "TutBuyFish",
    "TutHunger",
    "TutEat",
    "TutMirrage",
    "TutGrass",
    "TutBuyGrass",
    "TutBack",
    "TutShop2",
    "TutEat2",
    "TutShopGrass",
    "Save",
    "Get",
    "Soon",
    "Youreceivedmoney",
    "Youreceivedfood",
    "Youreceiveddiamonds",
    "Youreceived",
};
} // namespace detail

// The key's name as the localisation data spells it; empty for a value outside the set.
constexpr std::string_view WordIDName(WordIDs id) {
    // A scoped enum does not convert to int by itself, hence the cast. Its underlying type is int,
    // so a number outside the listed keys can also be held in a WordIDs and reach this point.
    int i = static_cast<int>(id);
    // Both ends are tested before the table is indexed: Yes is 27 and gives "Yes", while -1 or 63
    // gives an empty view.
    return i >= 0 && i < kWordIDCount ? detail::kWordIDNames[static_cast<size_t>(i)] : std::string_view();
}

// The reverse of WordIDName. The match is exact, including case, so "Menu" gives value 12 and
// "menu" gives nothing.
constexpr std::optional<WordIDs> WordIDFromName(std::string_view name) {
    // A linear scan over 63 short names; if a name were ever listed twice, the lower value would
    // win.
    for (int i = 0; i < kWordIDCount; ++i)
        if (detail::kWordIDNames[static_cast<size_t>(i)] == name) return static_cast<WordIDs>(i);
    // An empty optional keeps an unknown name apart from the key with value 0, which is a real
    // one.
    return std::nullopt;
}

} // namespace aq
