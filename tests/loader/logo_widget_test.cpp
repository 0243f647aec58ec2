// The logo widget on its own, without a window: its paths, and the writing, installing and
// removing of the logo file. Pictures need no drawing context until they are drawn.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <random>
#include <thread>

#include "PipeWatch.h"
#include "loaderUnderTest.h"
#include "logoFolder.h"
#include "logoImage.h"
#include "UserNamespace.h"
#include "usersSandbox.h"

namespace fs = std::filesystem;

namespace {

const std::string kUser = "widget-tester";

class ScopedUser {
public:
    explicit ScopedUser(const char* value) {
        if (const char* old = std::getenv("USER")) {
            saved_ = old;
        }
        if (value != nullptr) {
            setenv("USER", value, 1);
        } else {
            unsetenv("USER");
        }
    }
    ~ScopedUser() {
        if (saved_) {
            setenv("USER", saved_->c_str(), 1);
        } else {
            unsetenv("USER");
        }
    }

private:
    std::optional<std::string> saved_;
};

std::string logosOf(const std::string& user) {
    return "/Users/" + user + "/Library/Screen Savers/Brennex-Orvellum.saver/Contents/Resources/public/images/logos/";
}

const ofRectangle kDropArea(812, 40, 162, 55);

TEST(LogoWidgetPaths, FollowTheNumberTheFolderAndTheUser) {
    struct Case {
        const char* user;
        int id;
        const char* fileName;
    };
    for (const Case& c : {Case{"guest", 0, "0.png"}, Case{"Anna Berg", 12, "12.png"}, Case{"zoë", -3, "-3.png"}}) {
        SCOPED_TRACE(c.user);
        ScopedUser user(c.user);
        logoImage widget(kDropArea, c.id, "/opt/Loader.app/Contents/MacOS");
        EXPECT_EQ(widget.fileName, c.fileName);
        EXPECT_EQ(widget.localDirectory, "/opt/Loader.app/Contents/MacOS/Resources/");
        EXPECT_EQ(widget.localPath, std::string("/opt/Loader.app/Contents/MacOS/Resources/") + c.fileName);
        EXPECT_EQ(widget.installDirectory, logosOf(c.user));
        EXPECT_EQ(widget.removeButton, ofRectangle(813, 41, 20, 20));
        EXPECT_EQ(widget.dropArea, kDropArea);
        EXPECT_FALSE(widget.isHovered);
        EXPECT_FALSE(widget.image.getPixels().isAllocated());
        // Neither small picture lies at these made-up paths: the widget is built all the same.
        EXPECT_FALSE(widget.removeIcon.getPixels().isAllocated());
    }
}

TEST(LogoWidgetPaths, WithoutUserTheProcessUserNamesTheFolder) {
    const passwd* entry = getpwuid(getuid());
    ASSERT_NE(entry, nullptr);
    ScopedUser user(nullptr);
    logoImage widget(kDropArea, 0, "");
    EXPECT_EQ(widget.installDirectory, logosOf(entry->pw_name));
    EXPECT_EQ(widget.localDirectory, "/Resources/");
}

// The writing and removal work on the real logo folder under /Users, so they run in a private
// view of the file system.
class LogoFile : public ::testing::Test {
protected:
    void SetUp() override {
        if (const std::string why = enterUsersSandbox(); !why.empty()) {
            GTEST_SKIP() << "skipped: " << why;
        }
        fs::remove_all("/Users/" + kUser);
        appDir_ = std::string(std::getenv("ORVELLUM_TEST_TMP")) + "/widget-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/Contents/MacOS";
        fs::remove_all(appDir_);
        user_.emplace(kUser.c_str());
    }
    void TearDown() override {
        user_.reset();
        fs::remove_all("/Users/" + kUser);
    }

    // What a save prints.
    static std::string save(logoImage& widget) {
        ::testing::internal::CaptureStdout();
        widget.saveImage();
        return ::testing::internal::GetCapturedStdout();
    }

