#include <gtest/gtest.h>

#include "platform/foundation/URL.h"

using namespace platform;

TEST(URL, FileURLEscapesWhatAPathMayNotHold) {
    struct Case {
        const char* path;
        bool directory;
        const char* expected;
    } cases[] = {
        {"/Users/ann/Library/Screen Savers/B.saver/Contents/Resources/public/screensaver.html", false,
         "file:///Users/ann/Library/Screen%20Savers/B.saver/Contents/Resources/public/screensaver.html"},
        {"/a/100%/x?y#z", false, "file:///a/100%25/x%3Fy%23z"},
        {"/caf\xc3\xa9/\xe2\x82\xac.png", false, "file:///caf%C3%A9/%E2%82%AC.png"},
        {"/q\"<>\\^`{|}[]", false, "file:///q%22%3C%3E%5C%5E%60%7B%7C%7D%5B%5D"},
        {"/tab\there/new\nline", false, "file:///tab%09here/new%0Aline"},
        {"/kept/-._~!$&'()*+,;=:@", false, "file:///kept/-._~!$&'()*+,;=:@"},
        {"/dir", true, "file:///dir/"},
        {"/dir/", true, "file:///dir/"},
        {"/", false, "file:///"},
    };
    for (const Case& c : cases) {
        const URL url = URL::fileURLWithPath(c.path, c.directory);
        EXPECT_EQ(url.absoluteString(), c.expected) << c.path;
        EXPECT_EQ(url.description(), c.expected) << c.path;
        EXPECT_TRUE(url.isFileURL());
    }
}

TEST(URL, RelativeFilePathIsTakenFromTheCurrentDirectory) {
    const std::string text = URL::fileURLWithPath("page.html", false).absoluteString();
    EXPECT_EQ(text.rfind("file:///", 0), 0u);
    EXPECT_EQ(text.substr(text.size() - 10), "/page.html");
}

TEST(URL, FromStringKeepsTheTextAndSplitsIt) {
    struct Case {
        const char* text;
        const char* scheme;
        const char* host;
        int port;
        const char* path;
        const char* query;
        const char* fragment;
    } cases[] = {
        {"https://example.org/screensaver.html", "https", "example.org", -1, "/screensaver.html", "", ""},
        {"http://127.0.0.1:8080/a/b?x=1&y=2#top", "http", "127.0.0.1", 8080, "/a/b", "x=1&y=2", "top"},
        {"file:///Users/a/Screen%20Savers/p.html?screensaver=1&is_preview=1", "file", "", -1,
         "/Users/a/Screen%20Savers/p.html", "screensaver=1&is_preview=1", ""},
        {"http://[::1]:81/", "http", "::1", 81, "/", "", ""},
        {"about:blank", "about", "", -1, "blank", "", ""},
    };
    for (const Case& c : cases) {
        const auto url = URL::URLWithString(c.text);
        ASSERT_TRUE(url) << c.text;
        EXPECT_EQ(url->absoluteString(), c.text);
        EXPECT_EQ(url->description(), c.text);
        EXPECT_EQ(url->scheme(), c.scheme) << c.text;
        EXPECT_EQ(url->host(), c.host) << c.text;
        EXPECT_EQ(url->port(), c.port) << c.text;
        EXPECT_EQ(url->path(), c.path) << c.text;
        EXPECT_EQ(url->query(), c.query) << c.text;
        EXPECT_EQ(url->fragment(), c.fragment) << c.text;
    }
}

TEST(URL, FromStringRefusesTextThatIsNoURL) {
    for (const char* text :
         {"file:///a b/c", "http://x/%zz", "http://x/%4", "http://x/\xc3\xa9", "http://x/<b>", "http://x/\"q\""}) {
        EXPECT_FALSE(URL::URLWithString(text)) << text;
    }
}

TEST(URL, QueryAppendedToAnEscapedFileURLStaysAQuery) {
    const std::string text =
        URL::fileURLWithPath("/S S/public/screensaver.html", false).description() + "?screensaver=1&is_preview=1";
    const auto url = URL::URLWithString(text);
    ASSERT_TRUE(url);
    EXPECT_EQ(url->path(), "/S%20S/public/screensaver.html");
    EXPECT_EQ(url->query(), "screensaver=1&is_preview=1");
}

TEST(URLRequest, KeepsCachePolicyAndTimeout) {
    const auto request = URLRequest::requestWithURL(*URL::URLWithString("https://example.org/"), 0, 30.0);
    EXPECT_EQ(request.url().absoluteString(), "https://example.org/");
    EXPECT_EQ(request.cachePolicy(), URLRequestUseProtocolCachePolicy);
    EXPECT_DOUBLE_EQ(request.timeoutInterval(), 30.0);
}
