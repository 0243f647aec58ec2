#pragma once

// A small HTTP server on 127.0.0.1 for tests, one thread per connection.

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testsupport {

struct HttpRequest {
    std::string method;
    std::string path;     // with its query
    std::string headers;  // the raw header lines
    // The value of a header, case-insensitive by name; empty when absent.
    std::string header(const std::string& name) const;
};

struct HttpReply {
    enum class Kind {
        Respond,           // status, headers and the whole body, then close
        NeverAnswer,       // accepts and reads, answers nothing until the server ends
        HeadersThenStall,  // status, headers and half the body, then nothing until the server ends
    };
    Kind kind = Kind::Respond;
    std::string status = "200 OK";
    std::string contentType = "text/html; charset=utf-8";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

class LocalHttpServer {
public:
    explicit LocalHttpServer(std::function<HttpReply(const HttpRequest&)> handler);
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    int port() const { return port_; }
    // http://127.0.0.1:<port><path>
    std::string url(const std::string& path) const;
    std::vector<HttpRequest> requests() const;

private:
    void acceptLoop();
    void serve(int fd);

    std::function<HttpReply(const HttpRequest&)> handler_;
    int listenFd_ = -1;
    int wakePipe_[2] = {-1, -1};
    int port_ = 0;
    mutable std::mutex mutex_;
    std::vector<HttpRequest> requests_;
    std::vector<std::thread> connections_;
    std::thread acceptor_;
};

// A loopback port on which nothing listens, so a connection is refused.
int refusedPort();

}  // namespace testsupport
