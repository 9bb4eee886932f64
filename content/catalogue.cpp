/*
 * Turns JSON text into location kinds and item templates, keeping as much of a flawed file as it
 * can. LoadCatalogue reads the bytes and hands them to ParseCatalogue, which checks the top-level
 * shape and then walks both lists with one Reader. The Reader starts from default values,
 * overwrites a field only once its value has passed the checks, and logs whatever it refuses. Only
 * a broken top level or an unreadable file makes the whole result fail. ApplyCatalogueItem later
 * copies a parsed item onto a live component.
 */
#include "content/catalogue.h"

#include "economy/aqua_object.h"
#include "economy/fish_behaviour.h"
#include "platform/log.h"

#include <fmt/format.h>
#include <simdjson.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

namespace aq {

bool CatalogueItem::soldIn(TipeLocations t) const {
    return std::find(tipeLocations.begin(), tipeLocations.end(), t) != tipeLocations.end();
}

// Linear search by id, null when there is none. The pointer refers into `items`, so adding or
// removing items can leave it dangling.
const CatalogueItem* Catalogue::Find(int id) const {
    for (const auto& i : items)
        if (i.id == id) return &i;
    return nullptr;
}

namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

constexpr std::string_view kKindAdvice = "expected 0 (River) or 1 (Sea)";
// The largest growth factor, upgrade factor, bonus rate or distance taken from the file.
constexpr float kMaxFactor = 1000.f;

// Collects problems with the place they were found in, so every message can name it.
struct Reader {
    // A reference to the result being built, so problems land in it directly and the Reader must
    // not outlive it.
    CatalogueResult& out;
    std::string where; // "catalogue entry 3" or "catalogue location 1"

    void problem(const std::string& text) {
        std::string line = where + ": " + text;
        Log::Error(line);
        out.problems.push_back(std::move(line));
    }

    // Leaves `t` untouched on failure, so the caller's preset value stands. simdjson's get()
    // returns an error code, which makes a true condition mean failure here and in the readers
    // below.
    bool kind(element e, TipeLocations& t) {
        int64_t v = 0;
        if (e.get_int64().get(v)) {
            problem(
                fmt::format("location kind {} is not an integer; {}", simdjson::to_string(e), kKindAdvice));
            return false;
        }
        // Has to come before the cast, which would accept any number and yield a kind without a
        // name.
        if (v != 0 && v != 1) {
            problem(fmt::format("unknown location kind {}; {}", v, kKindAdvice));
            return false;
        }
        t = static_cast<TipeLocations>(v);
        return true;
    }

    // Reads 64 bits first so that a value such as 3000000000 is reported instead of wrapping when
    // narrowed. On any refusal `field` keeps the value it came in with, and the message quotes it.
    void integer(element e, std::string_view key, int& field) {
        int64_t v = 0;
        if (e.get_int64().get(v) || v < std::numeric_limits<int>::min() ||
            v > std::numeric_limits<int>::max()) {
            problem(fmt::format("\"{}\" should be a 32-bit integer, found {}; {} is used", key,
                                simdjson::to_string(e), field));
            return;
        }
        if (v < 0) {
            problem(fmt::format("\"{}\" is {}, it cannot be negative; {} is used", key, v, field));
            return;
        }
        field = static_cast<int>(v);
    }

    // Factors, bonus rates and distances. A negative factor would turn prices and yields
    // negative, and a huge one (or one past the float range) sends them past the 32-bit
    // counts at the first purchase or upgrade.
    void number(element e, std::string_view key, float& field) {
        // A whole number such as 2 is accepted too, since simdjson converts integers to double on
        // request.
        double v = 0;
        if (e.get_double().get(v)) {
            problem(fmt::format("\"{}\" should be a number, found {}; {} is used", key,
                                simdjson::to_string(e), field));
            return;
        }
        const float f = static_cast<float>(v);
        // Checked after narrowing, because a finite double such as 1e39 has no finite float
        // counterpart. The limit itself passes: 1000 is kept, 1001 is refused.
        if (!std::isfinite(f) || f > kMaxFactor) {
            problem(fmt::format("\"{}\" is {}, more than {} is not a usable factor; {} is used", key,
                                simdjson::to_string(e), kMaxFactor, field));
            return;
        }
        if (f < 0.f) {
            problem(fmt::format("\"{}\" is {}, it cannot be negative; {} is used", key,
                                simdjson::to_string(e), field));
            return;
        }
        field = f;
    }

