// JSON text of the save record.
//
// [SECTION] writer: appends straight into one string, keys in declaration order
// [SECTION] reader: simdjson DOM, walked field by field with the key path kept for messages
#include "records/sl_data_json.h"

#include <simdjson.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace aq {

// ---- [SECTION] writer --------------------------------------------------------------------------

namespace {

// Appends to the caller's string and never rolls back, so a false result leaves the text cut off
// at that point. A false comes just from a number that is not finite. The error pointer may be
// null, and both it and the string must outlive the writer.
class Writer {
public:
    Writer(std::string& out, std::string* error) : out_(out), error_(error) {}

    void raw(std::string_view s) { out_.append(s); }
    // The comma goes in front of a key instead of after a value, so the first key of an object
    // must pass first as true. The key is not escaped; callers here pass plain literal names that
    // need no escaping.
    void key(std::string_view k, bool first = false) {
        if (!first) out_.push_back(',');
        out_.push_back('"');
        out_.append(k);
        out_.append("\":");
    }
    void integer(long long v) {
        // The longest 64-bit value, -9223372036854775808, takes 20 characters, so the conversion
        // cannot run out of room. to_chars adds no terminating zero, hence the append up to r.ptr.
        char buf[24];
        auto r = std::to_chars(buf, buf + sizeof buf, v);
        out_.append(buf, r.ptr);
    }
    // `where` builds the key's path, only when the value has no JSON form.
    template <typename F, typename Where> bool number(F v, const Where& where) {
        // Tested before anything is appended, because to_chars would print inf or nan, and neither
        // is a JSON token.
        if (!std::isfinite(v)) {
            if (error_) *error_ = where() + ": a number that is not finite has no JSON form";
            return false;
        }
        // F stays float for a float field, which keeps the text short: 0.1f prints as 0.1, but
        // widened to double first it would print as 0.10000000149011612. Whole values print
        // without a decimal point, 1.0 as 1, so Reader::number has to take integers too.
        char buf[40];
        auto r = std::to_chars(buf, buf + sizeof buf, v); // shortest text that reads back to v
        out_.append(buf, r.ptr);
        return true;
    }
    void string(std::string_view s) {
        out_.push_back('"');
        // The bytes are taken as unsigned because a plain char may be signed; bytes of 0x80 and up
        // would then be negative and fall into the control character branch. As it is, UTF-8
        // sequences pass through unchanged.
        for (unsigned char c : s) {
            if (c == '"' || c == '\\') {
                out_.push_back('\\');
                out_.push_back(static_cast<char>(c));
            } else if (c < 0x20) {
                static const char* hex = "0123456789abcdef";
                out_.append("\\u00");
                out_.push_back(hex[c >> 4]);
                out_.push_back(hex[c & 15]);
            } else {
                out_.push_back(static_cast<char>(c));
            }
        }
        out_.push_back('"');
    }

