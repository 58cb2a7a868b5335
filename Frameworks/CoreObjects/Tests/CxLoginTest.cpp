#include "CxDebug.h"
#include "CxSystem.h"

#include "CxFileTestHelpers.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using cx4::Exists;
using cx4::ModeOf;
using cx4::ReadFile;
using cx4::ScopedEnv;
using cx4::U;
using cx4::WriteFile;

namespace
{

class CxLoginTest : public ::testing::Test
{
protected:
    std::string Store() const { return mHome.Path() + "/.config/skyvane/logins"; }

    void ExpectLogin(const std::string& inKey, const std::string& inName, const std::string& inPassword)
    {
        CxString name("untouched");
        CxString password("untouched");
        ASSERT_TRUE(CxReadAuthentication(U(inKey), name, password)) << inKey;
        EXPECT_EQ(name.AsUtf8(), inName);
        EXPECT_EQ(password.AsUtf8(), inPassword);
    }

    void ExpectNoLogin(const std::string& inKey)
    {
        CxString name("untouched");
        CxString password("untouched");
        EXPECT_FALSE(CxReadAuthentication(U(inKey), name, password)) << inKey;
        EXPECT_EQ(name, "untouched");
        EXPECT_EQ(password, "untouched");
    }

    sky::test::TempHome mHome;
};

TEST_F(CxLoginTest, AddUpdateAndDelete)
{
    ExpectNoLogin("radar.example");
    EXPECT_FALSE(Exists(Store()));

    ASSERT_TRUE(CxWriteAuthentication("radar.example", "ann", "secret"));
    EXPECT_EQ(ModeOf(Store()), 0600);
    ExpectLogin("radar.example", "ann", "secret");
    ExpectNoLogin("other.example");

    ASSERT_TRUE(CxWriteAuthentication("other.example", "bob", ""));
    EXPECT_EQ(ModeOf(Store()), 0600);
    ASSERT_TRUE(CxWriteAuthentication("radar.example", "", "only a password"));
    EXPECT_EQ(ModeOf(Store()), 0600);
    ExpectLogin("radar.example", "", "only a password");
    ExpectLogin("other.example", "bob", "");

    ASSERT_TRUE(CxWriteAuthentication("radar.example", "", ""));
    EXPECT_EQ(ModeOf(Store()), 0600);
    ExpectNoLogin("radar.example");
    ExpectLogin("other.example", "bob", "");
    EXPECT_EQ(ReadFile(Store()), "generic\tother.example\tbob\t\n");

    // Deleting what is not there writes nothing.
    std::filesystem::remove(Store());
    ASSERT_TRUE(CxWriteAuthentication("nothing", "", ""));
    EXPECT_FALSE(Exists(Store()));
}

TEST_F(CxLoginTest, AnythingRoundTrips)
{
    const struct
    {
        std::string mKey;
        std::string mName;
        std::string mPassword;
    } cases[] = {
        {"J\xC3\xBCrgen's set", "J\xC3\xBCrgen", "p\xC3\xA4sswort \xE2\x9C\x93 \xF0\x9F\x94\x91"},
        {"tab\tkey", "new\nline", "back\\slash\\t not a tab"},
        {"\\", "\t", "\n\\n\t\\"},
        {"spaces ", " name ", "  "},
        {"cr", "a\rb", "c\r\n"},
    };
    for (const auto& c : cases)
        ASSERT_TRUE(CxWriteAuthentication(U(c.mKey), U(c.mName), U(c.mPassword)));
    for (const auto& c : cases)
        ExpectLogin(c.mKey, c.mName, c.mPassword);

    // One line per login, whatever the texts hold.
    const std::string text = ReadFile(Store());
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5);
    EXPECT_NE(text.find("generic\ttab\\tkey\tnew\\nline\tback\\\\slash\\\\t not a tab\n"), std::string::npos);
    EXPECT_NE(text.find("J\xC3\xBCrgen"), std::string::npos);
}

TEST_F(CxLoginTest, LinesOfOtherKindsAreKept)
{
    std::filesystem::create_directories(mHome.Path() + "/.config/skyvane");
    WriteFile(Store(), "proxy\tproxy.example\tpeter\tpw\nfuture\tthing\nwebdav\ta\tb\tc\n");
    ASSERT_TRUE(CxWriteAuthentication("set", "name", "pw"));
    EXPECT_EQ(ReadFile(Store()),
              "proxy\tproxy.example\tpeter\tpw\nfuture\tthing\nwebdav\ta\tb\tc\ngeneric\tset\tname\tpw\n");
    // A proxy login is not a data-set login.
    ExpectNoLogin("proxy.example");
}

