// Percent-encoding, form bodies and Base64 for the HTTP client.
#include "net/encoding.hpp"

namespace velto::net {

// Works byte by byte, so a character of several UTF-8 bytes gives several escapes: "é" becomes
// "%C3%A9". A space becomes "%20", not "+".
std::string url_encode(std::string_view text) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up are negative; without the cast, the shift below
        // would index before the start of HEX.
        const auto byte = static_cast<unsigned char>(c);
        const bool keep = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                          (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                          byte == '~';
        if (keep) {
            out += c;
        } else {
            out += '%';
            out += HEX[byte >> 4];
            out += HEX[byte & 0x0F];
        }
    }
    return out;
}

std::vector<std::string> encode_form_pairs(const FormPairs& pairs) {
    std::vector<std::string> out;
    out.reserve(pairs.size());
    for (const auto& [key, value] : pairs) out.push_back(url_encode(key) + "=" + url_encode(value));
    return out;
}

std::string encode_form_body(const FormPairs& pairs) {
    std::string body;
    for (const auto& pair : encode_form_pairs(pairs)) {
        // The body is empty only before the first pair, since even an empty key and value encode
        // to "=".
        if (!body.empty()) body += '&';
        body += pair;
    }
    return body;
}

std::string base64_encode(std::string_view bytes) {
    static constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Rounds up to whole groups of three, each giving four characters: 4 bytes reserve (4 + 2) / 3
    // * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // The first byte lands in the top bits, and the 24 bits are read as four 6-bit indexes:
        // "Man" is 0x4D616E, indexes 19, 22, 5 and 46, so "TWFu".
        const unsigned triple = static_cast<unsigned char>(bytes[i]) << 16 |
                                static_cast<unsigned char>(bytes[i + 1]) << 8 |
                                static_cast<unsigned char>(bytes[i + 2]);
        out += ALPHABET[triple >> 18 & 0x3F];
        out += ALPHABET[triple >> 12 & 0x3F];
        out += ALPHABET[triple >> 6 & 0x3F];
        out += ALPHABET[triple & 0x3F];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        // One or two bytes are left; the missing ones count as zero bits and "=" fills the group:
        // "M" gives "TQ==", "Ma" gives "TWE=".
        unsigned triple = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2) triple |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += ALPHABET[triple >> 18 & 0x3F];
        out += ALPHABET[triple >> 12 & 0x3F];
        out += rest == 2 ? ALPHABET[triple >> 6 & 0x3F] : '=';
        out += '=';
    }
    return out;
}

}  // namespace velto::net
