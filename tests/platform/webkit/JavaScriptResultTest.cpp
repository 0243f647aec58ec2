#include "WebViewFixture.h"

using namespace webtest;

TEST(JavaScriptResult, GivesTextForStringsNumbersAndBooleansOnly) {
    const std::string folder = makeFolder(testTmp() + "/script page");
    writeFile(folder + "/page.html",
              "<html><head><script src=\"file:///usr/share/javascript/jquery/jquery.min.js\"></script></head>"
              "<body><div class=\"screensaver_user_logo\"></div><div class=\"screensaver_user_logo\"></div>"
              "</body></html>");
    ShownWebView shown;
    shown.load(URL::fileURLWithPath(folder + "/page.html", false).description());
    ASSERT_TRUE(shown.waitForEvent("finish main"));
    ASSERT_EQ(shown.eval("typeof $"), "function") << "jQuery (libjs-jquery) did not load";

    const struct {
        const char* script;
        const char* expected;
    } cases[] = {
        {"'text'", "text"},
        {"'caf\xc3\xa9'", "caf\xc3\xa9"},
        {"42", "42"},
        {"3.5", "3.5"},
        {"0.1 + 0.2", "0.30000000000000004"},
        {"true", "true"},
        {"false", "false"},
        {"undefined", ""},
        {"null", ""},
        {"({a: 1})", ""},
        {"[1, 2]", ""},
        {"document.body", ""},
        {"$(\".screensaver_user_logo\").css(\"background-image\", \"url('file:///x/0.png')\"); ", ""},
        {"throw new Error('boom')", ""},
        {"no_such_function()", ""},
        {"$('.screensaver_user_logo').length", "2"},
    };
    for (const auto& c : cases) EXPECT_EQ(shown.eval(c.script), c.expected) << c.script;
    // The css() call above reached every logo element.
    EXPECT_EQ(shown.eval("$('.screensaver_user_logo').filter(function () {"
                         "  return this.style.backgroundImage.indexOf('0.png') >= 0; }).length"),
              "2");
}

TEST(JavaScriptResult, ALateAnswerAfterTheDeadlineIsHarmless) {
    ShownWebView shown;
    shown.load("about:blank");
    ASSERT_TRUE(shown.waitForEvent("finish main"));
    // Busy for longer than the caller waits: the caller gets the empty text.
    EXPECT_EQ(shown.eval("var t = Date.now(); while (Date.now() - t < 6000) {} 'late'"), "");
    // The late answer comes to state the caller no longer looks at; later calls get their own answers.
    EXPECT_TRUE(waitFor([&] { return shown.eval("'after'") == "after"; }, 60.0));
}