TEST_F(CxLoginTest, AStoreThatCannotBeReadIsNeverOverwritten)
{
    std::filesystem::create_directories(Store());
    ExpectNoLogin("key");
    {
        CxDebugCapture capture;
        EXPECT_FALSE(CxWriteAuthentication("key", "name", "password"));
    }
    EXPECT_TRUE(std::filesystem::is_directory(Store()));
}

// ---- proxy

class CxProxyTest : public CxLoginTest
{
protected:
    CxProxyTest() : mProxy("http_proxy", std::nullopt), mUpper("HTTP_PROXY", "http://upper.example:1/") {}

    ScopedEnv mProxy;
    ScopedEnv mUpper;
};

TEST_F(CxProxyTest, NoProxyChangesNothing)
{
    for (const std::optional<std::string>& value : {std::optional<std::string>(), std::optional<std::string>("")})
    {
        ScopedEnv proxy("http_proxy", value);
        CxString host("h");
        CxSint32 port = 7;
        CxString user("u");
        CxString password("p");
        EXPECT_FALSE(CxGetProxySettings(host, port, user, password));
        EXPECT_EQ(host, "h");
        EXPECT_EQ(port, 7);
        EXPECT_EQ(user, "u");
        EXPECT_EQ(password, "p");
    }
}

TEST_F(CxProxyTest, HostPortAndLoginFromTheVariable)
{
    const struct
    {
        const char* mValue;
        bool mValid;
        const char* mHost;
        CxSint32 mPort;
        const char* mUser;
        const char* mPassword;
    } cases[] = {
        {"proxy.example:3128", true, "proxy.example", 3128, "u", "p"},
        {"http://proxy.example", true, "proxy.example", 1080, "u", "p"},
        {"http://proxy.example:8080/", true, "proxy.example", 8080, "u", "p"},
        {"socks5://10.0.0.1:1081", true, "10.0.0.1", 1081, "u", "p"},
        {"http://ann:s3cret@proxy.example:8080", true, "proxy.example", 8080, "ann", "s3cret"},
        {"http://j%C3%BCrgen:p%40ss%3Aw@proxy.example", true, "proxy.example", 1080, "j\xC3\xBCrgen", "p@ss:w"},
        {"ann@proxy.example:99", true, "proxy.example", 99, "ann", ""},
        {"http://[::1]:3128", true, "[::1]", 3128, "u", "p"},
        {"[fe80::1]", true, "[fe80::1]", 1080, "u", "p"},
        {"proxy.example:", true, "proxy.example", 1080, "u", "p"},
        {"http://:8080", false, "h", 7, "u", "p"},
        {"proxy.example:99999", false, "h", 7, "u", "p"},
        {"proxy.example:0", false, "h", 7, "u", "p"},
        {"proxy.example:80a", false, "h", 7, "u", "p"},
        {"http://[::1", false, "h", 7, "u", "p"},
        {"http://user:pw@", false, "h", 7, "u", "p"},
    };
    CxDebugCapture capture;
    for (const auto& c : cases)
    {
        ScopedEnv proxy("http_proxy", c.mValue);
        CxString host("h");
        CxSint32 port = 7;
        CxString user("u");
        CxString password("p");
        EXPECT_EQ(CxGetProxySettings(host, port, user, password), c.mValid) << c.mValue;
        EXPECT_EQ(host.AsUtf8(), c.mHost) << c.mValue;
        EXPECT_EQ(port, c.mPort) << c.mValue;
        EXPECT_EQ(user.AsUtf8(), c.mUser) << c.mValue;
        EXPECT_EQ(password.AsUtf8(), c.mPassword) << c.mValue;
    }
}

TEST_F(CxProxyTest, TheStoredProxyLoginComesFirst)
{
    ScopedEnv proxy("http_proxy", "http://ann:fromurl@proxy.example:3128");
    ASSERT_TRUE(CxWriteAuthentication("proxy.example", "dataset user", "dataset pw"));
    std::filesystem::create_directories(mHome.Path() + "/.config/skyvane");
    WriteFile(Store(), ReadFile(Store()) + "proxy\tproxy.example\tp\xC3\xA9ter\tstored\\tpw\nproxy\tx\tsecond\tno\n");

    CxString host;
    CxSint32 port = 0;
    CxString user;
    CxString password;
    ASSERT_TRUE(CxGetProxySettings(host, port, user, password));
    EXPECT_EQ(host, "proxy.example");
    EXPECT_EQ(port, 3128);
    EXPECT_EQ(user.AsUtf8(), "p\xC3\xA9ter");
    EXPECT_EQ(password.AsUtf8(), "stored\tpw");
}

} // namespace
