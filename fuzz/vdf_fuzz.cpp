// Fuzz target of the VDF reader. Besides not crashing, every tree it accepts must come back the
// same when written out quoted and read again, and the key lookup must find each key's first node.
#include "steam/vdf.hpp"

#include <cstdint>
#include <cstdlib>

namespace {

using velto::steam::VdfBlock;
using velto::steam::VdfValue;

void quote(std::string& out, const std::string& text) {
    out += '"';
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    out += "\" ";
}

void write(std::string& out, const VdfBlock& nodes) {
    for (const auto& node : nodes) {
        quote(out, node.key);
        if (const std::string* text = node.value.text()) {
            quote(out, *text);
        } else {
            out += "{ ";
            write(out, *node.value.block());
            out += "} ";
        }
    }
}

bool same(const VdfBlock& a, const VdfBlock& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].key != b[i].key) return false;
        const std::string* text = a[i].value.text();
        const std::string* other = b[i].value.text();
        if ((text == nullptr) != (other == nullptr)) return false;
        if (text != nullptr ? *text != *other : !same(*a[i].value.block(), *b[i].value.block())) return false;
    }
    return true;
}

void check(bool holds) {
    if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto parsed = velto::steam::parse_vdf(input);
    if (!parsed) {
        check(!parsed.error().empty());
        return 0;
    }
    const VdfBlock* top = parsed->block();
    check(top != nullptr);
    std::string written;
    write(written, *top);
    const auto again = velto::steam::parse_vdf(written);
    check(again.has_value() && again->block() != nullptr && same(*top, *again->block()));
    for (const auto& node : *top) {
        const VdfValue* found = velto::steam::vdf_find_key(*parsed, node.key);
        check(found != nullptr);
        if (found != &node.value) check(found < &node.value);  // an earlier node with the same key
    }
    return 0;
}
