// The guarded URL opener: which texts are refused, and that the address reaches xdg-open as one argument.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "consent_fixture.h"
#include "support/wait_until.h"

namespace {

const char* const kRefused[] = {
    "",
    "ftp://files.example.com/firmware.bin",
    "file:///etc/passwd",
    "/home/operator/job.nc",
    "C:\\Users\\operator\\job.nc",
    "javascript:alert(1)",
    "mailto:support@example.com",
    "HTTPS://example.com",
    " https://example.com",
    "https:/example.com",
    "http:",
    "https://example.com/\xff",                 // invalid byte
    "https://example.com/\xc3",                 // cut sequence
    "https://example.com/\xc0\xaf",             // overlong "/"
    "https://example.com/\xed\xa0\x80",         // surrogate
    "https://example.com/\xf4\x90\x80\x80",     // above U+10FFFF
    "https://example.com/\nrm -rf ~",           // control characters never belong in an address
    "https://example.com/\x7f",
};

const char* const kOpened[] = {
    "https://brovane.example",
    "http://brovane.example/download?version=1.2.0&os=linux#top",
    "https://例え.jp/パス",
    "https://example.com/a;b|c&d$(id)`id`'q\" e",
};

}  // namespace

TEST_F(ConsentTest, OpenUrlRefusesAllButHttpAndHttpsAddresses) {
    std::vector<std::string> opened;
    setUrlOpener([&opened](const std::string& url) {
        opened.push_back(url);
        return true;
    });

    for (const char* text : kRefused) EXPECT_FALSE(openUrl(text)) << text;
    EXPECT_TRUE(opened.empty());

    for (const char* text : kOpened) {
        opened.clear();
        EXPECT_TRUE(openUrl(text)) << text;
        EXPECT_EQ(opened, std::vector<std::string>{text});
    }

    setUrlOpener([](const std::string&) { return false; });
    EXPECT_FALSE(openUrl("https://brovane.example"));
}

// A stand-in xdg-open on PATH records how it was called: its argument count, its first argument, and
// whether it inherited a descriptor the test left open.
TEST_F(ConsentTest, XdgOpenGetsTheAddressAsItsOnlyArgumentWithoutAShell) {
    const int leaked = open(temp.file("open-file").c_str(), O_CREAT | O_RDWR, 0600);  // no O_CLOEXEC
    ASSERT_GE(leaked, 3);
    const std::string record = temp.file("record");
    const std::string script = temp.file("xdg-open");
    std::ofstream(script) << "#!/bin/sh\n"
                          << "{ echo \"$#\"; printf '%s\\n' \"$1\";"
                          << " if [ -e /proc/$$/fd/" << leaked << " ]; then echo inherited; else echo closed; fi;"
                          << " } > '" << record << ".tmp' && mv '" << record << ".tmp' '" << record << "'\n";
    ASSERT_EQ(chmod(script.c_str(), 0700), 0);
    testsupport::ScopedEnv path("PATH", temp.path().string() + ":/usr/bin:/bin");

    const std::string url = "https://example.com/a;touch " + temp.file("pwned") + "&b=$(id)`id`'q\" e";
    EXPECT_TRUE(openUrl(url));
    ASSERT_TRUE(testsupport::waitUntil([&] { return exists(record); }));
    EXPECT_EQ(readFile(record), "1\n" + url + "\nclosed\n");
    EXPECT_FALSE(exists(temp.file("pwned")));
    close(leaked);
}

TEST_F(ConsentTest, MissingXdgOpenIsAFailure) {
    testsupport::ScopedEnv path("PATH", temp.path().string());
    EXPECT_FALSE(launchWithXdgOpen("https://brovane.example"));
}
