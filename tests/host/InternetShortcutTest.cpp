/*
 * Checks how a typed target becomes a web address and how that address is written to and read from
 * a .url file. Saving guesses the protocol first, so the file holds the completed address and
 * loading returns that, not the original target. The tests compare native file bytes under the
 * scoped root as well as the values the host calls return, which catches errors that a save and
 * load pair would cancel out.
 */
#include "host/InternetShortcut.h"

#include <gtest/gtest.h>

#include <string>

#include "common/ScopedMachineRoot.h"
#include "host/File.h"

namespace {

using ostra_test::ScopedMachineRoot;

TEST(HostInternetShortcut, TheProtocolIsGuessedOnlyWhereTheTargetHasNone) {
    struct Case {
        const char* target;
        const char* url;
    };
    // A colon alone does not mark a protocol: in "localhost:8080" it starts a port, while in
    // "mailto:" and "ms-settings:" it ends a scheme. A drive letter is not a scheme either, and
    // file paths get their slashes turned and their space, # and % escaped as %20, %23 and %25.
    const Case cases[] = {
        {"www.example.com", "http://www.example.com"},
        {"WWW.Example.com/a?b=c", "http://WWW.Example.com/a?b=c"},
        {"example.com", "http://example.com"},
        {"example.com:8080/path", "http://example.com:8080/path"},
        {"localhost:8080", "http://localhost:8080"},
        {"ftp.example.com/pub", "ftp://ftp.example.com/pub"},
        {"https://example.com/x", "https://example.com/x"},
        {"HTTP://EXAMPLE.COM", "HTTP://EXAMPLE.COM"},
        {"mailto:support@example.com", "mailto:support@example.com"},
        {"ms-settings:display", "ms-settings:display"},
        {"C:\\Docs\\read me #1.html", "file:///C:/Docs/read%20me%20%231.html"},
        {"\\\\server\\share\\100%.htm", "file://server/share/100%25.htm"},
    };
    for (const Case& c : cases) EXPECT_EQ(host::guessUrlProtocol(c.target), c.url) << c.target;
}

TEST(HostInternetShortcut, WritesTheSectionAndReadsTheAddressBack) {
    ScopedMachineRoot root;
    // The scoped root starts out empty, so the drive's folder has to be made before a shortcut can
    // be saved in it.
    ASSERT_TRUE(host::createDirectory("C:\\").ok());
    struct Case {
        const char* file;
        const char* target;
        const char* url;
    };
    const Case cases[] = {
        {"C:\\Home.url", "www.example.com", "http://www.example.com"},
        {"C:\\Secure.url", "https://example.com/a?b=1&c=%20", "https://example.com/a?b=1&c=%20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(host::saveInternetShortcut(c.file, c.target).ok());
        // Adding 3 skips the drive prefix, so "C:\Home.url" becomes drive_c/Home.url under the
        // root.
        std::string native = root.path() + "/drive_c/" + (c.file + 3);
        EXPECT_EQ(ostra_test::readNativeFile(native), std::string("[InternetShortcut]\r\nURL=") + c.url + "\r\n");
        std::string url;
        ASSERT_TRUE(host::loadInternetShortcut(c.file, url).ok());
        EXPECT_EQ(url, c.url);
    }
    // Saving again replaces the file.
    ASSERT_TRUE(host::saveInternetShortcut("C:\\Home.url", "https://other.example").ok());
    // The new address is one character shorter than the old one, so a file overwritten without
    // being truncated would show a leftover byte here.
    EXPECT_EQ(ostra_test::readNativeFile(root.path() + "/drive_c/Home.url"),
              "[InternetShortcut]\r\nURL=https://other.example\r\n");
}

TEST(HostInternetShortcut, BadTargetsAndMissingFoldersAreRefused) {
    ScopedMachineRoot root;
    ASSERT_TRUE(host::createDirectory("C:\\").ok());
    // A line break in the target would end the URL line early and let the rest be read as another
    // entry; empty targets and embedded NULs are refused too.
    for (std::string target : {std::string(), std::string("http://a\r\nURL=http://b"), std::string("a\nb"),
                               std::string("a\0b", 3)})
        EXPECT_EQ(host::saveInternetShortcut("C:\\a.url", target).code, host::kErrorInvalidParameter);
    EXPECT_FALSE(host::pathExists("C:\\a.url"));
    host::Result r = host::saveInternetShortcut("C:\\Missing\\a.url", "www.example.com");
    EXPECT_EQ(r.code, host::kErrorPathNotFound);
    // The message must name the shortcut's full path, so the user can tell which file failed.
    EXPECT_NE(r.message.find("C:\\Missing\\a.url"), std::string::npos) << r.message;
    EXPECT_FALSE(host::pathExists("C:\\Missing"));
}

TEST(HostInternetShortcut, ReadsShortcutsWrittenElsewhere) {
    ScopedMachineRoot root;
    struct Case {
        const char* text;
        const char* url;  // null: refused
    };
    // The reader must accept other sections first, any letter case, bare line feeds and spaces
    // around the key and value. The section name has to match whole, so [InternetShortcut.W] does
    // not count, and a URL outside the right section is ignored.
    const Case cases[] = {
        {"[{000214A0-0000-0000-C000-000000000046}]\r\nProp3=19,2\r\n[InternetShortcut]\r\nIDList=\r\n"
         "URL=https://example.com/\r\nIconIndex=0\r\n",
         "https://example.com/"},
        {"[internetshortcut]\nurl = http://lf.example \n", "http://lf.example"},
        {"[InternetShortcut.W]\nURL=http://wrong.example\n[InternetShortcut]\nURL=http://right.example\n",
         "http://right.example"},
        {"[Other]\nURL=http://other.example\n", nullptr},
        {"[InternetShortcut]\nIconFile=x.ico\n", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ostra_test::writeNativeFile(root.path() + "/drive_c/x.url", c.text);
        // A refused file must leave the caller's string alone, which the preset text makes
        // visible.
        std::string url = "unchanged";
        host::Result r = host::loadInternetShortcut("C:\\x.url", url);
        if (c.url) {
            ASSERT_TRUE(r.ok()) << r.message;
            EXPECT_EQ(url, c.url);
        } else {
            EXPECT_EQ(r.code, host::kErrorInvalidData);
            EXPECT_EQ(url, "unchanged");
        }
    }
    std::string url;
    // A file that is not there has its own code, apart from the invalid data given for a file
    // without an address.
    EXPECT_EQ(host::loadInternetShortcut("C:\\none.url", url).code, host::kErrorFileNotFound);
}

}  // namespace