    static ofImage noise(unsigned seed) {
        std::mt19937 random(seed);
        std::vector<unsigned char> data(162 * 55 * 4);
        for (unsigned char& byte : data) {
            byte = static_cast<unsigned char>(random());
        }
        ofImage picture;
        picture.setFromPixels(data.data(), 162, 55, 4);
        return picture;
    }

    std::string installed() const { return logosOf(kUser) + "0.png"; }

    std::string appDir_;
    std::optional<ScopedUser> user_;
};

TEST_F(LogoFile, SaveWritesTheScratchFileMakingItsFolderAndInstallsACopy) {
    installScreensaverFor(kUser);
    logoImage widget(kDropArea, 0, appDir_);
    widget.image = solidPicture(162, 27, Rgb{255, 0, 0});
    EXPECT_EQ(save(widget), "cp \"" + appDir_ + "/Resources/0.png\" \"" + logosOf(kUser) + "\"\n");

    EXPECT_EQ(pictureSize(appDir_ + "/Resources/0.png"), std::make_pair(162, 27));
    EXPECT_EQ(readFile(installed()), readFile(appDir_ + "/Resources/0.png"));
    // Only the logo file: no temporary file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(logosOf(kUser)), fs::directory_iterator()), 1);

    // A second picture replaces the first in both files.
    widget.image = solidPicture(100, 55, Rgb{0, 0, 255});
    save(widget);
    EXPECT_EQ(pictureSize(installed()), std::make_pair(100, 55));
    EXPECT_EQ(readFile(installed()), readFile(appDir_ + "/Resources/0.png"));
}

TEST_F(LogoFile, SaveWithoutAPictureDoesNothing) {
    installScreensaverFor(kUser);
    logoImage widget(kDropArea, 0, appDir_);
    EXPECT_EQ(save(widget), "");
    EXPECT_FALSE(fs::exists(appDir_ + "/Resources"));
    EXPECT_FALSE(fs::exists(installed()));
}

TEST_F(LogoFile, FailedCopyStillPrintsItsLineAndSaysWhy) {
    logoImage widget(kDropArea, 0, appDir_);
    widget.image = solidPicture(55, 55, Rgb{0, 255, 0});
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(save(widget), "cp \"" + appDir_ + "/Resources/0.png\" \"" + logosOf(kUser) + "\"\n");
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("could not install the logo"), std::string::npos) << errors;
    EXPECT_TRUE(fs::exists(appDir_ + "/Resources/0.png"));
    EXPECT_FALSE(fs::exists("/Users/" + kUser));
}

// A save or a copy that was killed midway left its temporary file behind: the next one removes
// it, but not those of a process still running, nor those of another file.
TEST_F(LogoFile, LeftoversOfAKilledSaveOrCopyGoWithTheNext) {
    installScreensaverFor(kUser);
    const pid_t gone = fork();
    if (gone == 0) {
        _exit(0);
    }
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    const std::string dead = std::to_string(gone), running = "1";
    const std::string scratch = appDir_ + "/Resources/";
    fs::create_directories(scratch);
    const std::vector<std::string> stale = {scratch + ".0.png~" + dead + ".3",
                                            logosOf(kUser) + ".0.png." + dead + "-0.tmp"};
    const std::vector<std::string> kept = {scratch + ".0.png~" + running + ".2",
                                           logosOf(kUser) + ".0.png." + running + "-5.tmp",
                                           logosOf(kUser) + ".1.png." + dead + "-0.tmp", logosOf(kUser) + ".0.png.tmp"};
    for (const std::string& path : stale) {
        writeFile(path, "half a picture");
    }
    for (const std::string& path : kept) {
        writeFile(path, "half a picture");
    }

    logoImage widget(kDropArea, 0, appDir_);
    widget.image = solidPicture(55, 55, Rgb{0, 0, 255});
    save(widget);
    for (const std::string& path : stale) {
        EXPECT_FALSE(fs::exists(path)) << path;
    }
    for (const std::string& path : kept) {
        EXPECT_TRUE(fs::exists(path)) << path;
    }
    EXPECT_EQ(pictureSize(installed()), std::make_pair(55, 55));
}

