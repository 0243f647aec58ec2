#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Colour.h"
#include "Pictures.h"
#include "ScreenGrab.h"
#include "Spawn.h"

// Runs the logo loader (or the probe build of it) from a private copy of its bundle on the
// test's X display, and drives it the way a user does: pointer, buttons, keys, real XDND drops
// and the window's close button. Screenshots and the cursor are read back from the X server.

using Seconds = std::chrono::duration<double>;
constexpr Seconds kPatience{30};

using testsupport::grabScreen;
using testsupport::Rgb;
using testsupport::runProgram;
using testsupport::Screenshot;

// The cursor the X server shows now, by its picture.
struct CursorPicture {
    int width = 0, height = 0, xhot = 0, yhot = 0;
    std::uint64_t hash = 0;
    bool operator==(const CursorPicture& o) const {
        return width == o.width && height == o.height && xhot == o.xhot && yhot == o.yhot && hash == o.hash;
    }
    bool operator!=(const CursorPicture& o) const { return !(*this == o); }
};
std::ostream& operator<<(std::ostream& os, const CursorPicture& c);
CursorPicture currentCursor();

// A viewable top-level window of the process, by its size or its title; 0 if none came in time.
unsigned long windowOfProcess(pid_t pid, int width, int height, Seconds timeout = kPatience);
unsigned long windowOfProcess(pid_t pid, const std::string& title, Seconds timeout = kPatience);
std::pair<int, int> windowOrigin(unsigned long window);

// Puts the pointer at a point of the screen (root coordinates).
void movePointerOnScreen(int x, int y);

struct ExitStatus {
    bool exited = false;
    int code = -1;
    int signal = 0;
};

// Polls until the condition holds or the time is up.
bool eventually(const std::function<bool()>& condition, Seconds timeout = kPatience);

class LoaderUnderTest {
public:
    enum class Program { Loader, Probe };
    struct Options {
        Program program = Program::Probe;
        // USER for the loader; unset when empty.
        std::string user = "orvellum-tester";
        std::vector<std::string> extraEnvironment;
        // A program that runs the loader, with its arguments before the loader's path; none when empty.
        std::vector<std::string> launcher;
        // Where the pointer waits when the loader starts: off the window, so that nothing is hovered.
        int pointerX = 1200, pointerY = 1000;
    };

    explicit LoaderUnderTest(const Options& options);
    LoaderUnderTest();
    ~LoaderUnderTest();
    LoaderUnderTest(const LoaderUnderTest&) = delete;
    LoaderUnderTest& operator=(const LoaderUnderTest&) = delete;

    // The copied bundle's executable folder (the loader's appDir).
    const std::string& appDir() const { return appDir_; }
    std::string scratchFile() const { return appDir_ + "/Resources/0.png"; }
    pid_t pid() const { return pid_; }

    // Everything the loader wrote so far.
    std::string out() const;
    std::string err() const;
    // Waits until the text occurs at least count times on standard error / output.
    bool waitForErr(const std::string& text, int count = 1, Seconds timeout = kPatience) const;
    bool waitForOut(const std::string& text, int count = 1, Seconds timeout = kPatience) const;

    // Input, in window coordinates.
    void moveTo(int x, int y);
    // X button numbers: 1 left, 2 middle, 3 right.
    void press(int button);
    void release(int button);
    void click(int button = 1) {
        press(button);
        release(button);
    }
    void key(const std::string& keys);
    void type(const std::string& text);
    // A real XDND drop of the files at the window point; true when the window finished it.
    bool drop(const std::vector<std::string>& files, int x, int y);
    void closeWindow();
    // Waits for a window of this process with this title and gives it the keyboard; false if none came.
    bool focusWindowTitled(const std::string& title, Seconds timeout = kPatience);
    void signal(int number);

    Screenshot grab() const;
    // Polls screenshots until the pixel is near the colour.
    bool waitForPixel(int x, int y, const Rgb& colour, Seconds timeout = kPatience) const;

    std::optional<ExitStatus> waitForExit(Seconds timeout = kPatience);

private:
    void start(const Options& options);
    unsigned long findWindow(Seconds timeout, const std::string& title = std::string()) const;

    std::string folder_;
    std::string appDir_;
    std::string outPath_, errPath_;
    pid_t pid_ = -1;
    unsigned long window_ = 0;
    int originX_ = 0, originY_ = 0;
};

// The test's environment with USER set to user (unset when empty), plus the extra entries.
std::vector<std::string> environmentFor(const std::string& user, const std::vector<std::string>& extra = {});
// Starts a program (no shell) with its standard output and error going to the files.
pid_t spawnProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                   const std::string& outPath, const std::string& errPath);

// "/Users/<user>/Library/Screen Savers/Brennex-Orvellum.saver/Contents/Resources/public/images/logos/"
std::string logoFolderOf(const std::string& user);
void installScreensaverFor(const std::string& user);
void removeUsersFolder(const std::string& user);

using testsupport::pictureColourAt;
using testsupport::pictureSize;
using testsupport::solidPicture;
using testsupport::writeSolidPng;
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& contents);
