// What the built screen-saver bundles hold for the logo loader.
#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

// The loader takes the logo folder's existence to mean the saver is installed; the user's
// logo is the only thing that goes into it.
TEST(SaverBundle, HoldsAnEmptyLogoFolder) {
    for (const std::string bundle : {ORVELLUM_DIST_DIR "/Brennex-Orvellum.saver", SAVER_TEST_BUNDLE}) {
        SCOPED_TRACE(bundle);
        const fs::path logos = bundle + "/Contents/Resources/public/images/logos";
        ASSERT_TRUE(fs::is_directory(logos));
        EXPECT_TRUE(fs::is_empty(logos));
        EXPECT_TRUE(fs::is_regular_file(bundle + "/Contents/Resources/public/js/jquery.min.js"));
    }
}