TEST_F(LogoFile, ReaderNeverSeesAPartlyWrittenLogo) {
    installScreensaverFor(kUser);
    logoImage widget(kDropArea, 0, appDir_);
    const ofImage first = noise(1), second = noise(2);
    ::testing::internal::CaptureStdout();
    widget.image = second;
    widget.saveImage();
    const std::string secondBytes = readFile(installed());
    widget.image = first;
    widget.saveImage();
    const std::string firstBytes = readFile(installed());
    ASSERT_NE(firstBytes, secondBytes);
    ASSERT_GT(firstBytes.size(), 20000u);

    // The screen saver's page reads the logo whenever it likes; here a thread does.
    std::atomic<bool> done{false};
    std::atomic<int> reads{0}, torn{0};
    std::thread reader([&] {
        while (!done) {
            const std::string seen = readFile(installed());
            if (seen != firstBytes && seen != secondBytes) {
                ++torn;
            }
            ++reads;
        }
    });
    for (int i = 0; i < 60; ++i) {
        widget.image = i % 2 == 0 ? second : first;
        widget.saveImage();
    }
    done = true;
    reader.join();
    ::testing::internal::GetCapturedStdout();
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(torn.load(), 0) << "of " << reads.load() << " reads";
    EXPECT_EQ(std::distance(fs::directory_iterator(logosOf(kUser)), fs::directory_iterator()), 1);
}

TEST_F(LogoFile, DeleteClearsThePictureAndRemovesOnlyTheInstalledFile) {
    installScreensaverFor(kUser);
    logoImage widget(kDropArea, 0, appDir_);
    widget.image = solidPicture(162, 55, Rgb{9, 9, 9});
    save(widget);
    writeFile(logosOf(kUser) + "a.png", "another logo");

    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    widget.deleteImage();
    EXPECT_FALSE(widget.image.getPixels().isAllocated());
    EXPECT_FALSE(fs::exists(installed()));
    EXPECT_TRUE(fs::exists(logosOf(kUser) + "a.png"));
    EXPECT_TRUE(fs::exists(appDir_ + "/Resources/0.png"));

    // Without a logo shown it still removes a logo file put there since; with none there it is quiet.
    writeFile(installed(), "stale");
    widget.deleteImage();
    EXPECT_FALSE(fs::exists(installed()));
    widget.deleteImage();
    // A save right after a removal has no picture to write.
    widget.saveImage();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(fs::exists(installed()));
}

TEST_F(LogoFile, WithoutUserThePasswordDatabaseIsReadOncePerProcess) {
    const passwd* entry = getpwuid(getuid());
    ASSERT_NE(entry, nullptr);
    const std::string name = entry->pw_name;
    // A copy of the password database of its own, so that only this process's opens are seen.
    const std::string copy = std::string(std::getenv("ORVELLUM_TEST_TMP")) + "/passwd";
    writeFile(copy, readFile("/etc/passwd"));
    ASSERT_EQ(mount(copy.c_str(), "/etc/passwd", nullptr, MS_BIND, nullptr), 0) << std::strerror(errno);
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, "/etc/passwd", IN_OPEN), 0);
    // Read after every check, so that no two opens merge into one event.
    auto opens = [watch] {
        alignas(inotify_event) char buffer[4096];
        int count = 0;
        for (ssize_t got; (got = read(watch, buffer, sizeof buffer)) > 0;) {
            count += static_cast<int>(got / static_cast<ssize_t>(sizeof(inotify_event)));
        }
        return count;
    };

    int seen = 0;
    {
        ScopedUser none(nullptr);
        for (int check = 0; check < 60; ++check) {
            EXPECT_EQ(installedLogoFolder(), logosOf(name));
            seen += opens();
        }
        // USER still counts from the very next check on.
        setenv("USER", "someone-else", 1);
        EXPECT_EQ(installedLogoFolder(), logosOf("someone-else"));
        unsetenv("USER");
        EXPECT_EQ(installedLogoFolder(), logosOf(name));
        seen += opens();
    }
    EXPECT_LE(seen, 1);
    readFile("/etc/passwd");
    EXPECT_EQ(opens(), 1) << "the watch sees opens";
    close(watch);
    umount2("/etc/passwd", MNT_DETACH);
}