    // Writes the keys without the surrounding braces, so that aquaStatic can add its own keys to
    // the same object. prefID is the first key in both uses.
    bool aqua(const AquaData& a) {
        key("prefID", true), integer(a.prefID);
        key("level"), integer(a.level);
        key("hunger"), integer(a.hunger);
        return true;
    }
    bool aquaStatic(const AquaDataStatic& a, size_t loc, size_t i) {
        aqua(a);
        // The order of this table is the order of the keys in the text. They follow the keys from
        // aqua, so each one takes a leading comma.
        const std::pair<const char*, double> placement[] = {
            {"px", a.px}, {"py", a.py}, {"pz", a.pz}, {"rx", a.rx}, {"ry", a.ry}, {"rz", a.rz}, {"rw", a.rw}};
        for (const auto& [name, v] : placement) {
            const char* k = name; // clang 14 cannot capture a structured binding in a lambda
            key(k);
            if (!number(v, [&] { return Where(loc) + "aquasStatic[" + std::to_string(i) + "]." + k; }))
                return false;
        }
        return true;
    }
    // loc is the record's index in dataList and serves the error paths alone. The braces are
    // written here, while the comma between records is left to ToJson.
    bool location(const LocationData& l, size_t loc) {
        raw("{");
        key("aquas", true), raw("[");
        // An absent list and an empty one both come out as [], so the difference is lost in the
        // text: reading it back gives a list that is present and empty.
        if (l.aquas)
            for (size_t i = 0; i < l.aquas->size(); ++i) {
                if (i) raw(",");
                raw("{"), aqua((*l.aquas)[i]), raw("}");
            }
        raw("]");
        key("aquasStatic"), raw("[");
        if (l.aquasStatic)
            for (size_t i = 0; i < l.aquasStatic->size(); ++i) {
                if (i) raw(",");
                raw("{");
                if (!aquaStatic((*l.aquasStatic)[i], loc, i)) return false;
                raw("}");
            }
        raw("]");
        key("maxFish"), integer(l.maxFish);
        key("buyFishDatas"), raw("[");
        for (size_t i = 0; i < l.buyFishDatas.size(); ++i) {
            if (i) raw(",");
            raw("{"), key("aqObID", true), integer(l.buyFishDatas[i].aqObID);
            key("clicks"), integer(l.buyFishDatas[i].clicks), raw("}");
        }
        raw("]");
        key("addMoney"), integer(l.addMoney);
        key("addFood"), integer(l.addFood);
        key("addMoneyKof");
        if (!number(l.addMoneyKof, [&] { return Where(loc) + "addMoneyKof"; })) return false;
        key("addFoodKof");
        if (!number(l.addFoodKof, [&] { return Where(loc) + "addFoodKof"; })) return false;
        key("openMe"), raw(l.openMe ? "true" : "false");
        key("tipe"), integer(static_cast<int>(l.tipe));
        raw("}");
        return true;
    }

private:
    // Called from inside the lambdas given to number, so the string is built just when a value is
    // refused and not for each number written.
    static std::string Where(size_t loc) { return "dataList[" + std::to_string(loc) + "]."; }
    std::string& out_;
    std::string* error_;
};

} // namespace

// On failure out holds the text written up to the bad value, so a caller must check the result
// before using it. error is left untouched on success.
bool ToJson(const SLData& data, std::string& out, std::string* error) {
    out.clear();
    Writer w(out, error);
    w.raw("{");
    w.key("ID", true), w.integer(data.ID);
    w.key("dataList"), w.raw("[");
    for (size_t i = 0; i < data.dataList.size(); ++i) {
        if (i) w.raw(",");
        // A null entry is refused instead of being written as null, since Reader::location accepts
        // nothing but an object and the text could not be read back.
        if (!data.dataList[i]) {
            if (error) *error = "dataList[" + std::to_string(i) + "]: no location record";
            return false;
        }
        if (!w.location(*data.dataList[i], i)) return false;
    }
    w.raw("]");
    w.key("almaze"), w.integer(data.almaze);
    // Both lists have the same type, so one loop body writes them. The pairs hold pointers, which
    // avoids copying the vectors.
    for (auto [name, list] : {std::pair{"money", &data.money}, std::pair{"food", &data.food}}) {
        w.key(name), w.raw("[");
        for (size_t i = 0; i < list->size(); ++i) {
            if (i) w.raw(",");
            w.integer((*list)[i]);
        }
        w.raw("]");
    }
    w.key("ids"), w.raw("[");
    if (data.ids)
        for (size_t i = 0; i < data.ids->size(); ++i) {
            if (i) w.raw(",");
            w.string((*data.ids)[i]);
        }
    w.raw("]}");
    return true;
}

// Hides the partial text of the other overload: the caller gets the complete text or nothing.
std::optional<std::string> ToJson(const SLData& data, std::string* error) {
    std::string out;
    if (!ToJson(data, out, error)) return std::nullopt;
    return out;
}

// ---- [SECTION] reader --------------------------------------------------------------------------

namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

