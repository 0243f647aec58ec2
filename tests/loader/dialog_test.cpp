// The browse button's file dialog, driven by keys as a user would.
#include "loaderFixture.h"

namespace {

using Dialog = LoaderTest;

const char* const kTitle = "Select an image";

// Keys typed before the dialog is ready to take them are lost, so each try is made again while
// the dialog stays open; a try that went through closes it and prints the dialog's line.
bool answerDialog(LoaderSession& loader, const std::function<void()>& keys) {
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
    LoaderSession loader;
    ASSERT_TRUE(loader.waitForErr("probe: setup"));
    const std::string wide = picture("wide.png", 324, 55, kBlue);

    loader.moveTo(850, 170);
    loader.click(1);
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
}

TEST_F(Dialog, ACancelPrintsThePrefixAloneAndChangesNothing) {
    installScreensaverFor(kUser);
    writeSolidPng(installedLogo(), 100, 40, kRed);
    const std::string before = readFile(installedLogo());
    LoaderSession loader;
    ASSERT_TRUE(loader.waitForErr("probe: setup logo 100x40"));

    // The right button opens it too.
    loader.moveTo(850, 170);
    loader.click(3);
    ASSERT_TRUE(answerDialog(loader, [&] { loader.key("Escape"); })) << loader.err();
    ASSERT_TRUE(loader.waitForErr("probe: pressed 850 170 button 2 logo 100x40")) << loader.err();
    EXPECT_EQ(loader.out(), "file path: \n");
    EXPECT_NE(loader.err().find("loadImage(): couldn't load image from \"\""), std::string::npos) << loader.err();
    EXPECT_EQ(readFile(installedLogo()), before);
    EXPECT_FALSE(std::filesystem::exists(loader.scratchFile()));
}

}  // namespace