// Saving as another user, and giving files to other users, takes root itself: a user namespace
// maps no other user.
#define SKIP_WITHOUT_OTHER_USERS() \
    if (!testsupport::isRealRoot()) GTEST_SKIP() << "needs root: saves as another user"

// A save that fails must leave the installed logo as it was: whatever the scratch folder then
// holds is not the picture of this save. The loader's folder lies in the private /Users here,
// where a second user can reach it too.
class FailedSave : public LogoFile {
protected:
    static constexpr uid_t kSecondUid = 65534;  // the second user of the loader (nobody)
    static constexpr uid_t kFirstUid = 65533;   // the one who saved there first
    static constexpr const char* kSecondUser = "second-tester";

    void SetUp() override {
        LogoFile::SetUp();
        if (IsSkipped()) {
            return;
        }
        fs::remove_all("/Users/Shared");
        appDir_ = "/Users/Shared/Orvellum Loader.app/Contents/MacOS";
        fs::create_directories(scratch());
    }
    void TearDown() override {
        umount2(scratch().c_str(), MNT_DETACH);
        fs::remove_all("/Users/Shared");
        fs::remove_all(std::string("/Users/") + kSecondUser);
        LogoFile::TearDown();
    }

    std::string scratch() const { return appDir_ + "/Resources"; }
    std::string scratchFile() const { return scratch() + "/0.png"; }
    std::string copyLine(const std::string& user) const {
        return "cp \"" + scratchFile() + "\" \"" + logosOf(user) + "\"\n";
    }
    std::string notInstalled() const {
        return "[ error ] logoImage: did not install the logo: it could not be saved to \"" + scratchFile() + "\"\n";
    }

    // The second user's screen saver, with a logo of their own in it.
    std::string installForSecondUser() {
        installScreensaverFor(kSecondUser);
        writeSolidPng(logosOf(kSecondUser) + "0.png", 40, 40, Rgb{1, 2, 3});
        for (const auto& entry : fs::recursive_directory_iterator(std::string("/Users/") + kSecondUser)) {
            EXPECT_EQ(lchown(entry.path().c_str(), kSecondUid, kSecondUid), 0);
        }
        return readFile(logosOf(kSecondUser) + "0.png");
    }

    // One save of the picture by the second user, in a process of their own; what it printed.
    std::pair<std::string, std::string> saveAsSecondUser(const ofImage& picture) {
        const std::string out = scratch() + "-out", err = scratch() + "-err";
        const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        std::cout.flush();
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            if (dup2(outFd, 1) < 0 || dup2(errFd, 2) < 0 || setgroups(0, nullptr) != 0 || setgid(kSecondUid) != 0 ||
                setuid(kSecondUid) != 0) {
                _exit(3);
            }
            setenv("USER", kSecondUser, 1);
            {
                logoImage widget(kDropArea, 0, appDir_);
                widget.image = picture;
                widget.saveImage();
            }
            std::cout.flush();
            std::fflush(nullptr);
            _exit(0);
        }
        close(outFd);
        close(errFd);
        int status = 0;
        EXPECT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        const std::pair<std::string, std::string> printed{readFile(out), readFile(err)};
        fs::remove(out);
        fs::remove(err);
        return printed;
    }

    // The second user drops a picture that cannot be saved: their own logo stays installed.
    void secondUsersSaveInstallsNothing() {
        const std::string installedBefore = installForSecondUser();
        const auto [out, err] = saveAsSecondUser(noise(4));
        EXPECT_EQ(out, copyLine(kSecondUser));
        EXPECT_NE(err.find(notInstalled()), std::string::npos) << err;
        EXPECT_TRUE(readFile(logosOf(kSecondUser) + "0.png") == installedBefore) << "the installed logo changed";
    }
};

