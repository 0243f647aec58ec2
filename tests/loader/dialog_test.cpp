// The browse button's file dialog, driven by keys as a user would.
#include <sstream>

#include "loaderFixture.h"

namespace {

using Dialog = LoaderTest;

const char* const kTitle = "Select an image";

// What the loader itself wrote to stderr: every line but the probe's reports.
std::string loaderLines(const std::string& err) {
    std::istringstream in(err);
    std::string kept;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("probe: ", 0) != 0) kept += line + "\n";
    }
    return kept;
}

// Keys typed before the dialog is ready to take them are lost, so each try is made again while
// the dialog stays open; a try that went through closes it and prints the dialog's line.
bool answerDialog(LoaderUnderTest& loader, const std::function<void()>& keys) {
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (!loader.focusWindowTitled(kTitle, Seconds(attempt == 0 ? 30 : 2))) {
            return loader.waitForOut("file path: ");
        }
        keys();
        if (loader.waitForOut("file path: ", 1, Seconds(5))) {
            return true;
        }
    }
    return false;
}

TEST_F(Dialog, APickedPictureIsFittedShownAndInstalled) {
    installScreensaverFor(kUser);
    LoaderUnderTest loader;
    ASSERT_TRUE(loader.waitForErr("probe: setup"));
    const std::string wide = picture("wide.png", 324, 55, kBlue);

    loader.moveTo(850, 170);
    loader.click(1);
    // Ctrl+L opens the location bar as the key goes down; its release comes at once, as a quick
    // tap's does, and must not reach a widget that has no window yet.
    ASSERT_TRUE(answerDialog(loader, [&] {
        loader.key("ctrl+l");
        loader.key("ctrl+a");
        loader.type(wide);
        loader.key("Return");
    })) << loader.err();
    ASSERT_TRUE(loader.waitForErr("probe: pressed 850 170 button 0 logo 162x27")) << loader.err();
    EXPECT_EQ(loader.out(), "file path: " + wide + "\n" + copyLine(loader));
    EXPECT_EQ(pictureSize(installedLogo()), std::make_pair(162, 27));
    EXPECT_TRUE(loader.waitForPixel(900, 70, kBlue));
    EXPECT_EQ(loaderLines(loader.err()), "");
}

TEST_F(Dialog, ACancelPrintsThePrefixAloneAndChangesNothing) {
    installScreensaverFor(kUser);
    writeSolidPng(installedLogo(), 100, 40, kRed);
    const std::string before = readFile(installedLogo());
    LoaderUnderTest loader;
    ASSERT_TRUE(loader.waitForErr("probe: setup logo 100x40"));

    // The right button opens it too.
    loader.moveTo(850, 170);
    loader.click(3);
    ASSERT_TRUE(answerDialog(loader, [&] { loader.key("Escape"); })) << loader.err();
    ASSERT_TRUE(loader.waitForErr("probe: pressed 850 170 button 2 logo 100x40")) << loader.err();
    EXPECT_EQ(loader.out(), "file path: \n");
    EXPECT_EQ(loaderLines(loader.err()), "[ error ] ofImage: loadImage(): couldn't load image from \"\"\n");
    EXPECT_EQ(readFile(installedLogo()), before);
    EXPECT_FALSE(std::filesystem::exists(loader.scratchFile()));
}

}  // namespace
