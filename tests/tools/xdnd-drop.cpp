// xdnd-drop: drops files on an X11 window the way a file manager does.
//
//   xdnd-drop (--window ID|NAME | --pid PID) --at X,Y [--timeout SECONDS] [--keep-pointer] FILE...
//
// Moves the pointer (XTest) to X,Y in the window (unless --keep-pointer, so
// that only the XDND position message names the point), then runs a real XDND
// exchange offering the files as text/uri-list. Exits 0 once the target has
// sent XdndFinished, 2 when it refused the drop, 1 on any other failure.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <sys/select.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Atoms {
    Atom aware, enter, position, status, drop, finished, leave, selection, actionCopy, uriList, targets, wmPid,
        netWmName, utf8;
    explicit Atoms(Display* d)
        : aware(XInternAtom(d, "XdndAware", False)),
          enter(XInternAtom(d, "XdndEnter", False)),
          position(XInternAtom(d, "XdndPosition", False)),
          status(XInternAtom(d, "XdndStatus", False)),
          drop(XInternAtom(d, "XdndDrop", False)),
          finished(XInternAtom(d, "XdndFinished", False)),
          leave(XInternAtom(d, "XdndLeave", False)),
          selection(XInternAtom(d, "XdndSelection", False)),
          actionCopy(XInternAtom(d, "XdndActionCopy", False)),
          uriList(XInternAtom(d, "text/uri-list", False)),
          targets(XInternAtom(d, "TARGETS", False)),
          wmPid(XInternAtom(d, "_NET_WM_PID", False)),
          netWmName(XInternAtom(d, "_NET_WM_NAME", False)),
          utf8(XInternAtom(d, "UTF8_STRING", False)) {}
};

[[noreturn]] void fail(int code, const char* message) {
    std::fprintf(stderr, "xdnd-drop: %s\n", message);
    std::exit(code);
}

void usage() {
    fail(1, "usage: xdnd-drop (--window ID|NAME | --pid PID) --at X,Y [--timeout SECONDS] [--keep-pointer] FILE...");
}

// The first 32-bit item of a window property, if it has one.
bool cardinalProperty(Display* d, Window w, Atom property, unsigned long& value) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, property, 0, 1, False, AnyPropertyType, &type, &format, &count, &after, &data) !=
            Success ||
        !data)
        return false;
    const bool ok = count > 0 && format == 32;
    if (ok) value = *reinterpret_cast<unsigned long*>(data);
    XFree(data);
    return ok;
}

std::string windowName(Display* d, const Atoms& atoms, Window w) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string name;
    if (XGetWindowProperty(d, w, atoms.netWmName, 0, 1024, False, atoms.utf8, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
        name.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
        return name;
    }
    char* legacy = nullptr;
    if (XFetchName(d, w, &legacy) && legacy) {
        name = legacy;
        XFree(legacy);
    }
    return name;
}

// Depth-first search for a mapped XdndAware window matching the test.
template <class Match>
Window findWindow(Display* d, const Atoms& atoms, Window w, Match match) {
    XWindowAttributes attributes;
    unsigned long version;
    if (XGetWindowAttributes(d, w, &attributes) && attributes.map_state == IsViewable &&
        cardinalProperty(d, w, atoms.aware, version) && match(w))
        return w;
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &count)) return None;
    Window found = None;
    for (unsigned int i = count; i-- > 0 && found == None;) found = findWindow(d, atoms, children[i], match);
    if (children) XFree(children);
    return found;
}

