#include "fileCopy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { close(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    bool close() {
        if (fd_ < 0) {
            return true;
        }
        const int result = ::close(fd_);
        fd_ = -1;
        return result == 0;
    }

private:
    int fd_;
};

std::string withReason(const std::string& what) { return what + ": " + std::strerror(errno); }

bool copyContents(int from, int to, std::string& error) {
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got == 0) {
            return true;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = withReason("cannot read the source");
            return false;
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(to, buffer + done, static_cast<size_t>(got - done));
            if (put < 0) {
                if (errno == EINTR) {
                    continue;
                }
                error = withReason("cannot write the copy");
                return false;
            }
            done += put;
        }
    }
}

// A name in target's folder that no other file has; created empty, with the mode a new file gets.
int createTemporaryBeside(const std::string& target, std::string& temporary, std::string& error) {
    const std::string::size_type slash = target.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = folder + "." + name + "." + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".tmp";
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            return fd;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    error = withReason("cannot create a temporary file in \"" + folder + "\"");
    return -1;
}

}  // namespace

bool replaceWithCopy(const std::string& source, const std::string& target, std::string& error) {
    FileDescriptor from(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (from.get() < 0) {
        error = withReason("cannot open \"" + source + "\"");
        return false;
    }
    std::string temporary;
    FileDescriptor to(createTemporaryBeside(target, temporary, error));
    if (to.get() < 0) {
        return false;
    }
    bool ok = copyContents(from.get(), to.get(), error);
    if (ok && ::fsync(to.get()) != 0) {
        error = withReason("cannot write the copy");
        ok = false;
    }
    if (!to.close() && ok) {
        error = withReason("cannot write the copy");
        ok = false;
    }
    if (ok && std::rename(temporary.c_str(), target.c_str()) != 0) {
        error = withReason("cannot replace \"" + target + "\"");
        ok = false;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
    }
    return ok;
}
