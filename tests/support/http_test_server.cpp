// The loopback HTTP test server: one thread accepts, one thread serves each connection; a pipe
// wakes every poll() when the server stops, so nothing waits on a timer.
#include "support/http_test_server.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace velto::testing {

namespace {

// serve() tests this before each further read, so a head of exactly 65536 bytes without its blank
// line still gets one more read, and 65537 ends the connection.
constexpr std::size_t MAX_HEAD = 64 * 1024;

// Folds only ASCII A to Z, whatever the locale. Lengths must match too: "Content-Length" equals
// "content-length" but not "content".
bool same_name(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

// A status not listed still gets a word, so the status line keeps its three parts: 206 goes out as
// "206 Status".
std::string_view reason(int status) {
    switch (status) {
        case 200: return "OK";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 303: return "See Other";
        case 307: return "Temporary Redirect";
        case 308: return "Permanent Redirect";
        case 404: return "Not Found";
        case 429: return "Too Many Requests";
        case 500: return "Internal Server Error";
        default: return "Status";
    }
}

// The result is a view into the caller's text, so it must be copied before that text changes. Text
// of nothing but blanks gives an empty view.
std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// Parses a request head (without its closing blank line); false when it is not HTTP.
bool parse_head(std::string_view head, HttpTestRequest& request) {
    // With no headers there is no CRLF left in the head: line_end is npos, the request line is the
    // whole head and the loop below is skipped.
    auto line_end = head.find("\r\n");
    std::string_view line = head.substr(0, line_end);
    const auto first = line.find(' ');
    // When no first space was found, first + 1 wraps to 0 and this search is still well defined;
    // the test below rejects the line.
    const auto second = line.find(' ', first + 1);
    if (first == std::string_view::npos || second == std::string_view::npos) return false;
    request.method = line.substr(0, first);
    // For "GET /a?x=1 HTTP/1.1" the spaces are at 3 and 10, so the target is the 10 - 3 - 1 = 6
    // characters from position 4.
    request.target = line.substr(first + 1, second - first - 1);
    request.version = line.substr(second + 1);
    // Each pass moves line_end to the next CRLF. The last header has none after it, so it takes
    // the rest of the head and ends the loop.
    while (line_end != std::string_view::npos) {
        const auto start = line_end + 2;
        line_end = head.find("\r\n", start);
        line = head.substr(start, line_end == std::string_view::npos ? std::string_view::npos : line_end - start);
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        // Repeated names stay as separate entries in the order sent; header() returns the first of
        // them.
        request.headers.emplace_back(std::string(line.substr(0, colon)), std::string(trim(line.substr(colon + 1))));
    }
    return true;
}

// The scripted headers go out unchanged. A Content-Length among them is kept even when it differs
// from the body's size, which lets a test announce a false length.
std::string response_head(const HttpTestResponse& response) {
    std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " + std::string(reason(response.status)) + "\r\n";
    bool has_length = false;
    for (const auto& [name, value] : response.headers) {
        head += name + ": " + value + "\r\n";
        has_length = has_length || same_name(name, "content-length");
    }
    if (response.chunked) {
        head += "Transfer-Encoding: chunked\r\n";
    } else if (!has_length) {
        head += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
    }
    return head + "\r\n";
}

}  // namespace

std::string HttpTestRequest::path() const { return target.substr(0, target.find('?')); }

// Gives a copy of the value; nullopt tells a missing header from one with an empty value.
std::optional<std::string> HttpTestRequest::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (same_name(key, name)) return value;
    }
    return std::nullopt;
}

HttpTestResponse HttpTestResponse::text(int status, std::string body) {
    return {.status = status, .headers = {{"Content-Type", "text/plain"}}, .body = std::move(body)};
}

// The empty body makes response_head() add "Content-Length: 0", so the client knows the answer is
// complete without waiting for more.
HttpTestResponse HttpTestResponse::redirect(int status, std::string location) {
    return {.status = status, .headers = {{"Location", std::move(location)}}, .body = {}};
}

