/*
 * Tests for the settings layer. The rows cover parsing leading numbers, splitting a command line
 * into keyed options, and applying those options over earlier settings layers in an early step and
 * a later step. Other tables cover the checks that web addresses and name suffixes must pass, the
 * parsing of publisher pins, the choice and expansion of the download route, and the profile's
 * defaults. Most tests are row tables whose names say what each case proves.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "base/text_convert.h"
#include "settings/download_route.h"
#include "settings/installer_command_line.h"
#include "settings/installer_config.h"
#include "settings/number_text.h"
#include "settings/product_profile.h"
#include "settings/web_url.h"

namespace {

// 65001 is the UTF-8 code page; it turns wide texts into readable failure messages.
std::string Narrow(const std::wstring& text) { return Utils::WideToMultiByte(text, 65001); }

// Only the options of the parse result are kept.
CommandLineOptions OptionsOf(const std::wstring& commandLine) { return ParseInstallerCommandLine(commandLine).Options; }

// Both steps of the command-line layer, as start-up takes them.
void ApplyWholeCommandLine(InstallerSettings& settings, const std::wstring& commandLine) {
  // Start-up runs the early step before the later one. Each takes its own keys: the early one
  // takes only the analytics endpoint and the proxy, as the last CommandLine test shows.
  const CommandLineOptions options = OptionsOf(commandLine);
  ApplyEarlyCommandLineOptions(settings, options);
  ApplyCommandLineOptions(settings, options);
}

TEST(NumberText, ParseLeadingNumbers_ClassicRules) {
  struct Row { const wchar_t* text; bool hasInt; int intValue; bool hasDouble; double doubleValue; };
  const Row rows[] = {
      {L"3", true, 3, true, 3.0},
      {L"3abc", true, 3, true, 3.0},
      {L"  \t-12", true, -12, true, -12.0},
      {L"+7", true, 7, true, 7.0},
      {L"0.5x", true, 0, true, 0.5},
      {L".25", false, 0, true, 0.25},
      {L"1e2", true, 1, true, 100.0},
      {L"1e", true, 1, true, 1.0},
      {L"0,5", true, 0, true, 0.0},           // a comma is never a decimal point
      {L"abc", false, 0, false, 0.0},
      {L"", false, 0, false, 0.0},
      {L"-", false, 0, false, 0.0},
      {L"+-1", false, 0, false, 0.0},
      {L"2147483647", true, 2147483647, true, 2147483647.0},
      {L"-2147483648", true, -2147483647 - 1, true, -2147483648.0},
      {L"2147483648", false, 0, true, 2147483648.0},  // too large for int
      {L"99999999999999999999", false, 0, true, 1e20},
      {L"1e999", true, 1, false, 0.0},          // too large for double
      {L"inf", false, 0, false, 0.0},
      {L"nan", false, 0, false, 0.0},
      {L"\uFF13", false, 0, false, 0.0},        // full-width digit is no digit
  };
  for (const auto& row : rows) {
    // The sentinels are written before each parse, and a value is compared only when its parse
    // reports success.
    int i = -99;
    double d = -99.0;
    EXPECT_EQ(Settings::ParseLeadingInt(row.text, i), row.hasInt) << Narrow(row.text);
    if (row.hasInt) {
      EXPECT_EQ(i, row.intValue) << Narrow(row.text);
    }
    EXPECT_EQ(Settings::ParseLeadingDouble(row.text, d), row.hasDouble) << Narrow(row.text);
    if (row.hasDouble) {
      EXPECT_DOUBLE_EQ(d, row.doubleValue) << Narrow(row.text);
    }
  }
}

// Keys are case-sensitive, so "-downloadtype" and "-DownloadType" are separate. Of the repeats,
// the first (3) wins. Quotes around a value are dropped, and only the first "=" splits, so "x?a=b"
// is kept whole. The program path and bare words are entries without values, and "-empty=" gives
// an empty string.
TEST(CommandLine, Options_SplitLikeTheSystemAndFirstKeyWins) {
  const CommandLineOptions options = OptionsOf(
      L"\"C:\\Program Files\\setup.exe\" -downloadtype=3 -downloadtype=2 -DownloadType=5 "
      L"-instcmd=\"-a -b\" -downloadurl=x?a=b bare -flag -empty=");
  EXPECT_EQ(options.GetString(L"-downloadtype"), L"3");
  EXPECT_EQ(options.GetString(L"-DownloadType"), L"5");
  EXPECT_EQ(options.GetString(L"-instcmd"), L"-a -b");
  EXPECT_EQ(options.GetString(L"-downloadurl"), L"x?a=b");
  EXPECT_TRUE(options.Has(L"C:\\Program Files\\setup.exe")) << "the program path is an argument too";
  EXPECT_TRUE(options.Has(L"bare"));
  EXPECT_TRUE(options.Has(L"-flag"));
  EXPECT_EQ(options.GetString(L"-empty"), L"");
  // An empty line yields no options at all.
  EXPECT_TRUE(OptionsOf(L"").Options().empty());
  // A key that does not start with "-" keeps its "=" in the key.
  EXPECT_TRUE(OptionsOf(L"a=b").Has(L"a=b"));
}

// "/D=" takes the rest of the line as the folder; nothing written in it is
// applied as an option, while options before it are.
TEST(CommandLine, Options_AfterTheFolderSwitchAreNotOptions) {
  // "-downloadurl" and "-proxy" come after "/D=" and are absent. The "-downloadtype" before the
  // switch is kept as 3.
  const CommandLineOptions options = OptionsOf(
      L"setup.exe -downloadtype=3 /S /D=C:\\Apps\\x -downloadurl=http://elsewhere/ -proxy=h:1 -downloadtype=2");
  EXPECT_EQ(options.GetString(L"-downloadtype"), L"3");
  EXPECT_TRUE(options.Has(L"/S"));
  EXPECT_FALSE(options.Has(L"-downloadurl"));
  EXPECT_FALSE(options.Has(L"-proxy"));
  // Inside quotes "/D=" is text, not the switch.
  EXPECT_TRUE(OptionsOf(L"setup.exe \"-log=C:\\a /D=b.log\" -downloadtype=2").Has(L"-downloadtype"));
  // Applying the whole line keeps the profile's address, so text in the folder never reaches the
  // settings.
  InstallerSettings settings = ProfileSettings();
  const std::wstring before = settings.DownloadUrl;
  ApplyWholeCommandLine(settings, L"setup.exe /S /D=C:\\x -downloadurl=http://elsewhere/");
  EXPECT_EQ(settings.DownloadUrl, before);
}

// GetInt takes the number prefix ("3abc" gives 3) and gives 0 for no number or a missing key.
// GetBool is true only for exactly "true", so "True" and "1" are false. GetDouble falls back to
// the given default when there is no number prefix or no key.
TEST(CommandLine, Lookups_ConvertOrFallBack) {
  const CommandLineOptions options = OptionsOf(
      L"setup.exe -n=3abc -bad=x -t=true -T=True -one=1 -d=0.5x -nd=abc");
  EXPECT_EQ(options.GetInt(L"-n"), 3);
  EXPECT_EQ(options.GetInt(L"-bad"), 0);
  EXPECT_EQ(options.GetInt(L"-missing"), 0);
  EXPECT_TRUE(options.GetBool(L"-t"));
  EXPECT_FALSE(options.GetBool(L"-T"));
  EXPECT_FALSE(options.GetBool(L"-one"));
  EXPECT_FALSE(options.GetBool(L"-missing"));
  EXPECT_DOUBLE_EQ(options.GetDouble(L"-d", 9.0), 0.5);
  EXPECT_DOUBLE_EQ(options.GetDouble(L"-nd", 9.0), 9.0);
  EXPECT_DOUBLE_EQ(options.GetDouble(L"-missing", 9.0), 9.0);
}

// One row: a command line applied over a fixed earlier layer.
struct ApplyRow {
  const char* name;
  const wchar_t* commandLine;
  // The rows pass capture-less lambdas, which convert to this function pointer.
  void (*check)(const InstallerSettings& settings);
};

// These values differ from the profile's defaults (IsCheckNet false, scale 0.7), so a row can tell
// a kept value from a reset one.
InstallerSettings EarlierLayers() {
  InstallerSettings settings = ProfileSettings();
  settings.IsCheckNet = true;  // as if the settings file had switched it on
  settings.DownloadScale = 0.6;
  settings.InstCmd = L"/from-file";
  return settings;
}

// The types differ in how they handle bad values. A bad or overflowing downloadtype becomes 0
// rather than keeping the earlier 1, while a bad or bare downloadscale keeps 0.6. Bare boolean,
// text and language options reset to false, empty and 0. A refused address or suffix keeps the
// earlier value, and unknown keys change nothing.
TEST(CommandLine, ApplyCommandLineOptions_Table) {
  const ApplyRow rows[] = {
      {"no options", L"setup.exe",
       [](const InstallerSettings& s) {
         EXPECT_EQ(s.DownloadType, 1);
         EXPECT_TRUE(s.IsCheckNet);
         EXPECT_DOUBLE_EQ(s.DownloadScale, 0.6);
         EXPECT_EQ(s.InstCmd, L"/from-file");
       }},
      {"first occurrence wins", L"setup.exe -downloadtype=3 -downloadtype=2",
       [](const InstallerSettings& s) { EXPECT_EQ(s.DownloadType, 3); }},
      {"keys are case-sensitive", L"setup.exe -DownloadType=3",
       [](const InstallerSettings& s) { EXPECT_EQ(s.DownloadType, 1); }},
      {"downloadtype without a number", L"setup.exe -downloadtype=x",
       [](const InstallerSettings& s) { EXPECT_EQ(s.DownloadType, 0); }},
      {"downloadtype too large", L"setup.exe -downloadtype=99999999999",
       [](const InstallerSettings& s) { EXPECT_EQ(s.DownloadType, 0); }},
      {"quoted instcmd", L"setup.exe -instcmd=\"-a -b\"",
       [](const InstallerSettings& s) { EXPECT_EQ(s.InstCmd, L"-a -b"); }},
      {"value holding =", L"setup.exe -downloadurl=http://h/x?a=b",
       [](const InstallerSettings& s) { EXPECT_EQ(s.DownloadUrl, L"http://h/x?a=b"); }},
      {"downloadurl that is no web URL keeps earlier layers", L"setup.exe -downloadurl=x?a=b",
       [](const InstallerSettings& s) { EXPECT_EQ(s.DownloadUrl, ProfileSettings().DownloadUrl); }},
      {"name suffix that leaves its folder is refused", L"setup.exe -dlappnamesuffix=..\\x",
       [](const InstallerSettings& s) { EXPECT_EQ(s.DlAppNameSuffix, L".downloader"); }},
      {"True is false", L"setup.exe -ischecknet=True -isenableappbeacon=1",
       [](const InstallerSettings& s) {
         EXPECT_FALSE(s.IsCheckNet);
         EXPECT_FALSE(s.IsEnableAppBeacon);
       }},
      {"bare option resets", L"setup.exe -ischecknet -instcmd -language",
       [](const InstallerSettings& s) {
         EXPECT_FALSE(s.IsCheckNet);
         EXPECT_EQ(s.InstCmd, L"");
         EXPECT_EQ(s.LanguageIndex, 0);
       }},
      {"downloadscale number prefix", L"setup.exe -downloadscale=0.5x",
       [](const InstallerSettings& s) { EXPECT_DOUBLE_EQ(s.DownloadScale, 0.5); }},
      {"downloadscale without a number keeps earlier layers", L"setup.exe -downloadscale=abc",
       [](const InstallerSettings& s) { EXPECT_DOUBLE_EQ(s.DownloadScale, 0.6); }},
      {"bare downloadscale keeps earlier layers", L"setup.exe -downloadscale",
       [](const InstallerSettings& s) { EXPECT_DOUBLE_EQ(s.DownloadScale, 0.6); }},
      {"texts and language", L"setup.exe -dlappnamesuffix=.dl -dlappversion=2.0 -language=2 -unknown=1",
       [](const InstallerSettings& s) {
         EXPECT_EQ(s.DlAppNameSuffix, L".dl");
         EXPECT_EQ(s.DlAppVersion, L"2.0");
         EXPECT_EQ(s.LanguageIndex, 2);
         EXPECT_EQ(s.AbValue, L"IN");
         EXPECT_EQ(s.ProductName, L"Tovrel Rezuv Ovozuzave");
       }},
      {"analytics endpoint", L"setup.exe -analyticsurl=http://127.0.0.1:8/sa?project=pc",
       [](const InstallerSettings& s) { EXPECT_EQ(s.AnalyticsUrl, L"http://127.0.0.1:8/sa?project=pc"); }},
      {"analytics endpoint that is no web URL is ignored", L"setup.exe -analyticsurl=file:///c:/x",
       [](const InstallerSettings& s) { EXPECT_EQ(s.AnalyticsUrl, L""); }},
      {"proxy override, kept as given for start-up to judge", L"setup.exe -proxy=http://127.0.0.1:3128",
       [](const InstallerSettings& s) { EXPECT_EQ(s.ProxyOverride, L"http://127.0.0.1:3128"); }},
      {"route expanded", L"setup.exe -downloadurl=http://h/${ROUTE}/p",
       [](const InstallerSettings& s) { EXPECT_EQ(s.DownloadUrl, L"http://h/download_silent/p"); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    InstallerSettings settings = EarlierLayers();
    ApplyWholeCommandLine(settings, row.commandLine);
    row.check(settings);
  }
}

// Everything that becomes an address must be one: a scheme the downloaders
// and the uploader speak, a host, and nothing that could end the value early
// in a file or a command (quotes, spaces, control characters).
TEST(WebUrl, IsWebUrl_Table) {
  // Only http and https are accepted, in any case. The address needs a host, a port from 1 to
  // 65535, and a closed bracket around IPv6. "&" passes, but quotes, apostrophes, spaces and CR/LF
  // are refused.
  struct Row {
    const wchar_t* url;
    bool accepted;
  };
  const Row rows[] = {
      {L"http://127.0.0.1:8/sa?project=pc", true},
      {L"HTTPS://c.test/sa?project=pc", true},
      {L"http://user:pw@h:65535/p#f", true},
      {L"http://[::1]:80/x", true},
      {L"http://h", true},
      {L"http://x/&calc.exe", true},
      {L"http://x/\"&calc.exe", false},
      {L"http://x/ &calc", false},
      {L"http://x/\r\n[Startup]", false},
      {L"http://x/'a'", false},
      {L"http://", false},
      {L"http:///path", false},
      {L"http://h:0/", false},
      {L"http://h:99999999999/", false},
      {L"http://h:x/", false},
      {L"http://[::1/", false},
      {L"ftp://h/", false},
      {L"file:///c:/x", false},
      {L"h/p", false},
      {L"", false},
  };
  for (const Row& row : rows) EXPECT_EQ(Settings::IsWebUrl(row.url), row.accepted) << Utils::WideToMultiByte(row.url, CP_UTF8);

  // Empty and non-ASCII suffixes pass. Separators, "..", a colon or a tab are refused, since the
  // suffix becomes part of a file name.
  for (const wchar_t* good : {L".downloader", L"", L".dl-2", L"下载器"}) EXPECT_TRUE(Settings::IsNameSuffix(good));
  for (const wchar_t* bad : {L"\\x", L"/x", L"..", L".dl..", L"x:y", L"a\tb"}) {
    EXPECT_FALSE(Settings::IsNameSuffix(bad)) << Utils::WideToMultiByte(bad, CP_UTF8);
  }
}

// Entries are split at ';'. The digest follows the last '=', so "O=X, CN=Y" stays the subject. A
// digest must be 64 hex digits of either case and is kept as written ('F' stays upper). Malformed
// or nameless entries are skipped without losing the rest.
TEST(PublisherPins, ParsePublisherPins_Table) {
  const std::wstring digest(64, L'a');
  const std::wstring upper(64, L'F');
  struct Row { const char* name; std::wstring text; std::vector<std::pair<std::wstring, std::string>> pins; };
  const Row rows[] = {
      {"empty", L"", {}},
      {"one", L"Tovrel Demo=" + digest, {{L"Tovrel Demo", std::string(64, 'a')}}},
      {"two, either case", L"A=" + digest + L";B=" + upper, {{L"A", std::string(64, 'a')}, {L"B", std::string(64, 'F')}}},
      {"subject holding =", L"O=X, CN=Y=" + digest, {{L"O=X, CN=Y", std::string(64, 'a')}}},
      {"short, non-hex and nameless entries are skipped",
       L"A=abc;B=" + std::wstring(64, L'g') + L";=" + digest + L";C=" + digest, {{L"C", std::string(64, 'a')}}},
  };
  for (const Row& row : rows) {
    std::vector<std::pair<std::wstring, std::string>> parsed;
    for (const TrustedPublisher& pin : ParsePublisherPins(row.text)) parsed.push_back({pin.SubjectName, pin.PublicKeySha256});
    EXPECT_EQ(parsed, row.pins) << row.name;
  }
}

// This build's profile names no pins, so the command line may add them (it
// can only make the installer stricter).
TEST(PublisherPins, CommandLineAddsPinsWhileTheProfileHasNone) {
  // This is the precondition the test rests on; with profile pins in place, the command line would
  // not be the source.
  ASSERT_EQ(Profile::kPublisherPins.size(), 0u);
  InstallerSettings settings = EarlierLayers();
  // The whole option is quoted, so the space in the subject stays inside one argument.
  ApplyWholeCommandLine(settings, L"setup.exe \"-publisherpins=Tovrel Demo=" + std::wstring(64, L'0') + L"\"");
  ASSERT_EQ(settings.PublisherPins.size(), 1u);
  EXPECT_EQ(settings.PublisherPins[0].SubjectName, L"Tovrel Demo");
}

// The endpoint is in place before the tracker starts; nothing else is. The
// later step leaves those two as the early one made them.
TEST(CommandLine, ApplyEarlyCommandLineOptions_TakesOnlyTheEndpointAndTheProxy) {
  const CommandLineOptions options =
      OptionsOf(L"setup.exe -downloadtype=3 -analyticsurl=HTTPS://c.test/sa?project=pc -proxy=direct");
  InstallerSettings settings = EarlierLayers();
  ApplyEarlyCommandLineOptions(settings, options);
  EXPECT_EQ(settings.AnalyticsUrl, L"HTTPS://c.test/sa?project=pc");
  EXPECT_EQ(settings.ProxyOverride, L"direct");
  EXPECT_EQ(settings.DownloadType, 1);

  // The later step alone leaves the endpoint and proxy at their earlier empty values but takes
  // downloadtype.
  InstallerSettings late = EarlierLayers();
  ApplyCommandLineOptions(late, options);
  EXPECT_EQ(late.AnalyticsUrl, L"");
  EXPECT_EQ(late.ProxyOverride, L"");
  EXPECT_EQ(late.DownloadType, 3);
}

// XP variants always get the XP route, whatever their bitness. Server 2003 x64 gets the plain
// route. On 64-bit systems only listed products get the 64-bit route: 267 and 335 do, 549 does
// not.
TEST(DownloadRoute, ChooseRoute_Table) {
  struct Row { const wchar_t* version; bool is64; int productId; const wchar_t* route; };
  const Row rows[] = {
      {L"XP", false, 549, L"download_silent_xp"},
      {L"XP-", true, 549, L"download_silent_xp"},     // no ntdll
      {L"XP+", true, 267, L"download_silent_xp"},
      {L"Server 2003", true, 549, L"download_silent"},  // XP x64 Edition
      {L"7", true, 549, L"download_silent"},           // this product is not in the 64-bit list
      {L"7", true, 267, L"download_silent_64"},
      {L"10", false, 318, L"download_silent"},
      {L"11.0.22000", true, 335, L"download_silent_64"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(Settings::ChooseRoute(row.version, row.is64, row.productId), row.route)
        << Narrow(row.version) << " 64=" << row.is64 << " id=" << row.productId;
  }
  // Every "${ROUTE}" is replaced, and an address without one comes back unchanged.
  EXPECT_EQ(Settings::ExpandRouteFor(L"http://h/${ROUTE}/a/${ROUTE}", L"XP", false),
            L"http://h/download_silent_xp/a/download_silent_xp");
  EXPECT_EQ(Settings::ExpandRouteFor(L"http://h/plain", L"XP", false), L"http://h/plain");
}

// Other tests rely on these defaults: EarlierLayers departs from IsCheckNet and the scale, and the
// refused-suffix row expects ".downloader".
TEST(InstallerSettingsProfile, ProfileSettings_Defaults) {
  const InstallerSettings s = ProfileSettings();
  EXPECT_EQ(s.ProductName, L"Tovrel Rezuv Ovozuzave");
  EXPECT_EQ(s.ProductVersion, L"1.7.9");
  EXPECT_EQ(s.ExeName, L"NULL");
  EXPECT_EQ(s.DlAppNameSuffix, L".downloader");
  EXPECT_EQ(s.DownloadType, 1);
  EXPECT_FALSE(s.IsCheckNet);
  EXPECT_TRUE(s.IsEnableAppBeacon);
  EXPECT_DOUBLE_EQ(s.DownloadScale, 0.7);
  EXPECT_TRUE(s.CurlReady);
  EXPECT_EQ(s.AbValue, L"IN");
  EXPECT_EQ(s.LanguageIndex, 0);
  EXPECT_EQ(s.DownloadUrl.rfind(L"http://", 0), 0u);
  EXPECT_NE(s.DownloadUrl.find(L"/software/340"), std::wstring::npos);
}

}  // namespace
