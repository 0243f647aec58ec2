#include "SaverTestSupport.h"

#include "platform/foundation/MainQueue.h"
#include "RunLoopWaits.h"
#include "platform/foundation/SystemLog.h"
#include "platform/foundation/Trace.h"
#include "ReachabilityTesting.h"
#include "platform/screensaver/host/SaverHost.h"
#include "platform/webkit/WebView.h"
#include "platform/webkit/WebViewNative.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace savertest {

void probeSays(bool reachable) {
    platform::reachability_testing::setProbeOverride([reachable](const std::string&) {
        return std::optional<platform::ReachabilityFlags>(
            platform::ReachabilityFlags{reachable ? platform::ReachabilityFlags::Reachable : 0u});
    });
}

std::string userFolderName() { return "Jo O'Brien"; }

std::string installBundleCopy(const std::string& bundle, const std::string& folder) {
    fs::create_directories(folder);
    const fs::path target = fs::path(folder) / fs::path(bundle).filename();
    fs::remove_all(target);
    fs::copy(bundle, target, fs::copy_options::recursive);
    return target.string();
}

std::string resourcePathOf(const std::string& bundlePath) { return bundlePath + "/Contents/Resources"; }

std::string remotePageAddress() { return SAVER_TEST_REMOTE_PAGE; }

const std::string& loadInstalledBundle() {
    static const std::string installed = [] {
        platform::MainQueue::adoptCurrentThreadAsMain();
        // In-process tests never ask the system about the probe host; each test says what it gets.
        probeSays(false);
        platform::prepareWebKitEnvironment();
        if (!gtk_init_check(nullptr, nullptr)) throw std::runtime_error("no display: run under xvfb");
        const char* tmp = std::getenv("ORVELLUM_TEST_TMP");
        std::string base = tmp ? tmp : fs::temp_directory_path().string();
        std::string folder = base + "/Users/" + userFolderName() + "/Library/Screen Savers";
        std::string path = installBundleCopy(std::string(SAVER_TEST_BUNDLE), folder);
        std::string className, error;
        if (!platform::host::loadBundle(path, className, error)) throw std::runtime_error(error);
        if (className != "TelvaView") throw std::runtime_error("principal class " + className);
        return path;
    }();
    return installed;
}

std::string installBase() {
    const std::string& bundle = loadInstalledBundle();
    std::string base = bundle.substr(0, bundle.find("/Users/" + userFolderName() + "/"));
    EXPECT_EQ(base.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789/._-"),
              std::string::npos)
        << base;
    return base;
}

std::shared_ptr<platform::ScreenSaverView> makeView(platform::Rect frame, bool preview) {
    loadInstalledBundle();
    auto view = platform::makeScreenSaverView("TelvaView");
    if (!view || !view->initWithFrame(frame, preview)) return nullptr;
    return view;
}

platform::WebView& webViewOf(platform::ScreenSaverView& view) { return *view.subviews().at(0); }

platform::FrameLoadDelegate& delegateOf(platform::ScreenSaverView& view) {
    return dynamic_cast<platform::FrameLoadDelegate&>(view);
}

Events::Events() {
    platform::setSystemLogObserver([this](const std::string& line) { add("log " + line); });
    platform::setTraceObserver([this](const std::string& event) { add("trace " + event); });
}

Events::~Events() {
    platform::setSystemLogObserver({});
    platform::setTraceObserver({});
}

void Events::add(std::string entry) {
    std::lock_guard<std::mutex> g(mutex_);
    entries_.push_back(std::move(entry));
}

std::vector<std::string> Events::all() const {
    std::lock_guard<std::mutex> g(mutex_);
    return entries_;
}

size_t Events::count(const std::string& entry) const {
    std::lock_guard<std::mutex> g(mutex_);
    size_t n = 0;
    for (const auto& e : entries_) n += e == entry;
    return n;
}

size_t Events::countPrefix(const std::string& prefix) const {
    std::lock_guard<std::mutex> g(mutex_);
    size_t n = 0;
    for (const auto& e : entries_) n += e.compare(0, prefix.size(), prefix) == 0;
    return n;
}

bool Events::waitFor(const std::function<bool(const std::vector<std::string>&)>& done, double timeoutSeconds) {
    return platform::RunLoop::runUntil([&] { return done(all()); }, timeoutSeconds);
}

