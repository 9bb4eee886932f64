#pragma once
// A small writer of JSON text for the automation driver's answers: objects and arrays built
// in order, strings escaped, floats by their shortest round-trip text.
#include "records/json_escape.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

namespace aq::json {

inline void AppendString(std::string& out, std::string_view s) {
    AppendJsonString(out, s);
}

inline void AppendNumber(std::string& out, double v) {
    if (!std::isfinite(v)) {
        out += "null"; // JSON has no text for these
        return;
    }
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

inline void AppendNumber(std::string& out, float v) {
    if (!std::isfinite(v)) {
        out += "null";
        return;
    }
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

inline void AppendNumber(std::string& out, long long v) {
    out += std::to_string(v);
}

// Builds one object: Key(...) then a value, in order. Commas are placed by the writer.
class Writer {
public:
    Writer& BeginObject() { return open('{'); }
    Writer& EndObject() { return close('}'); }
    Writer& BeginArray() { return open('['); }
    Writer& EndArray() { return close(']'); }
    Writer& Key(std::string_view k) {
        comma();
        AppendString(out_, k);
        out_ += ':';
        afterKey_ = true;
        return *this;
    }
    Writer& String(std::string_view s) {
        value();
        AppendString(out_, s);
        return *this;
    }
    Writer& Int(long long v) {
        value();
        AppendNumber(out_, v);
        return *this;
    }
    Writer& Float(float v) {
        value();
        AppendNumber(out_, v);
        return *this;
    }
    Writer& Double(double v) {
        value();
        AppendNumber(out_, v);
        return *this;
    }
    Writer& Bool(bool v) {
        value();
        out_ += v ? "true" : "false";
        return *this;
    }
    Writer& Null() {
        value();
        out_ += "null";
        return *this;
    }
    // Already formed JSON text.
    Writer& Raw(std::string_view text) {
        value();
        out_ += text;
        return *this;
    }
    const std::string& str() const { return out_; }

private:
    Writer& open(char c) {
        value();
        out_ += c;
        first_ = true;
        return *this;
    }
    Writer& close(char c) {
        out_ += c;
        first_ = false;
        return *this;
    }
    void comma() {
        if (!first_) out_ += ',';
        first_ = false;
    }
    void value() {
        if (afterKey_) {
            afterKey_ = false;
            return;
        }
        comma();
    }
    std::string out_;
    bool first_ = true;
    bool afterKey_ = false;
};

} // namespace aq::json