// One step of a key path, linked to its parent; rendered only when a message needs it.
struct Path {
    // Points at a Path in a calling frame, so a child must not outlive its parent. That holds here
    // because paths are passed down into nested calls and never stored.
    const Path* parent = nullptr;
    std::string_view key; // empty for an index step
    size_t index = 0;

    Path field(std::string_view k) const { return Path{this, k, 0}; }
    Path at(size_t i) const { return Path{this, {}, i}; }
    std::string str() const {
        // The root has no parent and an empty key, so it renders as an empty string and the first
        // field gets no leading dot. From there the steps add up as dataList, dataList[0],
        // dataList[0].maxFish.
        if (!parent) return std::string(key);
        std::string s = parent->str();
        if (key.empty()) return s + "[" + std::to_string(index) + "]";
        return s.empty() ? std::string(key) : s + "." + std::string(key);
    }
};

// Each read method checks the element's type, stores the value and returns true, or reports
// through fail and returns false, which callers pass straight up. The first error therefore ends
// the whole read. One instance serves one text, because the element count is never reset.
class Reader {
public:
    Reader(const SLDataJsonLimits& limits, std::string* error) : limits_(limits), error_(error) {}

    // Returns false in all cases, so a caller can report and leave in one statement. The path is
    // rendered just when the caller asked for a message.
    bool fail(const Path& p, std::string_view what) {
        if (error_) {
            std::string where = p.str();
            *error_ = (where.empty() ? std::string("(top level)") : where) + ": " + std::string(what);
        }
        return false;
    }

    bool integer(element e, const Path& p, int& out) {
        int64_t v = 0;
        // simdjson uses UINT64 just for integers too large for int64, such as 9223372036854775808,
        // so that type is out of range without looking at the value. A number written as 1.0 is a
        // DOUBLE and is refused as not an integer.
        if (e.type() == element_type::INT64) {
            v = e.get_int64().value_unsafe();
        } else if (e.type() == element_type::UINT64) {
            return fail(p, "integer out of range");
        } else {
            return fail(p, "expected an integer");
        }
        // The range is checked on the 64-bit value before narrowing; 3000000000 arrives as INT64
        // and is stopped here instead of wrapping to a negative int.
        if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
            return fail(p, "integer out of range");
        out = static_cast<int>(v);
        return true;
    }
    bool number(element e, const Path& p, double& out) {
        switch (e.type()) {
        case element_type::DOUBLE:
            out = e.get_double().value_unsafe();
            return true;
        case element_type::INT64:
            out = static_cast<double>(e.get_int64().value_unsafe());
            return true;
        // Whole numbers above the int64 range arrive under this type. Integers beyond 2^53 in size
        // may be rounded to the nearest double.
        case element_type::UINT64:
            out = static_cast<double>(e.get_uint64().value_unsafe());
            return true;
        default:
            return fail(p, "expected a number");
        }
    }
    bool number(element e, const Path& p, float& out) {
        double d = 0;
        if (!number(e, p, d)) return false;
        // Converting a double outside the range of float is undefined behaviour, so a value such
        // as 1e39 must be refused before the cast.
        if (std::fabs(d) > std::numeric_limits<float>::max()) return fail(p, "number out of range");
        out = static_cast<float>(d);
        return true;
    }
    bool boolean(element e, const Path& p, bool& out) {
        if (e.type() != element_type::BOOL) return fail(p, "expected true or false");
        out = e.get_bool().value_unsafe();
        return true;
    }
    bool tipe(element e, const Path& p, TipeLocations& out) {
        int v = 0;
        if (!integer(e, p, v)) return false;
        // Checked while still an int, so a TipeLocations outside the known kinds never reaches the
        // record.
        if (v < 0 || v >= kTipeLocationsCount) return fail(p, "location kind out of range (0 River, 1 Sea)");
        out = static_cast<TipeLocations>(v);
        return true;
    }
    bool string(element e, const Path& p, std::string& out) {
        if (e.type() != element_type::STRING) return fail(p, "expected a string");
        // Copies the characters, because the view points into the parser's buffers, which the next
        // parse on this thread reuses.
        out = std::string(e.get_string().value_unsafe());
        return true;
    }
    bool object(element e, const Path& p, simdjson::dom::object& out) {
        if (e.type() != element_type::OBJECT) return fail(p, "expected an object");
        out = e.get_object().value_unsafe();
        return true;
    }