std::string percentEncoded(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        if (std::isalnum(c) || std::strchr("/-._~", c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string uriList(const std::vector<std::string>& files) {
    std::string list;
    char cwd[4096];
    for (const std::string& file : files) {
        std::string path = file;
        if (path.empty() || path[0] != '/') {
            if (!getcwd(cwd, sizeof cwd)) fail(1, "cannot read the working directory");
            path = std::string(cwd) + "/" + path;
        }
        list += "file://" + percentEncoded(path) + "\r\n";
    }
    return list;
}

void sendClientMessage(Display* d, Window target, Atom type, long l0, long l1, long l2, long l3, long l4) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.display = d;
    event.xclient.window = target;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = l0;
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    XSendEvent(d, target, False, NoEventMask, &event);
    XFlush(d);
}

void answerSelectionRequest(Display* d, const Atoms& atoms, const XSelectionRequestEvent& request,
                            const std::string& data) {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = d;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    const Atom property = request.property != None ? request.property : request.target;
    if (request.target == atoms.uriList) {
        XChangeProperty(d, request.requestor, property, atoms.uriList, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
        reply.xselection.property = property;
    } else if (request.target == atoms.targets) {
        Atom offered[] = {atoms.targets, atoms.uriList};
        XChangeProperty(d, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(offered), 2);
        reply.xselection.property = property;
    } else {
        reply.xselection.property = None;
    }
    XSendEvent(d, request.requestor, False, NoEventMask, &reply);
    XFlush(d);
}

}  // namespace

int main(int argc, char** argv) {
    std::string windowArg;
    long pid = -1;
    int x = -1, y = -1;
    double timeout = 20;
    bool movePointer = true;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--window" && i + 1 < argc) {
            windowArg = argv[++i];
        } else if (arg == "--pid" && i + 1 < argc) {
            pid = std::strtol(argv[++i], nullptr, 10);
        } else if (arg == "--at" && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%d,%d", &x, &y) != 2) usage();
        } else if (arg == "--timeout" && i + 1 < argc) {
            timeout = std::strtod(argv[++i], nullptr);
        } else if (arg == "--keep-pointer") {
            movePointer = false;
        } else if (arg == "--") {
            for (++i; i < argc; ++i) files.emplace_back(argv[i]);
        } else if (!arg.empty() && arg[0] == '-') {
            usage();
        } else {
            files.push_back(arg);
        }
    }
    if ((windowArg.empty() && pid < 0) || x < 0 || y < 0 || files.empty()) usage();

    Display* d = XOpenDisplay(nullptr);
    if (!d) fail(1, "cannot open the display");
    const Atoms atoms(d);
    const Window root = DefaultRootWindow(d);
    int eventBase, errorBase, major, minor;
    if (!XTestQueryExtension(d, &eventBase, &errorBase, &major, &minor)) fail(1, "the X server has no XTEST");

    // Find the target, waiting a while for it to appear.
    Window target = None;
    const auto start = std::chrono::steady_clock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    while (target == None) {
        if (!windowArg.empty()) {
            char* end = nullptr;
            const unsigned long id = std::strtoul(windowArg.c_str(), &end, 0);
            if (end && *end == '\0' && id != 0)
                target = findWindow(d, atoms, static_cast<Window>(id), [](Window) { return true; });
            else
                target = findWindow(d, atoms, root, [&](Window w) { return windowName(d, atoms, w) == windowArg; });
        } else {
            target = findWindow(d, atoms, root, [&](Window w) {
                unsigned long value;
                return cardinalProperty(d, w, atoms.wmPid, value) && static_cast<long>(value) == pid;
            });
        }
        if (target != None) break;
        if (elapsed() > timeout) fail(1, "no mapped XdndAware window found");
        usleep(50 * 1000);
    }
    unsigned long version = 0;
    cardinalProperty(d, target, atoms.aware, version);
    if (version > 5) version = 5;
    if (version < 3) fail(1, "the window speaks an XDND version older than 3");

    int rootX = 0, rootY = 0;
    Window child;
    XTranslateCoordinates(d, target, root, x, y, &rootX, &rootY, &child);
    if (movePointer) {
        XTestFakeMotionEvent(d, -1, rootX, rootY, CurrentTime);
        XSync(d, False);
    }

    const Window source = XCreateSimpleWindow(d, root, 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(d, atoms.selection, source, CurrentTime);
    if (XGetSelectionOwner(d, atoms.selection) != source) fail(1, "cannot own XdndSelection");
    const std::string data = uriList(files);

    sendClientMessage(d, target, atoms.enter, static_cast<long>(source), static_cast<long>(version << 24),
                      static_cast<long>(atoms.uriList), 0, 0);
    sendClientMessage(d, target, atoms.position, static_cast<long>(source), 0, (rootX << 16) | (rootY & 0xffff),
                      CurrentTime, static_cast<long>(atoms.actionCopy));

    bool dropped = false;
    const int fd = ConnectionNumber(d);
    for (;;) {
        while (XPending(d)) {
            XEvent event;
            XNextEvent(d, &event);
            if (event.type == SelectionRequest) {
                answerSelectionRequest(d, atoms, event.xselectionrequest, data);
            } else if (event.type == ClientMessage && event.xclient.message_type == atoms.status && !dropped) {
                if (!(event.xclient.data.l[1] & 1)) {
                    sendClientMessage(d, target, atoms.leave, static_cast<long>(source), 0, 0, 0, 0);
                    fail(2, "the window refused the drop");
                }
                sendClientMessage(d, target, atoms.drop, static_cast<long>(source), 0, CurrentTime, 0, 0);
                dropped = true;
            } else if (event.type == ClientMessage && event.xclient.message_type == atoms.finished) {
                XCloseDisplay(d);
                return 0;
            }
        }
        if (elapsed() > timeout) {
            if (!dropped) sendClientMessage(d, target, atoms.leave, static_cast<long>(source), 0, 0, 0, 0);
            fail(1, dropped ? "no XdndFinished from the window" : "no XdndStatus from the window");
        }
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(fd, &readable);
        timeval wait{0, 100 * 1000};
        select(fd + 1, &readable, nullptr, nullptr, &wait);
    }
}
