// Text files and UTF-8 checks for the store readers.
#include "stores/store_text.hpp"

#include "storage/text.hpp"

#include <nlohmann/json.hpp>

#include <fstream>

namespace velto::stores {

// Decodes one sequence with decode_utf8_at, then applies the range rules to the decoded value, so
// a caller can step through text by the returned length and treat 0 as a bad byte.
std::size_t utf8_sequence_length(std::string_view text, std::size_t at) {
    char32_t c = 0;
    const std::size_t length = storage::decode_utf8_at(text, at, c);
    if (length == 0) return 0;
    // Overlong forms, surrogates and values past U+10FFFF are not well-formed either.
    constexpr char32_t SMALLEST[] = {0, 0, 0x80, 0x800, 0x10000};
    // SMALLEST is indexed by the sequence length, so a length of 0 has to leave before this line
    // and the decoder may report 4 at most. As an example, the two bytes C0 AF carry the value
    // 0x2F, which is below SMALLEST[2] = 0x80, so that pair gives 0.
    if (c < SMALLEST[length] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return 0;
    return length;
}

std::optional<std::string> read_file_bytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::string bytes;
    char buffer[16 * 1024];
    // The last read usually comes up short and sets the stream's fail state although it delivered
    // bytes, so gcount is asked as well. A file of 20 KiB gives 16384 bytes, then 4096, then none,
    // which ends the loop.
    while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
        bytes.append(buffer, static_cast<std::size_t>(file.gcount()));
        // Checked after every block, so an oversized file is given up at most one buffer past the
        // limit instead of being read to its end. A file of exactly the limit is still accepted.
        if (bytes.size() > MAX_STORE_FILE_BYTES) return std::nullopt;
    }
    // Reaching the end sets the fail bit too, so only bad() tells a real read error from a normal
    // finish. Without this check a partly read file would pass as a whole one.
    if (file.bad()) return std::nullopt;
    return bytes;
}

std::optional<std::string> read_text_file(const std::filesystem::path& path) {
    auto text = read_file_bytes(path);
    if (!text || !storage::is_valid_utf8(*text)) return std::nullopt;
    return text;
}

// The pointer refers into `object` and copies nothing, so it is valid only while that value lives
// unchanged.
const std::string* json_string_member(const nlohmann::json& object, const char* name) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(name);
    return it != object.end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
}

std::string store_status_error(std::string_view store, int status) {
    return std::string(store) + " answered with an error (status " + std::to_string(status) + ").";
}

std::expected<SignInTokens, std::string> read_token_answer(const net::HttpResponse& answer, std::string_view store,
                                                           std::string_view rejected) {
    // With exceptions turned off, a body that is not JSON becomes a discarded value. That is no
    // object, so both lookups below give null, and a 200 with such a body ends as the status error
    // naming 200.
    const auto value = nlohmann::json::parse(answer.body, nullptr, false);
    if (answer.status == 400 || answer.status == 401) return std::unexpected(std::string(rejected));
    const std::string* access = json_string_member(value, "access_token");
    const std::string* refresh = json_string_member(value, "refresh_token");
    if (answer.status == 200 && access != nullptr && refresh != nullptr) return SignInTokens{*access, *refresh};
    return std::unexpected(store_status_error(store, answer.status));
}

}  // namespace velto::stores