    void boolean(element e, std::string_view key, bool& field) {
        bool v = false;
        if (e.get_bool().get(v)) {
            problem(fmt::format("\"{}\" should be true or false, found {}; {} is used", key,
                                simdjson::to_string(e), field));
            return;
        }
        field = v;
    }

    void text(element e, std::string_view key, std::string& field) {
        std::string_view v;
        if (e.get_string().get(v)) {
            problem(fmt::format("\"{}\" should be a string, found {}", key, simdjson::to_string(e)));
            return;
        }
        // The view points into the parser's memory, which is gone once ParseCatalogue returns, so
        // the item needs its own copy.
        field = std::string(v);
    }

    void kinds(element e, std::vector<TipeLocations>& field) {
        simdjson::dom::array arr;
        if (e.get_array().get(arr)) {
            problem(fmt::format("\"tipeLocations\" should be a list of location kinds, found {}",
                                simdjson::to_string(e)));
            return;
        }
        // The list replaces what was there, and bad or repeated kinds drop out one by one. For
        // example [0, 1, 0, 7] leaves River and Sea and reports a problem for the 7 alone.
        field.clear();
        for (element k : arr) {
            TipeLocations t{};
            if (kind(k, t) && std::find(field.begin(), field.end(), t) == field.end()) field.push_back(t);
        }
    }

    // False when the entry cannot be used at all.
    bool item(element e, CatalogueItem& it) {
        simdjson::dom::object obj;
        if (e.get_object().get(obj)) {
            problem("should be an object with \"id\" and \"title\"; skipped");
            return false;
        }
        // Fields may come in any order, so the two required ones are tracked by flags and judged
        // after the loop. Problems in the other fields are reported but don't cost the entry its
        // place.
        bool hasId = false, hasTitle = false;
        for (auto field : obj) {
            const std::string_view k = field.key;
            const element v = field.value;
            if (k == "id") {
                int64_t id = 0;
                if (v.get_int64().get(id) || id < std::numeric_limits<int>::min() ||
                    id > std::numeric_limits<int>::max()) {
                    problem(
                        fmt::format("\"id\" should be a 32-bit integer, found {}", simdjson::to_string(v)));
                } else {
                    it.id = static_cast<int>(id);
                    hasId = true;
                }
            } else if (k == "title") {
                text(v, k, it.title);
                // An empty title counts as missing, so such an entry is skipped at the end.
                hasTitle = !it.title.empty();
            } else if (k == "sprite")
                text(v, k, it.sprite);
            else if (k == "price")
                integer(v, k, it.price);
            else if (k == "priceAlmaze")
                integer(v, k, it.priceAlmaze);
            else if (k == "kofPrice")
                number(v, k, it.kofPrice);
            else if (k == "kofPriceAlmaze")
                number(v, k, it.kofPriceAlmaze);
            else if (k == "hunger")
                integer(v, k, it.hunger);
            else if (k == "kofHunger")
                number(v, k, it.kofHunger);
            else if (k == "kofUpg")
                number(v, k, it.kofUpg);
            else if (k == "addMoney")
                integer(v, k, it.addMoney);
            else if (k == "addFood")
                integer(v, k, it.addFood);
            else if (k == "addMoneyPrem")
                number(v, k, it.addMoneyPrem);
            else if (k == "addFoodPrem")
                number(v, k, it.addFoodPrem);
            else if (k == "upgradeble")
                boolean(v, k, it.upgradeble);
            else if (k == "isKinemtic")
                boolean(v, k, it.isKinemtic);
            else if (k == "notRot")
                boolean(v, k, it.notRot);
            else if (k == "soon")
                boolean(v, k, it.soon);
            else if (k == "tipeLocations")
                kinds(v, it.tipeLocations);
            else if (k == "fish")
                boolean(v, k, it.fish);
            else if (k == "distForCam")
                number(v, k, it.distForCam);
            else
                problem(fmt::format("unknown field \"{}\"; ignored", k));
        }
        if (!hasId || !hasTitle) {
            problem(std::string(!hasId ? "has no usable \"id\"" : "has no usable \"title\"") + "; skipped");
            return false;
        }
        return true;
    }
};

} // namespace

