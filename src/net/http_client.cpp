// The HTTP client on libcurl. Redirects are followed here rather than inside libcurl so that each
// hop gets the proxy of its own scheme, the 10-hop limit and the http/https rule hold exactly, and
// credentials never travel to another origin.
#include "net/http_client.hpp"

#include "net/service_base.hpp"
#include "platform/long_threads.hpp"

#include <curl/curl.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <vector>

namespace velto::net {

namespace {

constexpr const char* USER_AGENT_HEADER = "user-agent: Velto/0.1.0";
constexpr const char* ACCEPT_HEADER = "accept: */*";
constexpr std::chrono::milliseconds REQUEST_TIMEOUT{30'000};
constexpr int MAX_REDIRECTS = 10;

constexpr std::string_view BUILDER_ERROR = REFUSED_REQUEST_ERROR;
constexpr std::string_view SEND_ERROR = "error sending request";
constexpr std::string_view REDIRECT_ERROR = REFUSED_REDIRECT_ERROR;
constexpr std::string_view BODY_ERROR = "request or response body error";
constexpr std::string_view DECODE_ERROR = "error decoding response body";

// The address as error texts show it: without the user information, the query and the fragment,
// where names, passwords, keys and tokens travel.
std::string shown_address(std::string_view address) {
    address = address.substr(0, address.find_first_of("?#"));
    const std::size_t scheme_end = address.find("://");
    if (scheme_end == std::string_view::npos) return std::string(address);
    const std::size_t host = scheme_end + 3;
    const std::string_view authority = address.substr(host, address.find('/', host) - host);
    const std::size_t at = authority.rfind('@');
    if (at == std::string_view::npos) return std::string(address);
    return fmt::format("{}{}", address.substr(0, host), address.substr(host + at + 1));
}

std::string failure(std::string_view kind, std::string_view address) {
    return fmt::format("{} for url ({})", kind, shown_address(address));
}

std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
}

std::optional<std::string> first_of(std::initializer_list<const char*> names) {
    for (const char* name : names) {
        if (auto value = environment(name)) return value;
    }
    return std::nullopt;
}

// The proxy for one hop, from the environment in either case. libcurl reads only lower-case
// http_proxy for plain http; Velto is no CGI program, so HTTP_PROXY counts as well. An empty text
// tells libcurl to use none.
std::string proxy_for(std::string_view scheme) {
    auto proxy = scheme == "https" ? first_of({"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
                                   : first_of({"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"});
    return proxy.value_or(std::string());
}


// A parsed address; libcurl's URL parser, so the addresses followed are the ones it would send.
class Url {
public:
    static std::optional<Url> parse(std::string_view text) {
        Url url;
        if (url.handle_ == nullptr || !url.set(text)) return std::nullopt;
        return url;
    }

    /// The address that `reference` (absolute or relative, from a "location" header) points at.
    std::optional<Url> resolve(std::string_view reference) const {
        Url next(curl_url_dup(handle_));
        if (next.handle_ == nullptr || !next.set(reference)) return std::nullopt;
        return next;
    }

    std::string text() const { return part(CURLUPART_URL); }
    std::string scheme() const { return part(CURLUPART_SCHEME); }

    /// https anywhere; plain http only to this machine, where the test servers listen.
    bool allowed() const {
        const std::string s = scheme();
        if (s == "https") return true;
        if (s != "http") return false;
        std::string host = part(CURLUPART_HOST);
        if (host.starts_with('[') && !host.ends_with(']')) return false;
        return is_loopback_host(host);
    }

    bool same_origin(const Url& other) const {
        return scheme() == other.scheme() && part(CURLUPART_HOST) == other.part(CURLUPART_HOST) &&
               part(CURLUPART_PORT, CURLU_DEFAULT_PORT) == other.part(CURLUPART_PORT, CURLU_DEFAULT_PORT);
    }

    Url(Url&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    Url& operator=(Url&& other) noexcept {
        std::swap(handle_, other.handle_);
        return *this;
    }
    Url(const Url&) = delete;
    Url& operator=(const Url&) = delete;
    ~Url() { curl_url_cleanup(handle_); }

private:
    Url() : handle_(curl_url()) {}
    explicit Url(CURLU* handle) : handle_(handle) {}

    bool set(std::string_view text) {
        const std::string copy(text);
        return curl_url_set(handle_, CURLUPART_URL, copy.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK;
    }

    std::string part(CURLUPart which, unsigned flags = 0) const {
        char* value = nullptr;
        if (curl_url_get(handle_, which, &value, flags) != CURLUE_OK || value == nullptr) return {};
        std::string out(value);
        curl_free(value);
        return out;
    }

    CURLU* handle_ = nullptr;
};

struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, SlistDeleter>;

struct Request {
    bool post = false;
    std::vector<std::string> headers;  // the request's own, "name: value"
    std::string body;
    std::size_t max_body = JSON_BODY_LIMIT;
};

// What one hop brought back, filled by libcurl's callbacks.
struct Hop {
    std::size_t max_body = 0;
    std::string body;
    bool over_limit = false;
    bool head_done = false;  // the final (non-1xx) response head has arrived
    long head_status = 0;
    std::optional<std::string> location;
    std::optional<std::string> retry_after;
};

std::string_view trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

bool header_is(std::string_view line, std::string_view name) {
    if (line.size() <= name.size() || line[name.size()] != ':') return false;
    return std::equal(name.begin(), name.end(), line.begin(), [](char a, char b) {
        return a == (b >= 'A' && b <= 'Z' ? static_cast<char>(b - 'A' + 'a') : b);
    });
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto& hop = *static_cast<Hop*>(user);
    const std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        // A new response head (after a 1xx one): forget what the last head said.
        hop.location.reset();
        hop.retry_after.reset();
        const auto space = line.find(' ');
        hop.head_status = space == std::string_view::npos ? 0 : std::strtol(line.data() + space + 1, nullptr, 10);
    } else if (trim(line).empty()) {
        if (hop.head_status >= 200) hop.head_done = true;
    } else if (header_is(line, "location")) {
        hop.location = std::string(trim(line.substr(9)));
    } else if (header_is(line, "retry-after")) {
        hop.retry_after = std::string(trim(line.substr(12)));
    }
    return size * count;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& hop = *static_cast<Hop*>(user);
    const std::size_t n = size * count;
    if (n > hop.max_body - hop.body.size()) {
        hop.over_limit = true;
        return 0;  // makes libcurl stop with CURLE_WRITE_ERROR
    }
    hop.body.append(data, n);
    return n;
}

bool is_redirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Called by libcurl while a transfer runs (at least once a second, also while it waits for the
// server); a non-zero answer ends the transfer.
// Whether a request must end now: its client's flag is set, or Velto is closing, which ends every
// request whichever flag its client was given.
bool stopped(const std::atomic<bool>* abort) {
    return (abort != nullptr && abort->load()) || platform::program_closing().requested();
}

int on_progress(void* abort, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return stopped(static_cast<const std::atomic<bool>*>(abort)) ? 1 : 0;
}

class CurlClient final : public HttpGet {
public:
    explicit CurlClient(const std::atomic<bool>* abort) : abort_(abort) {}
    CurlClient(const CurlClient&) = delete;
    CurlClient& operator=(const CurlClient&) = delete;
    ~CurlClient() override {
        for (CURL* easy : idle_) curl_easy_cleanup(easy);
    }

    /// Checks that libcurl can make a handle at all, so a broken set-up fails when building.
    bool usable() {
        CURL* easy = take();
        if (easy == nullptr) return false;
        give_back(easy);
        return true;
    }

protected:
    HttpResult get(std::string_view address, std::size_t max_body) override {
        Request request;
        request.max_body = max_body;
        return send(address, std::move(request));
    }

    HttpResult get_bearer(std::string_view address, std::string_view token, std::size_t max_body) override {
        Request request;
        request.headers.push_back(fmt::format("authorization: Bearer {}", token));
        request.max_body = max_body;
        return send(address, std::move(request));
    }

    HttpResult post_form(std::string_view address, std::string_view user, std::optional<std::string_view> password,
                         const FormPairs& fields, std::size_t max_body) override {
        const std::string credentials = fmt::format("{}:{}", user, password.value_or(std::string_view()));
        Request request;
        request.post = true;
        request.headers = {"authorization: Basic " + base64_encode(credentials),
                           "content-type: application/x-www-form-urlencoded"};
        request.body = encode_form_body(fields);
        request.max_body = max_body;
        return send(address, std::move(request));
    }

private:
    // Idle handles keep their connections open for the next request of any thread.
    CURL* take() {
        {
            std::lock_guard lock(mutex_);
            if (!idle_.empty()) {
                CURL* easy = idle_.back();
                idle_.pop_back();
                return easy;
            }
        }
        return curl_easy_init();
    }

    void give_back(CURL* easy) {
        std::lock_guard lock(mutex_);
        idle_.push_back(easy);
    }

    HttpResult send(std::string_view address, Request request) {
        auto url = Url::parse(address);
        if (!url) return std::unexpected(std::string(BUILDER_ERROR));
        if (!url->allowed()) return std::unexpected(failure(BUILDER_ERROR, url->text()));
        // A token that carries a line break would add headers of its own to the request.
        for (const auto& line : request.headers) {
            if (line.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
                return std::unexpected(failure(BUILDER_ERROR, url->text()));
            }
        }
        CURL* easy = take();
        if (easy == nullptr) return std::unexpected(failure(BUILDER_ERROR, url->text()));
        auto result = follow(easy, std::move(*url), std::move(request));
        give_back(easy);
        return result;
    }

    HttpResult follow(CURL* easy, Url url, Request request) {
        const auto deadline = std::chrono::steady_clock::now() + REQUEST_TIMEOUT;
        for (int redirects = 0;; ++redirects) {
            const std::string address = url.text();
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left <= std::chrono::milliseconds::zero() || stopped(abort_))
                return std::unexpected(failure(SEND_ERROR, address));

            Hop hop;
            hop.max_body = request.max_body;
            if (auto failed = perform(easy, address, url.scheme(), request, left, hop, abort_)) {
                return std::unexpected(std::move(*failed));
            }
            long status = 0;
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);

            if (is_redirect(status) && hop.location) {
                if (redirects == MAX_REDIRECTS) return std::unexpected(failure(REDIRECT_ERROR, address));
                auto next = url.resolve(*hop.location);
                if (!next || !next->allowed()) {
                    return std::unexpected(failure(REDIRECT_ERROR, address));
                }
                // 303 always, and 301/302 after a POST, go on as a GET without the form.
                if (status == 303 || (request.post && (status == 301 || status == 302))) {
                    request.post = false;
                    request.body.clear();
                    std::erase_if(request.headers, [](const std::string& h) { return header_is(h, "content-type"); });
                }
                if (!url.same_origin(*next)) {
                    std::erase_if(request.headers, [](const std::string& h) { return header_is(h, "authorization"); });
                }
                url = std::move(*next);
                continue;
            }

            HttpResponse response;
            response.status = static_cast<std::uint16_t>(status);
            if (hop.retry_after) response.retry_after = parse_retry_after(*hop.retry_after);
            response.body = std::move(hop.body);
            return response;
        }
    }

    // Sends one hop; returns the error text when it failed.
    static std::optional<std::string> perform(CURL* easy, const std::string& address, std::string_view scheme,
                                              const Request& request, std::chrono::milliseconds left, Hop& hop,
                                              const std::atomic<bool>* abort) {
        HeaderList headers;
        const auto add = [&headers](const char* line) {
            curl_slist* grown = curl_slist_append(headers.get(), line);
            if (grown == nullptr) return false;
            (void)headers.release();
            headers.reset(grown);
            return true;
        };
        bool built = add(USER_AGENT_HEADER) && add(ACCEPT_HEADER);
        for (const auto& line : request.headers) built = built && add(line.c_str());
        // libcurl would otherwise ask large POSTs to wait for "100 Continue".
        if (request.post) built = built && add("Expect:");
        if (!built) return failure(BUILDER_ERROR, address);

        const std::string proxy = proxy_for(scheme);
        const auto no_proxy = first_of({"no_proxy", "NO_PROXY"});

        // The reset keeps the handle's open connections and caches; everything else is set anew.
        curl_easy_reset(easy);
        curl_easy_setopt(easy, CURLOPT_VERBOSE, 0L);
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_URL, address.c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
        curl_easy_setopt(easy, CURLOPT_PROXY, proxy.c_str());
        curl_easy_setopt(easy, CURLOPT_NOPROXY, no_proxy ? no_proxy->c_str() : nullptr);
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.get());
        if (request.post) {
            curl_easy_setopt(easy, CURLOPT_POST, 1L);
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.c_str());
        } else {
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        }
        // A declared length over the limit is refused before any of the body is read.
        const auto file_limit = std::min<std::size_t>(request.max_body, std::numeric_limits<curl_off_t>::max());
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(file_limit));
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, &hop);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &hop);
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, on_progress);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(abort));
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);

        const CURLcode code = curl_easy_perform(easy);
        // The handle must not keep pointers into this hop or its header list.
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, nullptr);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, nullptr);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, nullptr);
        if (code == CURLE_OK) return std::nullopt;
        if (code == CURLE_URL_MALFORMAT || code == CURLE_UNSUPPORTED_PROTOCOL) return failure(BUILDER_ERROR, address);
        if (code == CURLE_BAD_CONTENT_ENCODING) return failure(DECODE_ERROR, address);
        if (code == CURLE_FILESIZE_EXCEEDED || hop.over_limit) return failure(BODY_LIMIT_ERROR, address);
        if (hop.head_done) return failure(BODY_ERROR, address);
        return failure(SEND_ERROR, address);
    }

    const std::atomic<bool>* abort_;
    std::mutex mutex_;
    std::vector<CURL*> idle_;
};

}  // namespace

std::expected<std::unique_ptr<HttpGet>, std::string> build_http_client(const std::atomic<bool>* abort) {
    static const CURLcode global = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (global != CURLE_OK) return std::unexpected(std::string(BUILDER_ERROR));
    auto client = std::make_unique<CurlClient>(abort);
    if (!client->usable()) return std::unexpected(std::string(BUILDER_ERROR));
    return client;
}

std::optional<std::uint64_t> parse_retry_after(std::string_view value) {
    if (value.starts_with('+')) value.remove_prefix(1);
    if (value.empty()) return std::nullopt;
    std::uint64_t seconds = 0;
    for (const char c : value) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (seconds > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
        seconds = seconds * 10 + digit;
    }
    return seconds;
}

}  // namespace velto::net