    // Reads an array (null reads as empty) into `out` through `each(element, path, item)`.
    template <typename T, typename F> bool list(element e, const Path& p, std::vector<T>& out, F each) {
        // Cleared first so that a key given twice in an object ends with its last list and not
        // with both joined.
        out.clear();
        if (e.type() == element_type::NULL_VALUE) return true;
        if (e.type() != element_type::ARRAY) return fail(p, "expected an array");
        simdjson::dom::array a = e.get_array().value_unsafe();
        size_t n = a.size();
        if (n > limits_.maxListLength)
            return fail(p, "list longer than " + std::to_string(limits_.maxListLength));
        // The total runs across nested lists as well: 3 locations with 100 aquas each count as
        // 303. Both limits are tested before reserve, so a refused list allocates nothing for its
        // elements.
        elements_ += n;
        if (elements_ > limits_.maxElements)
            return fail(p, "more than " + std::to_string(limits_.maxElements) + " list elements in the text");
        out.reserve(n);
        size_t i = 0;
        for (element item : a) {
            Path ip = p.at(i++);
            // The element is created with its defaults and then filled in place, so keys missing
            // from its object keep those defaults. If each fails, the half-filled element stays in
            // out, and the caller gives up the whole record.
            out.emplace_back();
            if (!each(item, ip, out.back())) return false;
        }
        return true;
    }
    template <typename T, typename F>
    bool optionalList(element e, const Path& p, std::optional<std::vector<T>>& out, F each) {
        // Null means absent here, whereas list alone turns null into an empty vector. An array,
        // even an empty one, makes the optional present.
        if (e.type() == element_type::NULL_VALUE) {
            out.reset();
            return true;
        }
        out.emplace();
        return list(e, p, *out, each);
    }