CatalogueResult ParseCatalogue(std::string_view json) {
    CatalogueResult out;
    // The parser owns the parsed document. Each `element` below is a view into it, so the parser
    // has to stay alive until both lists have been walked.
    simdjson::dom::parser parser;
    simdjson::padded_string padded(json);
    element root;
    if (auto err = parser.parse(padded).get(root)) {
        out.error = std::string("catalogue: not valid JSON (") + simdjson::error_message(err) + ")";
        Log::Error(out.error);
        return out;
    }
    simdjson::dom::array locations, items;
    // A failed key lookup carries its error through get_array, so a missing key, a value that
    // isn't a list and a root that isn't an object all end here.
    if (root["locations"].get_array().get(locations)) {
        out.error = "catalogue: the top level needs a \"locations\" list of location kinds";
        Log::Error(out.error);
        return out;
    }
    if (root["items"].get_array().get(items)) {
        out.error = "catalogue: the top level needs an \"items\" list of fish and plant templates";
        Log::Error(out.error);
        return out;
    }

    Reader r{out, {}};
    int index = 0;
    for (element e : locations) {
        r.where = fmt::format("catalogue location {}", index++);
        TipeLocations t = TipeLocations::River;
        // The list is indexed by location: a bad entry keeps its slot, as a river.
        if (!r.kind(e, t)) r.problem("River is used");
        out.catalogue.locations.push_back(t);
    }

    std::set<int> ids;
    index = 0;
    for (element e : items) {
        // The index advances before an entry can be skipped, so the number in a message stays the
        // position in the file, not the position in `items`.
        r.where = fmt::format("catalogue entry {}", index++);
        CatalogueItem it;
        if (!r.item(e, it)) continue;
        // Runs only for usable entries, so a skipped entry doesn't reserve its id. With ids 5, 5
        // the first stays and the second is dropped.
        if (!ids.insert(it.id).second) {
            r.problem(
                fmt::format("id {} ({}) is already used by an earlier entry; skipped", it.id, it.title));
            continue;
        }
        // Compares with the default to notice a changed value, so a plant that spells out 1.5
        // draws no message. The item is still kept.
        if (!it.fish && it.distForCam != CatalogueItem{}.distForCam)
            r.problem(fmt::format("\"distForCam\" applies to fish only; ignored for {}", it.title));
        out.catalogue.items.push_back(std::move(it));
    }
    // Set even when entries were skipped or the lists are empty; callers that care about bad
    // content have to look at `problems`.
    out.ok = true;
    return out;
}

CatalogueResult LoadCatalogue(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        CatalogueResult out;
        out.error = "catalogue: cannot read " + file.string();
        Log::Error(out.error);
        return out;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    // An empty file gives an empty string, which the parser rejects as invalid JSON, so it needs
    // no check of its own.
    CatalogueResult out = ParseCatalogue(ss.str());
    if (!out.ok) out.error += " in " + file.string();
    return out;
}

void ApplyCatalogueItem(const CatalogueItem& item, AquaObject& t) {
    // Assigns only the AquaTunables part of the item, id included. Title, sprite and distForCam
    // lie outside that base and are carried over separately below; an empty sprite name leaves the
    // component's present sprite alone.
    static_cast<AquaTunables&>(t) = item;
    t.setTitle(item.title);
    if (!item.sprite.empty()) t.sprite = MakeSprite(item.sprite);
    if (auto* f = dynamic_cast<FishBehaviour*>(&t)) f->distForCam = item.distForCam;
}

} // namespace aq
