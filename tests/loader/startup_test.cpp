// The loader's start (the first logo, the logo folder's state, its own folder) and its end.
#include <signal.h>

#include "loaderFixture.h"

namespace {

using Startup = LoaderTest;
using LifeCycle = LoaderTest;

const std::string kBackground =
    ORVELLUM_DIST_DIR "/Brennex Orvellum logo loader.app/Contents/Resources/orvellum-bg.png";

TEST_F(Startup, ShowsTheFirstPngEntryOfTheLogoFolder) {
    struct Entry {
        const char* name;
        int w, h;
    };
    struct Case {
        std::vector<Entry> entries;
        const char* setupLine;
    };
    const Case cases[] = {
        {{{"0.png", 100, 40}}, "probe: setup logo 100x40"},
        {{{"LOGO.PNG", 90, 30}}, "probe: setup logo 90x30"},
        {{{".hidden.png", 80, 20}, {"logo.png.bak", 80, 20}, {"png", 80, 20}, {"logo.jpeg", 80, 20}},
         "probe: setup logo 0x0"},
        // Not fitted: a big entry is shown at its own size.
        {{{"0.png", 300, 100}}, "probe: setup logo 300x100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setupLine);
        removeUsersFolder(kUser);
        installScreensaverFor(kUser);
        for (const Entry& e : c.entries) {
            writeSolidPng(logoFolder() + e.name, e.w, e.h, kYellow);
        }
        LoaderUnderTest loader;
        ASSERT_TRUE(loader.waitForErr("probe: setup")) << loader.err();
        EXPECT_NE(loader.err().find(c.setupLine), std::string::npos) << loader.err();
    }
    // The big one reaches beyond the drop area, centred on it, under the remove button.
    LoaderUnderTest loader;
    ASSERT_TRUE(loader.waitForErr("probe: setup logo 300x100"));
    EXPECT_TRUE(loader.waitForPixel(760, 67, kYellow));
    EXPECT_TRUE(loader.waitForPixel(893, 110, kYellow));
    EXPECT_TRUE(loader.waitForPixel(814, 42, kBlack));
    EXPECT_EQ(loader.out(), "");
}

TEST_F(Startup, AnotherPngSurvivesARemovalAndIsShownAgainAtTheNextStart) {
    installScreensaverFor(kUser);
    writeSolidPng(logoFolder() + "a.png", 70, 30, kRed);
    {
        LoaderUnderTest loader;
        ASSERT_TRUE(loader.waitForErr("probe: setup logo 70x30"));
        loader.moveTo(820, 50);
        loader.click(1);
        ASSERT_TRUE(loader.waitForErr("probe: pressed 820 50 button 0 logo 0x0"));
    }
    EXPECT_TRUE(std::filesystem::exists(logoFolder() + "a.png"));
    LoaderUnderTest again;
    EXPECT_TRUE(again.waitForErr("probe: setup logo 70x30"));
}

TEST_F(Startup, LogoFolderStatesAtStart) {
    const std::string missing =
        "listDir:() source directory does not exist: \"" + logoFolder().substr(0, logoFolder().size() - 1) + "\"";
    {
        // Missing: one error line, once, and the loader runs on.
        LoaderUnderTest loader;
        ASSERT_TRUE(loader.waitForErr("probe: setup logo 0x0"));
        loader.moveTo(900, 80);
        ASSERT_TRUE(loader.waitForErr("probe: moved 900 80"));
        EXPECT_NE(loader.err().find("ofDirectory: " + missing), std::string::npos) << loader.err();
        EXPECT_EQ(loader.err().find(missing), loader.err().rfind(missing)) << loader.err();
    }
    {
        // Empty: installed, nothing loaded, nothing logged.
        installScreensaverFor(kUser);
        LoaderUnderTest loader;
        ASSERT_TRUE(loader.waitForErr("probe: setup logo 0x0"));
        EXPECT_EQ(loader.err().find("ofDirectory"), std::string::npos) << loader.err();
    }
    {
        // A damaged first entry: the kit says so and nothing is shown.
        writeFile(installedLogo(), "damaged");
        LoaderUnderTest loader;
        ASSERT_TRUE(loader.waitForErr("probe: setup logo 0x0"));
        EXPECT_NE(loader.err().find("loadImage(): couldn't load image from \"" + installedLogo() + "\""),
                  std::string::npos)
            << loader.err();
    }
    {
        // A file where the folder should be still counts as installed, and the loader runs on.
        removeUsersFolder(kUser);
        std::filesystem::create_directories(logoFolder() + "..");
        writeFile(logoFolder().substr(0, logoFolder().size() - 1), "not a folder");
        LoaderUnderTest loader;
        ASSERT_TRUE(loader.waitForErr("probe: setup logo 0x0"));
        const std::string logo = picture("logo.png", 50, 50, kGreen);
        ASSERT_TRUE(loader.drop({logo}, 900, 60));
        ASSERT_TRUE(loader.waitForErr("probe: drop files 1 dropPosition 900 60 logo 55x55"));
        EXPECT_EQ(loader.out(), logo + "\n" + copyLine(loader));
    }
}

TEST_F(Startup, WithoutItsOwnFolderTheLoaderGoesOnFromTheRoot) {
    installScreensaverFor(kUser);
    writeSolidPng(installedLogo(), 100, 40, kRed);
    LoaderUnderTest::Options options;
    // Without /proc the loader cannot tell where its executable is.
    options.launcher = {ORVELLUM_BINARY_DIR "/tests/tools/without-proc"};
    LoaderUnderTest loader(options);
    // The widget is still made and the installed logo shown.
    ASSERT_TRUE(loader.waitForErr("probe: setup logo 100x40")) << loader.err();
    const std::string err = loader.err();
    const std::string line = "Unable to identify executable's directory.";
    EXPECT_NE(err.find(line), std::string::npos) << err;
    EXPECT_EQ(err.find(line), err.rfind(line)) << err;
    EXPECT_EQ(err.find("Unable to change working directory"), std::string::npos) << err;
    EXPECT_NE(err.find("\"/../Resources/orvellum-bg.png\""), std::string::npos) << err;

    // Its scratch folder is now /Resources/ (inside this test's own root).
    const std::string logo = picture("logo.png", 162, 55, kGreen);
    ASSERT_TRUE(loader.drop({logo}, 900, 60));
    ASSERT_TRUE(loader.waitForOut("cp \"/Resources/0.png\" \"" + logoFolder() + "\"\n")) << loader.out();
    EXPECT_TRUE(eventually([&] { return pictureSize(installedLogo()) == std::make_pair(162, 55); }));
    EXPECT_EQ(readFile(installedLogo()), readFile("/Resources/0.png"));
    std::filesystem::remove_all("/Resources");
}

TEST_F(LifeCycle, EscapeClosingAndSigtermEndWithStatusZeroAfterOneDestruction) {
    enum class Way { Escape, Close, Sigterm };
    installScreensaverFor(kUser);
    writeSolidPng(installedLogo(), 100, 40, kRed);
    const std::string logoBytes = readFile(installedLogo());
    for (const auto program : {LoaderUnderTest::Program::Probe, LoaderUnderTest::Program::Loader}) {
        for (const Way way : {Way::Escape, Way::Close, Way::Sigterm}) {
            SCOPED_TRACE(std::string(program == LoaderUnderTest::Program::Probe ? "probe " : "loader ") +
                         (way == Way::Escape  ? "Escape"
                          : way == Way::Close ? "close"
                                              : "SIGTERM"));
            LoaderUnderTest::Options options;
            options.program = program;
            LoaderUnderTest loader(options);
            // The loop runs (and the kit's signal handlers are in place) once the background shows.
            ASSERT_TRUE(loader.waitForPixel(500, 600, pictureColourAt(kBackground, 500, 600)));
            switch (way) {
                case Way::Escape:
                    // Keys go to the window under the pointer; other keys do nothing.
                    loader.moveTo(500, 500);
                    loader.key("a");
                    loader.key("Return");
                    loader.key("Escape");
                    break;
                case Way::Close:
                    loader.closeWindow();
                    break;
                case Way::Sigterm:
                    loader.signal(SIGTERM);
                    break;
            }
            const std::optional<ExitStatus> status = loader.waitForExit();
            ASSERT_TRUE(status.has_value());
            EXPECT_TRUE(status->exited);
            EXPECT_EQ(status->code, 0);
            if (program == LoaderUnderTest::Program::Probe) {
                EXPECT_NE(loader.err().find("probe: destroyed"), std::string::npos) << loader.err();
                EXPECT_EQ(loader.err().find("probe: destroyed"), loader.err().rfind("probe: destroyed"));
            }
            EXPECT_EQ(readFile(installedLogo()), logoBytes);
            EXPECT_FALSE(std::filesystem::exists(loader.scratchFile()));
        }
    }
}

}  // namespace
