// Pointer motion, presses and the cursor over the running loader.
#include "loaderFixture.h"

namespace {

using Pointer = LoaderTest;

// The loader's cursor request reaches the server a moment after its handler has returned.
bool cursorBecomes(const CursorPicture& expected) {
    return eventually([&] { return currentCursor() == expected; }, Seconds(10));
}

std::string moved(int x, int y, bool hovered) {
    return "probe: moved " + std::to_string(x) + " " + std::to_string(y) + " hovered " + (hovered ? "1" : "0");
}

TEST_F(Pointer, HoverFlagAndCursorFollowTheStrictEdgesAndTheLastRequest) {
    installScreensaverFor(kUser);
    LoaderUnderTest loader;
    ASSERT_TRUE(loader.waitForErr("probe: setup"));
    const CursorPicture before = currentCursor();

    // First request is for the pointing hand (the remove button's place, no logo shown): nothing is set.
    loader.moveTo(820, 50);
    ASSERT_TRUE(loader.waitForErr(moved(820, 50, true)));
    EXPECT_EQ(currentCursor(), before);

    loader.moveTo(900, 80);
    ASSERT_TRUE(loader.waitForErr(moved(900, 80, true)));
    ASSERT_TRUE(eventually([&] { return currentCursor() != before; }));
    const CursorPicture arrow = currentCursor();
    loader.moveTo(850, 170);
    ASSERT_TRUE(loader.waitForErr(moved(850, 170, false)));
    ASSERT_TRUE(eventually([&] { return currentCursor() != arrow; }));
    const CursorPicture hand = currentCursor();

    enum Shape { Arrow, Hand };
    struct Step {
        int x, y;
        bool hovered;
        Shape shape;
    };
    const Step steps[] = {{812, 60, false, Arrow},
                          {813, 41, true, Arrow},
                          {973, 94, true, Arrow},
                          {974, 60, false, Arrow},
                          {900, 40, false, Arrow},
                          {900, 95, false, Arrow},
                          // Browse button 812,156 162x35: strict on every edge.
                          {813, 157, false, Hand},
                          {812, 170, false, Arrow},
                          {973, 190, false, Hand},
                          {974, 170, false, Arrow},
                          {850, 156, false, Arrow},
                          {850, 191, false, Arrow},
                          // Remove button 813,41 20x20, inside the drop area.
                          {814, 42, true, Hand},
                          {813, 50, true, Arrow},
                          {832, 60, true, Hand},
                          {833, 50, true, Arrow},
                          {820, 61, true, Arrow},
                          {820, 41, true, Arrow},
                          {5, 5, false, Arrow}};
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.x) + "," + std::to_string(s.y));
        loader.moveTo(s.x, s.y);
        ASSERT_TRUE(loader.waitForErr(moved(s.x, s.y, s.hovered))) << loader.err();
        EXPECT_TRUE(cursorBecomes(s.shape == Arrow ? arrow : hand)) << currentCursor();
    }
}

TEST_F(Pointer, RemoveButtonTakesAnyButtonWithOrWithoutALogo) {
    installScreensaverFor(kUser);
    LoaderUnderTest loader;
    ASSERT_TRUE(loader.waitForErr("probe: setup"));
    ASSERT_TRUE(loader.drop({picture("logo.png", 162, 55, kRed)}, 900, 70));
    ASSERT_TRUE(loader.waitForErr("logo 162x55"));

    // A press in the drop area beside the button, or on the button's edge, does nothing.
    loader.moveTo(900, 80);
    loader.click(1);
    ASSERT_TRUE(loader.waitForErr("probe: pressed 900 80 button 0 logo 162x55"));
    loader.moveTo(833, 50);
    loader.click(1);
    ASSERT_TRUE(loader.waitForErr("probe: pressed 833 50 button 0 logo 162x55"));
    EXPECT_TRUE(std::filesystem::exists(installedLogo()));

    // The right button removes as the left one does; the scratch file stays.
    loader.moveTo(820, 50);
    loader.click(3);
    ASSERT_TRUE(loader.waitForErr("probe: pressed 820 50 button 2 logo 0x0")) << loader.err();
    EXPECT_FALSE(std::filesystem::exists(installedLogo()));
    EXPECT_TRUE(std::filesystem::exists(loader.scratchFile()));
    EXPECT_TRUE(
        loader.waitForPixel(900, 80, pictureColourAt(ORVELLUM_DIST_DIR "/data/image/drop-image-active.png", 88, 40)));

    // No logo shown, yet a logo file put there since goes on a press.
    writeFile(installedLogo(), "logo");
    loader.moveTo(821, 50);
    loader.click(1);
    ASSERT_TRUE(loader.waitForErr("probe: pressed 821 50 button 0 logo 0x0"));
    EXPECT_FALSE(std::filesystem::exists(installedLogo()));
    EXPECT_EQ(loader.out(), files_ + "/logo.png\n" + copyLine(loader));
}

TEST_F(Pointer, MotionWithAButtonHeldIsADragAndChangesNothing) {
    installScreensaverFor(kUser);
    LoaderUnderTest loader;
    ASSERT_TRUE(loader.waitForErr("probe: setup"));
    const CursorPicture before = currentCursor();
    loader.moveTo(500, 500);
    ASSERT_TRUE(loader.waitForErr(moved(500, 500, false)));
    ASSERT_TRUE(eventually([&] { return currentCursor() != before; }));
    const CursorPicture arrow = currentCursor();
    loader.press(1);
    loader.moveTo(900, 80);
    ASSERT_TRUE(loader.waitForErr("probe: dragged 900 80"));
    loader.moveTo(850, 170);
    ASSERT_TRUE(loader.waitForErr("probe: dragged 850 170"));
    EXPECT_EQ(currentCursor(), arrow);
    loader.release(1);
    ASSERT_TRUE(loader.waitForErr("probe: released 850 170"));
    EXPECT_EQ(loader.err().find("hovered 1"), std::string::npos) << loader.err();
    EXPECT_EQ(loader.out(), "");

    loader.moveTo(900, 81);
    EXPECT_TRUE(loader.waitForErr(moved(900, 81, true)));
}

TEST_F(Pointer, NotInstalledMovesAndPressesDoNothing) {
    LoaderUnderTest loader;
    ASSERT_TRUE(loader.waitForErr("probe: setup"));
    const CursorPicture before = currentCursor();
    for (auto [x, y] : {std::pair{900, 80}, {500, 500}, {850, 170}}) {
        loader.moveTo(x, y);
        ASSERT_TRUE(loader.waitForErr(moved(x, y, false)));
        EXPECT_EQ(currentCursor(), before);
    }
    // The press line comes right away: no dialog opened on the browse button.
    loader.click(1);
    ASSERT_TRUE(loader.waitForErr("probe: pressed 850 170 button 0 logo 0x0"));
    EXPECT_EQ(loader.out(), "");
}

}  // namespace
