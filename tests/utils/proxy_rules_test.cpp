#include "utils/proxy_rules.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "utils/system_proxy.h"

namespace {

using Utils::ProxyChoice;
using Route = Utils::ProxyChoice::Route;

Utils::UrlTarget Target(const std::string& url) {
  const std::optional<Utils::UrlTarget> target = Utils::ParseUrlTarget(url);
  EXPECT_TRUE(target.has_value()) << url;
  return target.value_or(Utils::UrlTarget());
}

TEST(ProxyRules, UrlTargetsCarrySchemeHostAndPort) {
  struct Case {
    const char* url;
    const char* scheme;
    const char* host;
    int port;
  };
  const Case cases[] = {
      {"http://127.0.0.2:8080/software/340", "http", "127.0.0.2", 8080},
      {"HTTPS://Download.Example.COM/a?b#c", "https", "download.example.com", 443},
      {"http://user:pw@host/", "http", "host", 80},
      {"http://[::1]:81/x", "http", "::1", 81},
  };
  for (const Case& c : cases) {
    const Utils::UrlTarget target = Target(c.url);
    EXPECT_EQ(target.scheme, c.scheme) << c.url;
    EXPECT_EQ(target.host, c.host) << c.url;
    EXPECT_EQ(target.port, c.port) << c.url;
  }
  for (const char* bad : {"", "no-scheme/path", "http://", "http://host:port/", "http://host:99999/",
                          "http://host:99999999999999999999/"}) {
    EXPECT_FALSE(Utils::ParseUrlTarget(bad).has_value()) << bad;
  }
}

TEST(ProxyRules, ProxyListGivesTheEntryOfTheScheme) {
  struct Case {
    const char* list;
    const char* scheme;
    const char* expected;
  };
  const Case cases[] = {
      {"127.0.0.1:18888", "http", "http://127.0.0.1:18888"},
      {"127.0.0.1:18888", "https", "http://127.0.0.1:18888"},
      {"http=a:1;https=b:2", "http", "http://a:1"},
      {"http=a:1;https=b:2", "https", "http://b:2"},
      {"HTTP=a:1; https = b:2 ", "https", "http://b:2"},
      // Only an http entry: https goes direct, unless SOCKS serves the rest.
      {"http=a:1", "https", ""},
      {"http=a:1;socks=s:1080", "https", "socks4://s:1080"},
      // A missing port is the Windows default, not libcurl's 1080.
      {"proxy.corp", "http", "http://proxy.corp:80"},
      {"https=http://b:2/", "https", "http://b:2"},
      {"[fe80::1]:3128", "http", "http://[fe80::1]:3128"},
      {"", "http", ""},
      {"http=", "http", ""},
      {"a:port", "http", ""},
      {"ftp://a:1", "http", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utils::ProxyForScheme(c.list, c.scheme), c.expected) << c.list << " for " << c.scheme;
  }
}

TEST(ProxyRules, BypassListMatchesLocalNamesWildcardsAndLoopback) {
  struct Case {
    const char* list;
    const char* url;
    bool bypassed;
  };
  const Case cases[] = {
      {"<local>", "http://intranet/setup.exe", true},
      {"<local>", "http://download.example.com/", false},
      {"<local>", "http://127.0.0.2:8080/", false},
      {"<local>;*.corp", "http://files.corp/", true},
      {"<local>;*.corp", "http://corp.example/", false},
      {"*.Example.com", "https://CDN.example.COM/x", true},
      {"10.*", "http://10.1.2.3/", true},
      {"10.*", "http://110.1.2.3/", false},
      {"127.0.0.2", "http://127.0.0.2:8080/", true},
      {"127.0.0.2:8080", "http://127.0.0.2:8080/", true},
      {"127.0.0.2:9090", "http://127.0.0.2:8080/", false},
      {"https://secure.corp", "https://secure.corp/", true},
      {"https://secure.corp", "http://secure.corp/", false},
      {"a.corp, b.corp c.corp", "http://c.corp/", true},
      // Loopback is never sent to a proxy, unless the list says otherwise.
      {"", "http://127.0.0.1:8080/", true},
      {"", "http://localhost/", true},
      {"", "http://[::1]/", true},
      {"<-loopback>", "http://127.0.0.1:8080/", false},
      {"", "http://example.com/", false},
      // Ports no server can have (one beyond any integer type among them)
      // match nothing and end nothing.
      {"*.corp:99999999999", "http://files.corp:80/", false},
      {"*.corp:99999999999999999999999999", "http://files.corp/", false},
      {"*.corp:0;files.corp:65536", "http://files.corp/", false},
      {"*.corp:99999999999;<local>", "http://intranet/", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utils::BypassesProxy(c.list, Target(c.url)), c.bypassed) << "\"" << c.list << "\" for " << c.url;
  }
}

TEST(ProxyRules, ManualSettingsChooseProxyOrDirect) {
  const std::string list = "http=127.0.0.1:1;https=127.0.0.1:2";
  const std::string bypass = "<local>;*.corp";
  struct Case {
    const char* url;
    Route route;
    const char* proxy;
  };
  const Case cases[] = {
      {"http://127.0.0.2/a", Route::Proxy, "http://127.0.0.1:1"},
      {"https://127.0.0.2/a", Route::Proxy, "http://127.0.0.1:2"},
      {"http://files.corp/a", Route::Direct, ""},
      {"http://intranet/a", Route::Direct, ""},
  };
  for (const Case& c : cases) {
    const ProxyChoice choice = Utils::ChooseManualProxy(list, bypass, Target(c.url), "system settings");
    EXPECT_EQ(choice.route, c.route) << c.url;
    EXPECT_EQ(choice.proxyUrl, c.proxy) << c.url;
    EXPECT_EQ(choice.source, "system settings") << c.url;
  }
}

// The user's own credentials go only to a proxy somebody configured: the
// manual settings, the override, a script named explicitly. One announced by
// automatic detection (anyone on the local network) never gets them.
TEST(ProxyRules, IntegratedAuthenticationOnlyForConfiguredProxies) {
  const Utils::UrlTarget target = Target("http://127.0.0.2/a");
  EXPECT_TRUE(Utils::ChooseManualProxy("127.0.0.1:1", "", target, "system settings").integratedAuth);
  EXPECT_TRUE(Utils::ChooseManualProxy("127.0.0.1:1", "", target, "script", true).integratedAuth);
  EXPECT_FALSE(Utils::ChooseManualProxy("127.0.0.1:1", "", target, "auto-detect", false).integratedAuth);
  EXPECT_FALSE(Utils::ChooseManualProxy("127.0.0.1:1", "127.0.0.2", target, "system settings").integratedAuth)
      << "a direct connection has no proxy to answer";
  EXPECT_TRUE(Utils::ParseProxyOverride("127.0.0.1:3128")->integratedAuth);
  EXPECT_FALSE(Utils::ParseProxyOverride("127.0.0.1:3128", false)->integratedAuth) << "named by the environment";
  EXPECT_TRUE(Utils::IsTrustedScriptUrl("https://corp/proxy.pac"));
  EXPECT_TRUE(Utils::IsTrustedScriptUrl("file://C:/proxy.pac"));
  EXPECT_FALSE(Utils::IsTrustedScriptUrl("http://wpad/proxy.pac")) << "anyone on the way can change it";
  EXPECT_FALSE(Utils::IsTrustedScriptUrl(" HTTP://wpad/proxy.pac"));

  struct Case {
    const char* text;
    const char* logged;
  };
  const Case cases[] = {
      {"http://me:secret@proxy:8080", "http://***@proxy:8080"},
      {"me:secret@proxy:8080", "***@proxy:8080"},
      {"socks5://a@b:1/x@y", "socks5://***@y"},
      {"http://me:pa/ss@proxy:8080", "http://***@proxy:8080"},
      {"me:p#a?s/s@proxy:8080", "***@proxy:8080"},
      {"http=a:1;https=b:2", "http=a:1;https=b:2"},
      {"not a proxy", "not a proxy"},
  };
  for (const Case& c : cases) EXPECT_EQ(Utils::MaskProxyCredentials(c.text), c.logged) << c.text;
}

TEST(ProxyRules, OverrideTextsAndTheirDescriptions) {
  struct Case {
    const char* text;
    bool understood;
    const char* described;
  };
  const Case cases[] = {
      {"direct", true, "direct (override)"},
      {" NONE ", true, "direct (override)"},
      {"127.0.0.1:3128", true, "http://127.0.0.1:3128 (override)"},
      {"http://proxy.corp:8080/", true, "http://proxy.corp:8080 (override)"},
      {"socks5h://127.0.0.1:1080", true, "socks5h://127.0.0.1:1080 (override)"},
      // Credentials reach libcurl, never the log.
      {"http://me:secret@proxy:8080", true, "http://***@proxy:8080 (override)"},
      {"", false, ""},
      {"http=a:1;https=b:2", false, ""},
      {"ftp://proxy:21", false, ""},
      {"proxy:0", false, ""},
      {"proxy:8080/path", false, ""},
  };
  for (const Case& c : cases) {
    const std::optional<ProxyChoice> choice = Utils::ParseProxyOverride(c.text);
    ASSERT_EQ(choice.has_value(), c.understood) << "\"" << c.text << "\"";
    if (choice) {
      EXPECT_EQ(choice->Describe(), c.described) << c.text;
    }
  }
  EXPECT_EQ(Utils::ParseProxyOverride("http://me:secret@proxy:8080")->proxyUrl, "http://me:secret@proxy:8080");
  EXPECT_EQ(ProxyChoice().Describe(), "none configured");
}

// The override and its environment variable, through the run's one answer
// per host. The system settings themselves are exercised under Wine with a
// real proxy by the host-side proxy test.
TEST(SystemProxy, OverrideWinsOverTheEnvironmentAndIsKeptPerHost) {
  Utils::ResetProxyChoicesForTesting();
  ::SetEnvironmentVariableW(Utils::kProxyOverrideVariable, L"127.0.0.1:9");
  EXPECT_EQ(Utils::ProxyForUrl("http://127.0.0.2/a").Describe(), "http://127.0.0.1:9 (override)");
  EXPECT_FALSE(Utils::ProxyForUrl("http://127.0.0.2/a").integratedAuth)
      << "a proxy the environment names never gets the user's own credentials";
  // Read once: a later change of the variable does not move the run.
  ::SetEnvironmentVariableW(Utils::kProxyOverrideVariable, L"direct");
  EXPECT_EQ(Utils::ProxyForUrl("http://127.0.0.2/b").Describe(), "http://127.0.0.1:9 (override)");

  EXPECT_FALSE(Utils::SetProxyOverride("not a proxy;"));
  EXPECT_EQ(Utils::ProxyForUrl("http://127.0.0.2/a").Describe(), "http://127.0.0.1:9 (override)");
  ASSERT_TRUE(Utils::SetProxyOverride("127.0.0.1:8"));
  EXPECT_TRUE(Utils::ProxyForUrl("http://127.0.0.2/a").integratedAuth) << "named on the command line";
  ASSERT_TRUE(Utils::SetProxyOverride("direct"));
  EXPECT_EQ(Utils::ProxyForUrl("http://127.0.0.2/a").route, Route::Direct);
  // A local file never has a proxy.
  EXPECT_EQ(Utils::ProxyForUrl("file:///C:/setup.exe").route, Route::Unconfigured);

  ::SetEnvironmentVariableW(Utils::kProxyOverrideVariable, L"no proxy at all;");
  Utils::ResetProxyChoicesForTesting();
  EXPECT_NE(Utils::ProxyForUrl("http://127.0.0.2/a").source, "override");
  ::SetEnvironmentVariableW(Utils::kProxyOverrideVariable, nullptr);
  Utils::ResetProxyChoicesForTesting();
}

}  // namespace