    // Returns true for a key it does not know, which is what lets aqua and aquaStatic skip unknown
    // keys.
    bool aquaField(std::string_view k, element v, const Path& p, AquaData& a) {
        if (k == "prefID") return integer(v, p.field(k), a.prefID);
        if (k == "level") return integer(v, p.field(k), a.level);
        if (k == "hunger") return integer(v, p.field(k), a.hunger);
        return true;
    }
    bool aqua(element e, const Path& p, AquaData& a) {
        simdjson::dom::object o;
        if (!object(e, p, o)) return false;
        for (auto [k, v] : o)
            if (!aquaField(k, v, p, a)) return false;
        return true;
    }
    bool aquaStatic(element e, const Path& p, AquaDataStatic& a) {
        simdjson::dom::object o;
        if (!object(e, p, o)) return false;
        for (auto [k, v] : o) {
            // Picks the target field by key; a null slot means the key is not a placement key and
            // goes on to aquaField.
            double* slot = k == "px"   ? &a.px
                           : k == "py" ? &a.py
                           : k == "pz" ? &a.pz
                           : k == "rx" ? &a.rx
                           : k == "ry" ? &a.ry
                           : k == "rz" ? &a.rz
                           : k == "rw" ? &a.rw
                                       : nullptr;
            if (slot ? !number(v, p.field(k), *slot) : !aquaField(k, v, p, a)) return false;
        }
        return true;
    }
    bool buyFishData(element e, const Path& p, BuyFishData& b) {
        simdjson::dom::object o;
        if (!object(e, p, o)) return false;
        for (auto [k, v] : o) {
            if (k == "aqObID" && !integer(v, p.field(k), b.aqObID)) return false;
            if (k == "clicks" && !integer(v, p.field(k), b.clicks)) return false;
        }
        return true;
    }
    bool location(element e, const Path& p, LocationDataPtr& out) {
        simdjson::dom::object o;
        if (!object(e, p, o)) return false;
        // Allocated after the type check, so an element that is not an object leaves the pointer
        // null. Fields the text lacks keep what LocationData starts with.
        out = std::make_shared<LocationData>();
        LocationData& l = *out;
        // Keys may come in any order, and a repeated scalar key simply overwrites the earlier
        // value.
        for (auto [k, v] : o) {
            Path kp = p.field(k);
            bool ok = true;
            if (k == "aquas")
                ok = optionalList(v, kp, l.aquas,
                                  [&](element x, const Path& xp, AquaData& a) { return aqua(x, xp, a); });
            else if (k == "aquasStatic")
                ok = optionalList(v, kp, l.aquasStatic, [&](element x, const Path& xp, AquaDataStatic& a) {
                    return aquaStatic(x, xp, a);
                });
            else if (k == "maxFish")
                ok = integer(v, kp, l.maxFish);
            else if (k == "buyFishDatas")
                ok = list(v, kp, l.buyFishDatas,
                          [&](element x, const Path& xp, BuyFishData& b) { return buyFishData(x, xp, b); });
            else if (k == "addMoney")
                ok = integer(v, kp, l.addMoney);
            else if (k == "addFood")
                ok = integer(v, kp, l.addFood);
            else if (k == "addMoneyKof")
                ok = number(v, kp, l.addMoneyKof);
            else if (k == "addFoodKof")
                ok = number(v, kp, l.addFoodKof);
            else if (k == "openMe")
                ok = boolean(v, kp, l.openMe);
            else if (k == "tipe")
                ok = tipe(v, kp, l.tipe);
            if (!ok) return false;
        }
        return true;
    }
    // Fills d as it goes, so after a failure d is partly read and must be dropped, as FromJson
    // does.
    bool record(element e, SLData& d) {
        Path root;
        simdjson::dom::object o;
        if (!object(e, root, o)) return false;
        auto intItem = [&](element x, const Path& xp, int& v) { return integer(x, xp, v); };
        for (auto [k, v] : o) {
            Path kp = root.field(k);
            bool ok = true;
            if (k == "ID")
                ok = integer(v, kp, d.ID);
            else if (k == "dataList")
                ok = list(v, kp, d.dataList,
                          [&](element x, const Path& xp, LocationDataPtr& l) { return location(x, xp, l); });
            else if (k == "almaze")
                ok = integer(v, kp, d.almaze);
            else if (k == "money")
                ok = list(v, kp, d.money, intItem);
            else if (k == "food")
                ok = list(v, kp, d.food, intItem);
            else if (k == "ids")
                ok = optionalList(v, kp, d.ids, [&](element x, const Path& xp, std::string& s) {
                    return string(x, xp, s);
                });
            if (!ok) return false;
        }
        return true;
    }

private:
    const SLDataJsonLimits& limits_;
    std::string* error_;
    // Elements counted so far over the whole text; a list that is later replaced by a repeated key
    // still counts.
    size_t elements_ = 0;
};

} // namespace

SLDataPtr FromJson(std::string_view json, std::string* error, const SLDataJsonLimits& limits) {
    if (json.size() > limits.maxBytes) {
        if (error)
            *error = "text of " + std::to_string(json.size()) + " bytes is over the limit of " +
                     std::to_string(limits.maxBytes);
        return nullptr;
    }
    // One parser per thread keeps its buffers between loads; its capacity is bounded by the
    // size check above.
    thread_local simdjson::dom::parser parser;
    element root;
    // This form of parse copies the text into a padded buffer when needed, so the caller's view
    // needs no padding. The resulting root refers to the parser's memory and is valid until the
    // next parse on this thread.
    auto err = parser.parse(json.data(), json.size()).get(root);
    if (err) {
        if (error) *error = std::string("not valid JSON: ") + simdjson::error_message(err);
        return nullptr;
    }
    auto data = std::make_shared<SLData>();
    Reader reader(limits, error);
    // The partly filled record is released here, so a caller sees a complete record or null.
    if (!reader.record(root, *data)) return nullptr;
    return data;
}

} // namespace aq
