// The VDF reader: a tokenizer that makes every token first, then a recursive block builder.
#include "steam/vdf.hpp"

#include <forward_list>
#include <utility>

namespace velto::steam {

namespace {

struct VdfToken {
    enum class Kind { Text, Open, Close };
    Kind kind;
    std::string_view text;  // Text tokens only
};

// The tokens of one file. Texts without escapes point into the file; unescaped texts live in
// `unescaped`, whose elements never move (and which allocates nothing while it is empty).
struct Tokens {
    std::vector<VdfToken> list;
    std::forward_list<std::string> unescaped;
};

// The length in bytes of the Unicode White_Space character that starts at `text[at]`, or 0. The
// file is UTF-8, so matching the encoded forms byte by byte finds exactly these characters.
std::size_t space_length(std::string_view text, std::size_t at) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
    if (c < 0xC2 || c > 0xE3) return 0;
    const auto byte = [&](std::size_t k) -> unsigned {
        return at + k < text.size() ? static_cast<unsigned char>(text[at + k]) : 0U;
    };
    switch (c) {
    case 0xC2:  // U+0085, U+00A0
        return byte(1) == 0x85 || byte(1) == 0xA0 ? 2 : 0;
    case 0xE1:  // U+1680
        return byte(1) == 0x9A && byte(2) == 0x80 ? 3 : 0;
    case 0xE2:  // U+2000 to U+200A, U+2028, U+2029, U+202F, U+205F
        if (byte(1) == 0x80) {
            const unsigned last = byte(2);
            return (last >= 0x80 && last <= 0x8A) || last == 0xA8 || last == 0xA9 || last == 0xAF ? 3 : 0;
        }
        return byte(1) == 0x81 && byte(2) == 0x9F ? 3 : 0;
    case 0xE3:  // U+3000
        return byte(1) == 0x80 && byte(2) == 0x80 ? 3 : 0;
    default:
        return 0;
    }
}

// Skips past the next `stop` character, or to the end of the text when there is none.
std::size_t skip_past(std::string_view text, std::size_t from, char stop) {
    const std::size_t found = text.find(stop, from);
    return found == std::string_view::npos ? text.size() : found + 1;
}

std::expected<Tokens, std::string> tokenize(std::string_view text) {
    Tokens tokens;
    tokens.list.reserve(text.size() / 8);  // about one token per 8 bytes in Steam's files
    std::size_t at = 0;
    while (at < text.size()) {
        const char c = text[at];
        if (const std::size_t space = space_length(text, at); space != 0) {
            at += space;
        } else if (c == '{' || c == '}') {
            tokens.list.push_back({c == '{' ? VdfToken::Kind::Open : VdfToken::Kind::Close, {}});
            ++at;
        } else if (c == '[') {
            // A platform condition: dropped unevaluated, so the pair before it stands alone.
            at = skip_past(text, at + 1, ']');
        } else if (c == '/' && at + 1 < text.size() && text[at + 1] == '/') {
            at = skip_past(text, at + 2, '\n');
        } else if (c == '"') {
            const std::size_t start = at + 1;
            std::size_t end = text.find_first_of("\"\\", start);
            if (end == std::string_view::npos) return std::unexpected("a quoted value never ends");
            if (text[end] == '"') {
                tokens.list.push_back({VdfToken::Kind::Text, text.substr(start, end - start)});
                at = end + 1;
                continue;
            }
            std::string& out = tokens.unescaped.emplace_front(text.substr(start, end - start));
            for (;;) {
                if (end >= text.size()) return std::unexpected("a quoted value never ends");
                const char q = text[end];
                if (q == '"') break;
                if (q == '\\') {
                    if (++end >= text.size()) return std::unexpected("a quoted value never ends");
                    const char escaped = text[end];
                    out += escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped;
                } else {
                    out += q;
                }
                ++end;
            }
            tokens.list.push_back({VdfToken::Kind::Text, out});
            at = end + 1;
        } else {
            // A bare token; "/" and "[" inside it are ordinary characters.
            std::size_t end = at + 1;
            while (end < text.size() && text[end] != '"' && text[end] != '{' && text[end] != '}' &&
                   space_length(text, end) == 0) {
                ++end;
            }
            tokens.list.push_back({VdfToken::Kind::Text, text.substr(at, end - at)});
            at = end;
        }
    }
    return tokens;
}

class BlockBuilder {
public:
    explicit BlockBuilder(const std::vector<VdfToken>& tokens) : tokens_(tokens) {}

    // Builds the nodes of one block; `depth` is 0 for the top level, which has no braces.
    std::expected<VdfBlock, std::string> build(std::size_t depth) {
        VdfBlock nodes;
        for (;;) {
            if (next_ == tokens_.size()) {
                if (depth > 0) return std::unexpected("a block is never closed");
                return nodes;
            }
            const VdfToken& token = tokens_[next_++];
            if (token.kind == VdfToken::Kind::Open) return std::unexpected("a block has no name");
            if (token.kind == VdfToken::Kind::Close) {
                if (depth > 0) return nodes;
                return std::unexpected("a block closes that never opened");
            }
            if (next_ == tokens_.size() || tokens_[next_].kind == VdfToken::Kind::Close) {
                return std::unexpected(std::string(token.text) + " has no value");
            }
            const VdfToken& value = tokens_[next_++];
            if (value.kind == VdfToken::Kind::Text) {
                nodes.push_back({std::string(token.text), {std::string(value.text)}});
                continue;
            }
            if (depth + 1 > VDF_MAX_DEPTH) {
                return std::unexpected("blocks nest deeper than " + std::to_string(VDF_MAX_DEPTH) + " levels");
            }
            auto children = build(depth + 1);
            if (!children) return std::unexpected(std::move(children.error()));
            nodes.push_back({std::string(token.text), {std::move(*children)}});
        }
    }

private:
    const std::vector<VdfToken>& tokens_;
    std::size_t next_ = 0;
};

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (fold(a[i]) != fold(b[i])) return false;
    }
    return true;
}

}  // namespace

std::expected<VdfValue, std::string> parse_vdf(std::string_view text) {
    auto tokens = tokenize(text);
    if (!tokens) return std::unexpected(std::move(tokens.error()));
    auto top = BlockBuilder(tokens->list).build(0);
    if (!top) return std::unexpected(std::move(top.error()));
    return VdfValue{std::move(*top)};
}

const VdfValue* vdf_find_key(const VdfValue& value, std::string_view key) {
    const VdfBlock* children = value.block();
    if (children == nullptr) return nullptr;
    for (const VdfNode& child : *children) {
        if (equal_ignoring_ascii_case(child.key, key)) return &child.value;
    }
    return nullptr;
}

}  // namespace velto::steam