// Shared by the test's thread, the acceptor and the connection threads. The handler, the
// descriptors and the port are set before the acceptor starts and only read while threads run, so
// they need no lock. The mutex guards the four containers below it; the destructor reads the last
// two without it, after joining the acceptor.
struct HttpTestServer::State {
    Handler handler;
    int listen_fd = -1;
    int wake[2] = {-1, -1};  // written once when the server stops
    std::uint16_t port = 0;
    std::thread acceptor;

    mutable std::mutex mutex;
    std::map<std::string, HttpTestResponse> routes;
    std::vector<HttpTestRequest> requests;
    std::vector<std::thread> connections;
    std::vector<int> connection_fds;

    // Waits until `fd` is ready for `events`; false once the server stops or the socket fails.
    bool wait(int fd, short events) const {
        // The stop byte is never read out of the pipe, so the pipe stays readable and wakes every
        // waiting thread, and also any that calls poll() later.
        pollfd fds[2] = {{fd, events, 0}, {wake[0], POLLIN, 0}};
        while (true) {
            const int n = ::poll(fds, 2, -1);
            if (n < 0 && errno == EINTR) continue;
            // The wake pipe is tested first, so stopping wins even when the socket is ready too.
            if (n < 0 || fds[1].revents != 0) return false;
            // A hang-up or an error counts as ready: the send or recv that follows then reports
            // it.
            return (fds[0].revents & (events | POLLHUP | POLLERR)) != 0;
        }
    }