void Events::clear() {
    std::lock_guard<std::mutex> g(mutex_);
    entries_.clear();
}

bool settle(Events& events, double timeoutSeconds) {
    return events.waitFor(
        [](const std::vector<std::string>& all) {
            bool reported = false;
            for (const auto& e : all) {
                if (e == "log REACHABLE!" || e == "log UNREACHABLE!") reported = true;
                if (reported && (e == "trace WebView.didFinishLoadForFrame main" ||
                                 e.rfind("trace WebView.loadFailedBeforeCommit", 0) == 0))
                    return true;
            }
            return false;
        },
        timeoutSeconds);
}

bool waitForPage(platform::WebView& webView, const std::string& expression, double timeoutSeconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (std::chrono::steady_clock::now() < end) {
        if (webView.stringByEvaluatingJavaScriptFromString("String(" + expression + ")") == "true") return true;
        platform::RunLoop::runFor(0.1);
    }
    return false;
}

TinyHttpServer::TinyHttpServer(Responder responder, double holdSeconds)
    : responder_(std::move(responder)), holdSeconds_(holdSeconds) {
    listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof at;
    if (bind(listenFd_, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || listen(listenFd_, 16) != 0 ||
        getsockname(listenFd_, reinterpret_cast<sockaddr*>(&at), &length) != 0)
        throw std::runtime_error("TinyHttpServer: cannot listen on loopback");
    port_ = ntohs(at.sin_port);
    stopFd_ = eventfd(0, EFD_CLOEXEC);
    thread_ = std::thread([this] { serve(); });
}

TinyHttpServer::~TinyHttpServer() {
    std::uint64_t one = 1;
    ssize_t n = write(stopFd_, &one, sizeof one);
    (void)n;
    thread_.join();
    close(listenFd_);
    close(stopFd_);
}

std::vector<std::string> TinyHttpServer::requests() const {
    std::lock_guard<std::mutex> g(mutex_);
    return requests_;
}

void TinyHttpServer::serve() {
    for (;;) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) continue;
        if (fds[1].revents) return;
        int client = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            pollfd in{client, POLLIN, 0};
            if (poll(&in, 1, 5000) <= 0) break;
            ssize_t got = recv(client, buffer, sizeof buffer, 0);
            if (got <= 0) break;
            request.append(buffer, static_cast<size_t>(got));
        }
        std::string line = request.substr(0, request.find("\r\n"));
        {
            std::lock_guard<std::mutex> g(mutex_);
            requests_.push_back(line);
        }
        std::string response = responder_(line);
        size_t sent = 0;
        while (sent < response.size()) {
            ssize_t w = send(client, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);
            if (w <= 0) break;
            sent += static_cast<size_t>(w);
        }
        if (holdSeconds_ > 0) {
            pollfd stop{stopFd_, POLLIN, 0};
            poll(&stop, 1, static_cast<int>(holdSeconds_ * 1000));
        }
        close(client);
    }
}

}  // namespace savertest

#include "Spawn.h"
#include "SystemLogLines.h"

#include <csignal>
#include <fstream>
#include <sys/wait.h>

namespace savertest {

Process::Process(const std::vector<std::string>& argv, const std::string& outputFile) : outputFile_(outputFile) {
    testsupport::SpawnOptions options;
    options.outPath = outputFile;
    options.errPath = outputFile;
    pid_ = testsupport::spawn(argv, options);
}

Process::~Process() {
    if (pid_ > 0 && terminate(10) == -1) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

int Process::terminate(double timeoutSeconds) {
    if (pid_ <= 0) return -1;
    kill(pid_, SIGTERM);
    int status = 0;
    int result = -1;
    pollUntil(
        [&] {
            pid_t r = waitpid(pid_, &status, WNOHANG);
            if (r == pid_) result = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return r == pid_;
        },
        timeoutSeconds);
    if (result != -1) pid_ = -1;
    return result;
}

std::string Process::output() const {
    std::ifstream in(outputFile_);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> Process::logMessages() const { return testsupport::systemLogMessages(output()); }

bool pollUntil(const std::function<bool()>& done, double timeoutSeconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

}  // namespace savertest
