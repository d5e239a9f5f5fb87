// Writing and strictly reading the rules JSON of smart collections.
#include "storage/rules.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <bitset>
#include <limits>

namespace velto::storage {

namespace {

// The values double as indexes into KEYS and the bits of seen_, and the writer's loop runs through
// them, so FIELD_COUNT stays last and a new field takes the same position here and in KEYS.
enum Field { STATUS, MIN_STARS, TAG, DEVELOPER, YEAR_FROM, YEAR_TO, CONTROLLER, DECK, NEVER_PLAYED, FIELD_COUNT };

constexpr std::array<std::string_view, FIELD_COUNT> KEYS = {
    "status", "min_stars", "tag", "developer", "year_from", "year_to", "controller", "deck", "never_played",
};

// The text or integer field behind a key, for reading (Rules) and writing (const Rules) alike.
template <class R>
auto text_field(R& rules, int field) -> decltype(&rules.status) {
    switch (field) {
    case STATUS: return &rules.status;
    case TAG: return &rules.tag;
    case DEVELOPER: return &rules.developer;
    case CONTROLLER: return &rules.controller;
    case DECK: return &rules.deck;
    default: return nullptr;
    }
}

// As with text_field, null means the field is of another kind; callers use that as their type
// test.
template <class R>
auto integer_field(R& rules, int field) -> decltype(&rules.min_stars) {
    switch (field) {
    case MIN_STARS: return &rules.min_stars;
    case YEAR_FROM: return &rules.year_from;
    case YEAR_TO: return &rules.year_to;
    default: return nullptr;
    }
}

// An absent value becomes a bare null and an empty string becomes "", so the two stay distinct
// when read back.
void write_text(std::string& out, const std::optional<std::string>& value) {
    if (!value) {
        out += "null";
        return;
    }
    static constexpr char HEX[] = "0123456789abcdef";
    out += '"';
    for (const char ch : *value) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += HEX[c >> 4];
                out += HEX[c & 0xF];
            } else {
                out += ch;
            }
        }
    }
    out += '"';
}

void write_integer(std::string& out, const std::optional<std::int64_t>& value) {
    out += value ? std::to_string(*value) : "null";
}

// Walks the parser's events and accepts only the one shape the writer produces (keys in any order,
// unknown keys skipped); the first event that does not fit stops the parse.
class RulesReader : public nlohmann::json_sax<nlohmann::json> {
public:
    Rules rules;

    // Nothing needs storing: the field is still at its default, since a known key can't come
    // twice.
    bool null() override {
        return value([this](int field) { return field != NEVER_PLAYED; });
    }
    bool boolean(bool v) override {
        return value([&](int field) {
            if (field != NEVER_PLAYED) return false;
            rules.never_played = v;
            return true;
        });
    }
    bool number_integer(number_integer_t v) override { return integer(v); }
    // The parser reports non-negative integers here and negative ones to number_integer, so 1970
    // arrives unsigned. 9223372036854775807 still fits; one more is refused for a known key but
    // skipped under an unknown one.
    bool number_unsigned(number_unsigned_t v) override {
        if (v > static_cast<number_unsigned_t>(std::numeric_limits<std::int64_t>::max())) {
            return value([](int) { return false; });
        }
        return integer(static_cast<std::int64_t>(v));
    }
    bool number_float(number_float_t, const string_t&) override {
        return value([](int) { return false; });
    }
    bool string(string_t& v) override {
        return value([&](int field) {
            auto* target = text_field(rules, field);
            if (target == nullptr) return false;
            *target = std::move(v);
            return true;
        });
    }
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override { return open(); }
    bool end_object() override { return close(); }
    // The depth test refuses a top-level array, so depth 1 is always the object itself.
    bool start_array(std::size_t) override { return depth_ > 0 && open(); }
    bool end_array() override { return close(); }
    bool key(string_t& name) override {
        // Names inside a nested value are not matched, so a "tag" within an unknown key's object
        // sets nothing.
        if (depth_ != 1) return true;
        field_ = -1;
        for (int i = 0; i < FIELD_COUNT; ++i) {
            if (name == KEYS[i]) {
                if (seen_.test(i)) return false;  // a known key given twice
                seen_.set(i);
                field_ = i;
            }
        }
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    // A scalar value: only inside the object; a known key's value must pass `accept`.
    template <class Accept>
    bool value(Accept accept) {
        // A bare scalar as the whole text, such as 5, is refused.
        if (depth_ == 0) return false;
        if (depth_ > 1 || field_ < 0) return true;
        return accept(field_);
    }
    bool integer(std::int64_t v) {
        return value([&](int field) {
            auto* target = integer_field(rules, field);
            if (target == nullptr) return false;
            *target = v;
            return true;
        });
    }
    // An object or array: the top-level object, or anything nested under an unknown key.
    bool open() {
        // At depth 1 field_ belongs to the key just read, so {"tag":["a"]} stops here. Nesting
        // therefore happens only under an unknown key, and field_ stays -1 until the next
        // top-level key.
        if (depth_ == 1 && field_ >= 0) return false;
        ++depth_;
        return true;
    }
    bool close() {
        --depth_;
        return true;
    }

    // 0 outside the object, 1 among its own keys, more inside a skipped value.
    int depth_ = 0;
    int field_ = -1;
    std::bitset<FIELD_COUNT> seen_;
};

}  // namespace

// Every key is written, in Field order, so equal rules give identical text; absent values appear
// as null.
std::string write_collection_rules(const Rules& rules) {
    std::string out = "{";
    for (int field = 0; field < FIELD_COUNT; ++field) {
        if (field > 0) out += ',';
        out += '"';
        out += KEYS[field];
        out += "\":";
        // A field that neither lookup knows is written as never_played, so a further boolean would
        // need its own branch here.
        if (const auto* text = text_field(rules, field)) {
            write_text(out, *text);
        } else if (const auto* number = integer_field(rules, field)) {
            write_integer(out, *number);
        } else {
            out += rules.never_played ? "true" : "false";
        }
    }
    out += '}';
    return out;
}

// Any refusal or syntax error discards the fields already read, so a text is applied whole or not
// at all. Missing keys are no error: "{}" gives default rules, the same result as a refused text.
// Strict mode also refuses anything but whitespace after the object.
Rules parse_collection_rules(std::string_view text) {
    RulesReader reader;
    const bool accepted = nlohmann::json::sax_parse(text.begin(), text.end(), &reader,
                                                    nlohmann::json::input_format_t::json, /*strict=*/true);
    return accepted ? std::move(reader.rules) : Rules{};
}

}  // namespace velto::storage