TEST_F(FailedSave, FullScratchFolderInstallsNothingAndKeepsTheEarlierScratchFile) {
    ASSERT_EQ(mount("tmpfs", scratch().c_str(), "tmpfs", 0, "size=16k"), 0) << std::strerror(errno);
    installScreensaverFor(kUser);
    logoImage widget(kDropArea, 0, appDir_);
    widget.image = solidPicture(100, 55, Rgb{0, 0, 255});
    save(widget);
    const std::string installedBefore = readFile(installed()), scratchBefore = readFile(scratchFile());
    ASSERT_EQ(installedBefore, scratchBefore);

    widget.image = noise(3);  // far more than 16 KiB as a PNG
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(save(widget), "cp \"" + scratchFile() + "\" \"" + logosOf(kUser) + "\"\n");
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("No space left on device"), std::string::npos) << errors;
    EXPECT_NE(errors.find(notInstalled()), std::string::npos) << errors;
    EXPECT_TRUE(readFile(installed()) == installedBefore) << "the installed logo changed";
    EXPECT_TRUE(readFile(scratchFile()) == scratchBefore) << "the scratch file changed";
    EXPECT_EQ(std::distance(fs::directory_iterator(scratch()), fs::directory_iterator()), 1);
    EXPECT_EQ(widget.image.getWidth(), 162.f) << "the window still shows the dropped picture";
}

TEST_F(FailedSave, PipeAtTheScratchPathIsRefusedAtOnce) {
    installScreensaverFor(kUser);
    writeSolidPng(installed(), 40, 40, Rgb{1, 2, 3});
    const std::string installedBefore = readFile(installed());
    PipeWatch pipe(scratchFile());
    ASSERT_TRUE(pipe.made());
    logoImage widget(kDropArea, 0, appDir_);
    widget.image = solidPicture(55, 55, Rgb{0, 255, 0});
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(save(widget), copyLine(kUser));
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(pipe.hadToLetGo()) << "the save waited on the pipe";
    EXPECT_NE(errors.find("[ error ] ofImage: saveImage(): couldn't save image to \"" + scratchFile() +
                          "\": not a regular file\n" + notInstalled()),
              std::string::npos)
        << errors;
    EXPECT_TRUE(readFile(installed()) == installedBefore) << "the installed logo changed";
}

TEST_F(FailedSave, ReadOnlyScratchFileWithAnOlderPictureIsNotInstalled) {
    SKIP_WITHOUT_OTHER_USERS();
    writeSolidPng(scratchFile(), 30, 30, Rgb{200, 0, 0});
    const std::string older = readFile(scratchFile());
    ASSERT_EQ(chown(scratch().c_str(), kSecondUid, kSecondUid), 0);
    ASSERT_EQ(chown(scratchFile().c_str(), kSecondUid, kSecondUid), 0);
    fs::permissions(scratchFile(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    secondUsersSaveInstallsNothing();
    EXPECT_TRUE(readFile(scratchFile()) == older) << "the scratch file changed";
}

TEST_F(FailedSave, AnotherUsersScratchFileIsNotInstalled) {
    SKIP_WITHOUT_OTHER_USERS();
    writeSolidPng(scratchFile(), 60, 20, Rgb{0, 200, 0});
    const std::string theirs = readFile(scratchFile());
    ASSERT_EQ(chown(scratch().c_str(), kFirstUid, kFirstUid), 0);
    ASSERT_EQ(chown(scratchFile().c_str(), kFirstUid, kFirstUid), 0);
    secondUsersSaveInstallsNothing();
    EXPECT_TRUE(readFile(scratchFile()) == theirs) << "the scratch file changed";
}

}  // namespace
