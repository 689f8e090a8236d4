// The control interface on real sockets on the loopback, with a fake
// simulator: clients as curl or a script are (each in a thread of its own,
// blocking, while the test runs the server's event loop), Qt's WebSocket
// client for the events, and hostile ones: a 10 MB body, a body in chunks,
// an endless head, a thousand idle connections, slow requests, a WebSocket
// that never reads, requests without the key or from another site. The time
// limits run on a clock the test moves.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QWebSocket>
#include <fstream>
#include <future>

#include "../outputs/loopback.h"
#include "control/control_server.h"
#include "fake_target.h"

namespace vadrel::testing {
namespace {

using namespace std::chrono_literals;

bool send_all(const Descriptor& fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// One reply read whole (its head and Content-Length bytes), or what came
// before the connection closed or 5 s passed.
std::string read_reply(const Descriptor& fd) {
    std::string got;
    for (std::size_t want = std::string::npos; got.size() < want && readable(fd.get(), 5000);) {
        const std::string more = read_bytes(fd.get(), 65536, 0);
        if (more.empty()) break;
        got += more;
        const std::size_t end = got.find("\r\n\r\n"), length = got.find("Content-Length: ");
        if (end != std::string::npos && length < end) want = end + 4 + std::stoul(got.substr(length + 16));
    }
    return got;
}

int status_of(const std::string& reply) { return reply.size() > 12 ? std::stoi(reply.substr(9, 3)) : 0; }

// Runs `work` in a thread of its own while the event loop serves.
template <typename Work>
auto off_loop(Work work) {
    auto result = std::async(std::launch::async, std::move(work));
    EXPECT_TRUE(run_until([&] { return result.wait_for(0s) == std::future_status::ready; }));
    return result.get();
}

Descriptor connected(quint16 port, int receive_buffer = 0) {
    return client_of("127.0.0.1:" + std::to_string(port), receive_buffer);
}

std::string request(quint16 port, const std::string& bytes) {
    return off_loop([port, bytes] {
        const Descriptor fd = connected(port);
        send_all(fd, bytes);
        return read_reply(fd);
    });
}

std::string http(const char* method, const std::string& path, const std::string& body = {},
                 const std::string& extra = "Content-Type: application/json\r\n") {
    return std::string(method) + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

#if !defined(__has_feature)
#define __has_feature(x) 0
#endif
#if defined(__SANITIZE_ADDRESS__) || __has_feature(address_sanitizer)
constexpr bool kUnderAddressSanitizer = true;
#else
constexpr bool kUnderAddressSanitizer = false;
#endif

long resident_kb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return 0;
}

class ControlServerTest : public OnTheLoopback {
protected:
    FakeTarget target_;
    std::unique_ptr<ControlServer> server_;
    quint16 port_ = 0;

    // Starts server_ on `where`, its port in port_.
    void serve(ControlLimits limits = {}, ControlAddress where = {"127.0.0.1", 0}, const std::string& token = {}) {
        server_ = std::make_unique<ControlServer>(target_, limits, clock());
        const auto problem = heard(*server_).start(where, token);
        EXPECT_FALSE(problem) << *problem;
        port_ = static_cast<quint16>(std::stoi(server_->address().substr(server_->address().rfind(':') + 1)));
    }
    // The status of the reply to `bytes`, sent on a connection of its own.
    int status(const std::string& bytes) const { return status_of(request(port_, bytes)); }
};

const std::string get_state = http("GET", "/api/v1/stato");

TEST_F(ControlServerTest, RequestsOnOneConnectionAnsweredInTurn) {
    serve();
    const auto count = [](const std::string& replies) {
        std::size_t n = 0;
        for (std::size_t at = 0; (at = replies.find("HTTP/1.1 200", at)) != std::string::npos; ++at) ++n;
        return n;
    };
    const std::string replies = off_loop([port = port_, count] {
        const Descriptor fd = connected(port);
        // Two at once (pipelined), then one more on the same connection.
        send_all(fd, http("PATCH", "/api/v1/mezzi/1", R"({"rotta": 10})") + http("GET", "/api/v1/mezzi/1"));
        std::string got;
        while (count(got) < 2 && readable(fd.get())) got += read_bytes(fd.get(), 65536, 0);
        send_all(fd, http("GET", "/api/v1/mezzi/1"));
        while (count(got) < 3 && readable(fd.get())) got += read_bytes(fd.get(), 65536, 0);
        return got;
    });
    EXPECT_EQ(count(replies), 3u) << replies;
    EXPECT_EQ(target_.fleet.vehicle(1).course, 10);
}

TEST_F(ControlServerTest, OversizedRequestsRefusedBeforeTheirBody) {
    serve();
    const std::string ten_mb(10 * 1024 * 1024, ' ');
    const long before = resident_kb();
    const std::string large = off_loop([port = port_, &ten_mb] {
        const Descriptor fd = connected(port);
        const timeval wait{5, 0};  // a server that stops reading fails the test, not hangs it
        ::setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
        // The whole body, as a plain client sends it; the head apart, so that no copy of
        // the 10 MB on the client's side counts as the server's growth.
        send_all(fd, "PATCH /api/v1/mezzi/0 HTTP/1.1\r\nContent-Length: " + std::to_string(ten_mb.size()) + "\r\n\r\n");
        send_all(fd, ten_mb);
        return read_reply(fd);
    });
    const long grown = resident_kb() - before;
    EXPECT_EQ(status_of(large), 413) << large;
    EXPECT_NE(large.find("Connection: close"), std::string::npos);
    if (!kUnderAddressSanitizer) {  // its quarantine keeps freed reads resident
        EXPECT_LT(grown, 2048) << "the body is dropped as it comes, never kept";
    }
    const std::pair<const char*, std::string> rows[] = {
        {"body in chunks", "PATCH /api/v1/mezzi/0 HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n"},
        {"length beyond any number",
         "PATCH /api/v1/mezzi/0 HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n"},
        {"one byte over", "PATCH /api/v1/mezzi/0 HTTP/1.1\r\ncontent-length: 65537\r\n\r\n"},
        {"endless head", "GET /api/v1/stato HTTP/1.1\r\nX-Riempi: " + std::string(9000, 'x')},
        {"endless request line", "GET /" + std::string(9000, 'a')},
    };
    std::string statuses;
    for (const auto& [name, bytes] : rows) statuses += std::to_string(status(bytes)) + " ";
    EXPECT_EQ(statuses, "411 413 413 431 431 ");
    // 64 KB itself is taken.
    const std::string start = R"({"posizione": "45 N 9 E")";
    const std::string body = start + std::string(65536 - start.size() - 1, ' ') + "}";
    EXPECT_EQ(status(http("PATCH", "/api/v1/mezzi/0", body)), 200);
    EXPECT_EQ(status(get_state), 200) << "the server goes on";
}

// A route's file may pass 64 KB, up to its own limit; one such body is
// received at a time, another meanwhile is told to try again (503).
TEST_F(ControlServerTest, ARouteTakesALargerBodyOneAtATime) {
    ControlLimits limits;
    limits.route_body_limit = 256 * 1024;
    serve(limits);
    std::string csv = "lat,lon\n";
    for (int i = 0; csv.size() < 100 * 1024; ++i) csv += "45." + std::to_string(100000 + i) + ",9.0\n";
    const std::string put = http("PUT", "/api/v1/mezzi/0/percorso", csv, "Content-Type: text/csv\r\n");
    // A large body under way, its end held back: another gets 503 once the first is seen.
    const std::size_t held = put.find("\r\n\r\n") + 4 + 1000;
    Descriptor first = off_loop([port = port_, &put, held] {
        Descriptor fd = connected(port);
        send_all(fd, put.substr(0, held));
        return fd;
    });
    int second = 0;
    for (int tries = 0; tries < 50 && second != 503; ++tries) second = status(put);
    EXPECT_EQ(second, 503);
    const std::string reply = off_loop([&first, &put, held] {
        send_all(first, put.substr(held));
        return read_reply(first);
    });
    EXPECT_EQ(status_of(reply), 200) << "the first goes on";
    EXPECT_EQ(status(put), 200) << "and once it is done, the next";
}

TEST_F(ControlServerTest, ThousandIdleConnectionsBoundedAndClosed) {
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    if (files.rlim_max < 1200) GTEST_SKIP() << "needs 1200 open files";
    const rlimit raised{std::max<rlim_t>(files.rlim_cur, 2200), files.rlim_max};
    ::setrlimit(RLIMIT_NOFILE, &raised);
    serve();
    const sockaddr_in address{AF_INET, htons(port_), {htonl(INADDR_LOOPBACK)}, {}};
    std::vector<Descriptor> idle;
    for (int i = 0; i < 1000; ++i) {
        idle.emplace_back(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        ::connect(idle.back().get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    }
    const ControlListener& listener = *server_->listener();
    EXPECT_TRUE(run_until([&] { return listener.evicted() >= 1000 - 64; }));
    EXPECT_EQ(server_->connection_count(), 64u) << "the cap";
    EXPECT_EQ(listener.refused(), 0) << "idle ones make room";
    // A real client still gets its answer, the newest of the idle ones its place.
    EXPECT_EQ(status(get_state), 200);
    now_ += 30s;
    server_->check_time_limits();
    EXPECT_EQ(server_->connection_count(), 0u) << "closed by the idle limit";
    idle.clear();
    ::setrlimit(RLIMIT_NOFILE, &files);
}

TEST_F(ControlServerTest, SlowRequestsHoldTheirPlacesOnlyUntilTheTimeLimit) {
    ControlLimits limits;
    limits.max_connections = 2;
    serve(limits);
    // Two clients that begin a request and never finish it.
    const Descriptor first = connected(port_), second = connected(port_);
    send_all(first, "PATCH /api/v1/mezzi/0 HTTP/1.1\r\nContent-Length: 20\r\n\r\n{\"rot");
    send_all(second, "GET /api/v1/sta");
    ASSERT_TRUE(run_until([&] { return server_->connection_count() == 2 && server_->listener()->timed_out() == 0; }));
    QCoreApplication::processEvents();
    const std::string third = request(port_, get_state);
    EXPECT_EQ(status_of(third), 503) << third;
    for (const auto& [later, left] : {std::pair(9s, 2u), std::pair(1s, 0u)}) {
        now_ += later;
        server_->check_time_limits();
        EXPECT_EQ(server_->connection_count(), left);
    }
    EXPECT_EQ(read_to_end(first), "") << "closed";
    EXPECT_EQ(status(get_state), 200);
}

TEST_F(ControlServerTest, KeyAskedBeyondTheLoopback) {
    ControlServer bare(target_);
    const auto refused = bare.start({"0.0.0.0", 0});
    EXPECT_NE(refused.value_or("").find("vadrel.token"), std::string::npos);
    EXPECT_FALSE(bare.listening());

    serve({}, {"0.0.0.0", 0}, "chiave-di-prova-1234567890");
    const std::pair<const char*, int> rows[] = {
        {"Authorization: Basic chiave-di-prova-1234567890\r\n", 401},
        {"Authorization: Bearer chiave-di-prova-1234567890\r\n", 200},
        {"Authorization: BEARER chiave-di-prova-1234567890\r\n", 200},
    };
    for (const auto& [authorization, wanted] : rows) {
        const std::string reply =
            request(port_, http("PATCH", "/api/v1/mezzi/0", R"({"rotta": 1})",
                               std::string("Content-Type: application/json\r\nHost: 10.0.0.1\r\n") + authorization));
        EXPECT_EQ(status_of(reply), wanted) << authorization;
        EXPECT_EQ(reply.find("WWW-Authenticate: Bearer") != std::string::npos, wanted == 401) << authorization;
    }
    EXPECT_EQ(status(http("GET", "/api/v1/nulla")), 401) << "no route told without the key";
    EXPECT_EQ(target_.changes, 2);
}

TEST_F(ControlServerTest, LoopbackAnswersOnlyLocalNamesAndNoOtherSite) {
    serve();
    const std::pair<const char*, int> rows[] = {
        {"Host: localhost:8080\r\n", 200},
        {"Host: [::1]:8080\r\n", 200},
        {"", 200},
        {"Host: attacker.example:8080\r\n", 403},
        {"Host: 127.0.0.1\r\nOrigin: http://attacker.example\r\n", 403},
        {"Host: 127.0.0.1\r\nOrigin: http://localhost:3000\r\n", 200},
    };
    for (const auto& [headers, wanted] : rows) {
        EXPECT_EQ(status(std::string("GET /api/v1/stato HTTP/1.1\r\n") + headers + "\r\n"), wanted) << headers;
    }
    EXPECT_NE(request(port_, get_state).find("Content-Type: application/json"), std::string::npos);
}

const std::string upgrade = "GET /api/v1/eventi HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: Upgrade\r\n"
                            "Upgrade: websocket\r\nSec-WebSocket-Version: 13\r\n"
                            "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n";

TEST_F(ControlServerTest, EventsRefusedToOtherSitesAndPastTheCapUntilOneLeaves) {
    ControlLimits limits;
    limits.max_event_clients = 1;
    serve(limits);
    const QUrl url(QString::fromStdString("ws://" + server_->address() + "/api/v1/eventi"));
    QWebSocket page(QStringLiteral("http://attacker.example")), first;
    page.open(url);
    ASSERT_TRUE(run_until([&] { return page.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(server_->event_client_count(), 0u);
    first.open(url);
    ASSERT_TRUE(run_until([&] { return server_->event_client_count() == 1; }));
    EXPECT_EQ(status_of(request(port_, upgrade)), 503);
    first.close();
    EXPECT_TRUE(run_until([&] { return server_->event_client_count() == 0; })) << "one that leaves makes room";
    limits.max_event_clients = 0;
    serve(limits);
    EXPECT_EQ(status_of(request(port_, upgrade)), 503) << "a cap of none admits none";
}

TEST_F(ControlServerTest, EventClientThatNeverReadsSkippedThenClosed) {
    serve();
    const Descriptor fd = connected(port_, 4096);
    send_all(fd, upgrade);
    ASSERT_TRUE(run_until([&] { return server_->event_client_count() == 1; }));
    const std::string big(256 * 1024, 'x');
    // Until the kernel's buffers are full and the second's message stays in
    // the socket: three seconds skipped in a row.
    for (int second = 0, in_a_row = 0; second < 200 && in_a_row < 3; ++second) {
        const long long before = server_->events_skipped();
        server_->publish(big, {});
        in_a_row = server_->events_skipped() > before ? in_a_row + 1 : 0;
        QCoreApplication::processEvents();
    }
    EXPECT_GT(server_->events_skipped(), 2) << "a full socket skips the second";
    EXPECT_EQ(server_->event_client_count(), 1u);
    now_ += 30s;
    server_->publish(big, {});
    EXPECT_EQ(server_->event_client_count(), 0u);
    EXPECT_NE(events_.back().find("non legge da 30 s"), std::string::npos);
}

}  // namespace
}  // namespace vadrel::testing
