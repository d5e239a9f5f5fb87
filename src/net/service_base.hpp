// The base addresses of outside services, each one overridable from the environment so that
// whole-program runs can be pointed at loopback servers.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velto::net {

/// `text` as a service base when it is acceptable: an https address with a host, or an http
/// address whose host is a loopback one (127.x.x.x, "localhost", "[::1]"); no user, query or
/// fragment. Trailing "/" characters are dropped. None otherwise.
std::optional<std::string> accepted_service_base(std::string_view text);

/// The base named by the environment variable `variable` when it is set and acceptable, else
/// `builtin`. A refused value is logged (target "velto::net") and the built-in base is used.
std::string service_base(const char* variable, std::string_view builtin);

}  // namespace velto::net
