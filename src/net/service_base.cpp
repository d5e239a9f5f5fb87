// Reading a service base from the environment: https anywhere, plain http only on this machine.
#include "net/service_base.hpp"

#include "logging/logging.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace velto::net {

namespace {

// Only `text` is lowered, so `prefix` must be given in lower case.
bool starts_with_nocase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return a == static_cast<char>(std::tolower(static_cast<unsigned char>(b)));
           });
}

// Empty text is refused, which rules out a port of "host:" and an address part of "127..1".
bool all_digits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_loopback_ipv4(std::string_view host) {
    int parts = 0;
    std::string_view first;
    while (true) {
        const auto dot = host.find('.');
        const std::string_view part = host.substr(0, dot);
        // The order matters: std::stoi sees one to three digits only, so it cannot throw.
        if (!all_digits(part) || part.size() > 3 || std::stoi(std::string(part)) > 255) return false;
        if (parts++ == 0) first = part;
        if (dot == std::string_view::npos) break;
        host.remove_prefix(dot + 1);
    }
    return parts == 4 && first == "127";
}

// An IPv6 host must still carry its brackets, and only the short spelling "[::1]" matches.
bool is_loopback(std::string_view host) {
    std::string lower(host);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower == "localhost" || lower == "[::1]" || is_loopback_ipv4(lower);
}

// A colon is allowed only within brackets, so a bare "::1" is refused.
bool is_host_name(std::string_view host) {
    if (host.starts_with('[')) return host.size() > 2 && host.ends_with(']');
    return !host.empty() && std::all_of(host.begin(), host.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '-' || c == '.';
    });
}

}  // namespace

std::optional<std::string> accepted_service_base(std::string_view text) {
    bool secure = false;
    std::size_t scheme_length = 0;
    if (starts_with_nocase(text, "https://")) {
        secure = true;
        scheme_length = 8;
    } else if (starts_with_nocase(text, "http://")) {
        scheme_length = 7;
    } else {
        return std::nullopt;
    }
    // With "@" refused, everything between the scheme and the next slash is host and port, so the
    // loopback check below looks at the real host.
    if (text.find_first_of("?#@ \t\r\n") != std::string_view::npos) return std::nullopt;
    const std::string_view rest = text.substr(scheme_length);
    const std::string_view authority = rest.substr(0, rest.find('/'));
    std::string_view host = authority;
    const auto bracket = authority.rfind(']');
    const auto colon = authority.rfind(':');
    // A colon starts a port only after the closing bracket: "[::1]:8080" splits into "[::1]" and
    // "8080", while "[::1]" has no port.
    if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
        if (!all_digits(authority.substr(colon + 1))) return std::nullopt;
        host = authority.substr(0, colon);
    }
    if (!is_host_name(host)) return std::nullopt;
    if (!secure && !is_loopback(host)) return std::nullopt;
    // The host is known to be non-empty here, so trimming slashes stops before it reaches the
    // scheme.
    std::string base(text);
    while (base.ends_with('/')) base.pop_back();
    return base;
}

// An unset or empty variable gives `builtin` silently, a refused one gives it with a warning;
// `builtin` itself is returned unchecked and untrimmed.
std::string service_base(const char* variable, std::string_view builtin) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') return std::string(builtin);
    if (auto base = accepted_service_base(value)) return *base;
    // The value is an address the person set, not a secret; it is shown so the mistake can be seen.
    logging::target("velto::net")
        .warn("{} is not an https address, nor http on this machine; using {} instead", variable, builtin);
    return std::string(builtin);
}

}  // namespace velto::net