    bool send_all(int fd, std::string_view data) const {
        while (!data.empty()) {
            if (!wait(fd, POLLOUT)) return false;
            // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE
            // that would end the test program. MSG_DONTWAIT keeps all blocking in wait(), where a
            // stop is noticed. The call may take only part of the data, hence the loop.
            const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            if (n <= 0) return false;
            data.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }

    // Reads more bytes into `buffer`; false at the end of the stream or when stopping.
    bool receive(int fd, std::string& buffer) const {
        char chunk[16 * 1024];
        while (true) {
            if (!wait(fd, POLLIN)) return false;
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            // Zero means that the client has closed its side.
            if (n <= 0) return false;
            buffer.append(chunk, static_cast<std::size_t>(n));
            return true;
        }
    }

    // The request is recorded before its answer is sent, so a client that holds the answer can
    // count on finding its request in requests(). A route wins over the handler and is copied
    // under the lock. The lock is released before the handler runs, so a handler may call route()
    // or requests() and a slow one does not hold up other connections.
    HttpTestResponse answer(const HttpTestRequest& request) {
        {
            std::lock_guard lock(mutex);
            requests.push_back(request);
            if (auto it = routes.find(request.path()); it != routes.end()) return it->second;
        }
        if (handler) return handler(request);
        return HttpTestResponse::text(404, "not found");
    }

    bool send_response(int fd, const HttpTestResponse& response) const {
        if (!send_all(fd, response_head(response))) return false;
        if (!response.chunked) return send_all(fd, response.body);
        constexpr std::size_t CHUNK = 64 * 1024;
        char size_line[32];
        for (std::size_t at = 0; at < response.body.size(); at += CHUNK) {
            const std::string_view part_of_body = std::string_view(response.body).substr(at, CHUNK);
            const int length = std::snprintf(size_line, sizeof size_line, "%zx\r\n", part_of_body.size());
            if (!send_all(fd, std::string_view(size_line, static_cast<std::size_t>(length))) ||
                !send_all(fd, part_of_body) || !send_all(fd, "\r\n")) {
                return false;
            }
        }
        return send_all(fd, "0\r\n\r\n");
    }

    // Serves requests one after another on the same connection. The buffer outlives each request,
    // since one read may bring the end of one request together with the start of the next.
    void serve(int fd) {
        std::string buffer;
        while (true) {
            std::size_t head_end;
            while ((head_end = buffer.find("\r\n\r\n")) == std::string::npos) {
                if (buffer.size() > MAX_HEAD || !receive(fd, buffer)) return;
            }
            HttpTestRequest request;
            if (!parse_head(std::string_view(buffer).substr(0, head_end), request)) return;
            // The 4 takes the blank line's "\r\n\r\n" away with the head, leaving the body at the
            // front of the buffer.
            buffer.erase(0, head_end + 4);
            const std::string declared = request.header("content-length").value_or("0");
            std::size_t length = 0;
            // The number must fill the whole value: "12x" stops at the x and ends the connection,
            // as do an empty value and a negative one. A missing header was read as "0", a request
            // without a body.
            const auto [end, error] = std::from_chars(declared.data(), declared.data() + declared.size(), length);
            if (error != std::errc() || end != declared.data() + declared.size()) return;
            while (buffer.size() < length) {
                if (!receive(fd, buffer)) return;
            }
            request.body = buffer.substr(0, length);
            // Bytes beyond the declared length belong to the next request and stay.
            buffer.erase(0, length);
            if (!send_response(fd, answer(request))) return;
            // The connection stays open unless the client asked to close it, and then closes only
            // after the answer has gone out.
            if (same_name(request.header("connection").value_or(""), "close")) return;
        }
    }

    void accept_loop() {
        while (wait(listen_fd, POLLIN)) {
            const int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            // A response goes out as a head and a body; without this each one waits for a delayed ACK.
            const int on = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            std::lock_guard lock(mutex);
            connection_fds.push_back(fd);
            // The thread shuts its socket down, so the client sees the end, but leaves the closing
            // to the destructor. Until then the descriptor's number cannot be given to another
            // file, so the list never names a stranger's.
            connections.emplace_back([this, fd] {
                serve(fd);
                ::shutdown(fd, SHUT_RDWR);
            });
        }
    }
};

HttpTestServer::HttpTestServer(Handler handler) : state_(std::make_unique<State>()) {
    state_->handler = std::move(handler);
    if (::pipe2(state_->wake, O_CLOEXEC) != 0) throw std::runtime_error("cannot make the server's wake pipe");
    state_->listen_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free one; getsockname() below writes the chosen port back into
    // the address.
    address.sin_port = 0;
    socklen_t size = sizeof address;
    if (state_->listen_fd < 0 || ::bind(state_->listen_fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(state_->listen_fd, 64) != 0 ||
        ::getsockname(state_->listen_fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    state_->port = ntohs(address.sin_port);
    // Started last, when every field the thread reads is set. The plain pointer stays valid
    // because State lives on the heap and the destructor joins the thread before letting it go.
    state_->acceptor = std::thread([state = state_.get()] { state->accept_loop(); });
}

// The order matters: wake the threads, join the acceptor so that the list of connections stops
// growing, join the connections, and only then close the descriptors they were using. A handler
// that does not return keeps the destructor waiting.
HttpTestServer::~HttpTestServer() {
    const char stop = 1;
    (void)!::write(state_->wake[1], &stop, 1);
    state_->acceptor.join();
    // No new connection threads can start once the acceptor has ended.
    for (auto& thread : state_->connections) thread.join();
    for (const int fd : state_->connection_fds) ::close(fd);
    ::close(state_->listen_fd);
    ::close(state_->wake[0]);
    ::close(state_->wake[1]);
}

std::uint16_t HttpTestServer::port() const { return state_->port; }

// The path is appended as it stands, so it needs its own leading slash.
std::string HttpTestServer::url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(state_->port) + std::string(path);
}

// A second call for the same path replaces the first. It may be called while the server runs;
// answers already under way keep their own copy.
void HttpTestServer::route(const std::string& path, HttpTestResponse response) {
    std::lock_guard lock(state_->mutex);
    state_->routes[path] = std::move(response);
}

// A snapshot taken under the lock; requests that arrive later do not appear in it.
std::vector<HttpTestRequest> HttpTestServer::requests() const {
    std::lock_guard lock(state_->mutex);
    return state_->requests;
}

// The socket is bound but never listens, which is enough to make the system assign a port. Once it
// is closed nothing reserves the number.
std::uint16_t unused_loopback_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        throw std::runtime_error("cannot take a loopback port");
    }
    ::close(fd);
    return ntohs(address.sin_port);
}

}  // namespace velto::testing
