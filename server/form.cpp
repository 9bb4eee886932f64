/*
 * Turns a form body into name/value pairs, encodes single values for such a body, and checks the
 * two kinds of id that fields carry. ParseForm splits on '&' and then on the first '=' of a pair,
 * and only afterwards decodes each half, so an escaped separator stays data. One bad escape
 * rejects the whole body. The id checks expect decoded text, and no function here keeps state
 * between calls.
 */
#include "server/form.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <utility>

namespace aqs {
namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Copies the runs between escapes in bulk, found with memchr: a save is tens of kilobytes,
// and a per-character append was the largest cost of a save request.
bool Decode(std::string_view in, std::string& out) {
    // Decoding never lengthens the text, so the input's size is room enough; the last resize trims
    // it.
    out.resize(in.size());
    char* w = out.data();
    const char* p = in.data();
    const char* const end = p + in.size();
    auto next = [end](const char* from, char c) {
        const void* f = std::memchr(from, c, static_cast<std::size_t>(end - from));
        return f ? static_cast<const char*>(f) : end;
    };
    const char* pct = next(p, '%');
    // Both positions are remembered and only the one just used is searched again, so a body
    // without any '+' is not rescanned for one at each escape.
    const char* plus = next(p, '+');
    while (p < end) {
        const char* stop = std::min(pct, plus);
        std::memcpy(w, p, static_cast<std::size_t>(stop - p));
        w += stop - p;
        p = stop;
        if (p == end) break;
        if (*p == '+') {
            *w++ = ' ';
            plus = next(++p, '+');
            continue;
        }
        // Refuses an escape cut off by the end, such as "%4", before p[1] and p[2] are read.
        if (end - p < 3) return false;
        const int hi = HexValue(p[1]), lo = HexValue(p[2]);
        if (hi < 0 || lo < 0) return false;
        *w++ = static_cast<char>(hi * 16 + lo);
        p += 3;
        pct = next(p, '%');
        if (plus < p) plus = next(p, '+'); // an escaped byte is never a '+' of the form
    }
    out.resize(static_cast<std::size_t>(w - out.data()));
    return true;
}

} // namespace

std::optional<std::vector<FormField>> ParseForm(std::string_view body) {
    std::vector<FormField> fields;
    while (!body.empty()) {
        std::size_t amp = body.find('&');
        std::string_view pair = body.substr(0, amp);
        body = amp == std::string_view::npos ? std::string_view{} : body.substr(amp + 1);
        if (pair.empty()) continue; // "a=1&&b=2" and a trailing '&' are harmless
        std::size_t eq = pair.find('=');
        FormField field;
        if (!Decode(pair.substr(0, eq), field.name)) return std::nullopt;
        // "a=b=c" gives the value "b=c"; a pair without '=' keeps an empty value.
        if (eq != std::string_view::npos && !Decode(pair.substr(eq + 1), field.value)) return std::nullopt;
        fields.push_back(std::move(field));
    }
    return fields;
}

const std::string* FindField(const std::vector<FormField>& fields, std::string_view name) {
    for (const FormField& f : fields)
        if (f.name == name) return &f.value;
    return nullptr;
}

std::string* FindField(std::vector<FormField>& fields, std::string_view name) {
    return const_cast<std::string*>(FindField(std::as_const(fields), name));
}

std::optional<std::int64_t> ParsePlayerId(std::string_view text) {
    // 2^63-1 has 19 digits, so longer text is refused early, leading zeros included; from_chars
    // catches 19-digit values that are too large.
    if (text.empty() || text.size() > 19) return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    std::int64_t v = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc{} || ptr != text.data() + text.size() || v <= 0) return std::nullopt;
    return v;
}

bool IsServiceId(std::string_view s) {
    if (s.empty() || s.size() > kMaxServiceIdBytes) return false;
    for (std::size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        // The lead byte's top bits give the sequence length: 0xE2 >> 4 is 14, so three bytes. A
        // stray continuation byte such as 0x80 matches no case and gives 0.
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size() || (n == 1 && (c < 0x20 || c == 0x7f))) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
        i += n;
    }
    return true;
}

std::string FormEncode(std::string_view value) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size() * 3 / 2);
    for (unsigned char c : value) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '_' || c == '.' || c == '~';
        if (plain) {
            out.push_back(static_cast<char>(c));
        } else {
            // A space becomes "%20", not '+'; Decode reads both.
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

} // namespace aqs
