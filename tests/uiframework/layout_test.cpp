// Layout engine, layout building and the pure parts (names, image syntax,
// language table) of the UI framework.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ui_test_support.h"
#include "uiframework/check_box.h"
#include "uiframework/combo.h"
#include "uiframework/container.h"
#include "uiframework/dpi_scale.h"
#include "uiframework/image_spec.h"
#include "uiframework/label.h"
#include "uiframework/language_table.h"
#include "uiframework/layout_builder.h"

using namespace SkinUI;
using uiframework_test::BuildInto;

namespace {

// Each wchar_t is cut to a char, which keeps the ASCII names and texts these tests print readable
// in failure messages.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// A page structure like the installer's: a title bar with a tab area, gaps and
// buttons, and a page tab with a centred logo, a hidden row and a bottom row.
const char kPagesLayout[] = R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="600,400" caption="0,0,0,35" roundcorner="2,2" showshadow="true" shadowsize="6" shadowcolor="#26003B76">
  <Font id="0" name="微软雅黑" size="14" default="true"/>
  <Font id="1" name="微软雅黑" size="18"/>
  <VerticalLayout name="root" inset="1,0,1,0">
    <HorizontalLayout name="title" height="45">
      <Control width="10"/>
      <TabLayout name="titleTab" width="200">
        <Control/>
        <Button name="back" width="64" height="30" padding="0,11,0,0"/>
        <Control/>
      </TabLayout>
      <Control/>
      <Button name="min" width="24" height="24" centered="true"/>
      <Control width="24"/>
      <Button name="close" width="24" height="24" padding="0,12,14,0"/>
    </HorizontalLayout>
    <TabLayout name="pages">
      <VerticalLayout name="page0">
        <Control height="60"/>
        <Control name="logo" width="339" height="70" centered="true"/>
        <Control/>
        <Label name="hidden" height="30" visible="false"/>
        <HorizontalLayout name="row" height="18">
          <Control width="20"/>
          <CheckBox name="cb" width="68" selected="true"/>
          <Control/>
          <Button name="custom" width="100"/>
          <Control width="10"/>
        </HorizontalLayout>
        <Control height="21"/>
      </VerticalLayout>
      <VerticalLayout name="page1" inset="10,10,10,10">
        <Edit name="edit" height="36" padding="42,0,0,0" userdata="%d percent"/>
      </VerticalLayout>
    </TabLayout>
  </VerticalLayout>
</Window>)";

// Names a control and the rectangle, in window pixels, that layout must give it.
struct RectCase {
  const char* name;
  RECT expected;
};

}  // namespace

// In the margins case the first item starts after its 5-pixel left margin and keeps 20, ending at
// 30 with its right margin; the second item's left margin of 10 puts it at 40 and it takes what
// remains, 100 - 30 - 10 = 60. Three flexible items of 100 get 33 each, with the leftover pixel
// going to the last. When fixed sizes already exceed the length, flexible items get 0 and the next
// fixed item still starts right after, overflowing to 80.
TEST(Layout_DistributeLine, FixedKeepTheirSizeFlexibleShareTheRest) {
  struct Case {
    const char* label;
    int length;
    std::vector<LineItem> items;
    std::vector<std::pair<int, int>> expected;  // (start, size)
  } cases[] = {
      {"three flexible share 100", 100, {{0}, {0}, {0}}, {{0, 33}, {33, 33}, {66, 34}}},
      {"fixed then flexible", 100, {{30}, {0}}, {{0, 30}, {30, 70}}},
      {"margins come off first", 100, {{20, 5, 5}, {0, 10, 0}}, {{5, 20}, {40, 60}}},
      {"overfull line leaves flexible at 0", 50, {{40}, {0}, {40}}, {{0, 40}, {40, 0}, {40, 40}}},
      {"no flexible item", 100, {{10}, {10}}, {{0, 10}, {10, 10}}},
  };
  for (const Case& c : cases) EXPECT_EQ(DistributeLine(c.length, c.items), c.expected) << c.label;
}

TEST(Layout_Rectangles, MatchFixedSizesGapsPaddingInsetsAndCentring) {
  CControlHost host;
  ASSERT_TRUE(BuildInto(host, kPagesLayout));
  // The root's inset of 1,0,1,0 narrows every child to x 1..599; the title row is 45 high, so the
  // page tab starts at y 45.
  host.Layout(RECT{0, 0, 600, 400});
  // The logo is 339 wide, centred in 598: (598 - 339) / 2 truncates to 129, plus the inset gives
  // 130, and its top is 45 + 60. The bottom row sits 21 above 400, at 361..379. Close ends at 599
  // - 14 for its right padding, with the 24-pixel gap and min before it; min is centred in 45 at
  // (45 - 24) / 2 = 10. Edit starts at 1 + 10 inset + 42 padding = 53.
  const RectCase cases[] = {
      {"root", {0, 0, 600, 400}},        {"title", {1, 0, 599, 45}},      {"titleTab", {11, 0, 211, 45}},
      {"back", {11, 11, 75, 41}},        {"min", {513, 10, 537, 34}},     {"close", {561, 12, 585, 36}},
      {"pages", {1, 45, 599, 400}},      {"page0", {1, 45, 599, 400}},    {"logo", {130, 105, 469, 175}},
      {"row", {1, 361, 599, 379}},       {"cb", {21, 361, 89, 379}},      {"custom", {489, 361, 589, 379}},
      {"page1", {1, 45, 599, 400}},      {"edit", {53, 55, 589, 91}},
  };
  for (const RectCase& c : cases) {
    // The names are ASCII, so widening them char by char gives the same wide names the layout
    // uses.
    CControlUI* control = host.FindControl(std::wstring(c.name, c.name + strlen(c.name)));
    ASSERT_NE(control, nullptr) << c.name;
    const RECT& r = control->GetPos();
    EXPECT_TRUE(EqualRect(&r, &c.expected)) << c.name << ": got " << r.left << "," << r.top << "," << r.right << ","
                                             << r.bottom;
  }
}

TEST(Layout_Dpi, EveryRectangleIsTheBaseOneTimesTheScaleWithinAPixel) {
  // Laid out at 96 DPI, then at each scale over the same window scaled: every
  // edge may be off by at most one pixel, however many sizes and margins add
  // up before it.
  CControlHost base;
  ASSERT_TRUE(BuildInto(base, kPagesLayout));
  base.Layout(RECT{0, 0, 600, 400});
  // The window size is scaled by integer division, e.g. 600 * 120 / 96 = 750 and 400 * 120 / 96 =
  // 500.
  for (const int dpi : {120, 144, 168, 192}) {
    CControlHost host;
    ASSERT_TRUE(BuildInto(host, kPagesLayout));
    host.SetDpi(dpi);
    host.Layout(RECT{0, 0, 600 * dpi / 96, 400 * dpi / 96});
    // Walks the 96-DPI tree and looks up each named control in the scaled one; unnamed spacers are
    // skipped because FindControl cannot find them by name.
    base.GetRoot()->ForEach([&](CControlUI& expected) {
      if (expected.GetName().empty()) return;
      const RECT& r = host.FindControl(expected.GetName())->GetPos();
      const RECT& b = expected.GetPos();
      const LONG got[4] = {r.left, r.top, r.right, r.bottom}, at96[4] = {b.left, b.top, b.right, b.bottom};
      for (int i = 0; i < 4; ++i) {
        // The comparison is done in 96ths so that no rounding enters the check: |got * 96 - at96 *
        // dpi| <= 96 means got lies within one pixel of at96 * dpi / 96. At 144 DPI the logo's
        // left edge of 130 allows 194 to 196.
        EXPECT_LE(std::abs(got[i] * 96.0 - at96[i] * dpi), 96.0)
            << Narrow(expected.GetName()) << " at " << dpi << " DPI, edge " << i << ": " << got[i] << " for "
            << at96[i];
      }
    });
  }
}

// ScaleToDpi rounds halves away from zero: 3 at 144 is 4.5 and gives 5, -5 is -7.5 and gives -8,
// and 14 at 120 is 17.5 and gives 18. UnscaleCeil rounds up: 1 at 144 (0.67) gives 1, 601 (400.67)
// gives 401, and 339 at 192 (169.5) gives 170.
TEST(Layout_Dpi, ScaleArithmetic) {
  struct Case {
    int value, dpi, scaled, unscaledCeil;
  } cases[] = {
      {0, 144, 0, 0},     {1, 144, 2, 1},      {3, 144, 5, 2},       {45, 144, 68, 30},
      {600, 144, 900, 400}, {-5, 144, -8, -5}, {7, 96, 7, 7},        {339, 192, 678, 170},
      {14, 120, 18, 12},  {601, 144, 902, 401},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScaleToDpi(c.value, c.dpi), c.scaled) << c.value << " at " << c.dpi;
    EXPECT_EQ(UnscaleCeil(c.value, c.dpi), c.unscaledCeil) << c.value << " at " << c.dpi;
  }
  // The image set nearest the scale; at 150 % the larger one.
  const std::pair<int, int> sets[] = {{96, 1}, {120, 1}, {143, 1}, {144, 2}, {192, 2}, {288, 2}};
  // The switch to the double-size set happens exactly at 144; 143 still picks set 1.
  for (const auto& set : sets) EXPECT_EQ(ImageSetForDpi(set.first), set.second) << set.first;
  // A DPI the system cannot mean is taken as 96.
  const std::pair<int, int> reported[] = {{0, 96}, {-96, 96}, {23, 96}, {24, 24}, {960, 960}, {100000, 96}};
  // 24 and 960 are kept as reported, while 0, a negative value, 23 and 100000 fall back to 96.
  for (const auto& dpi : reported) EXPECT_EQ(SaneDpi(dpi.first), dpi.second) << dpi.first;
}

TEST(Layout_Rectangles, VisibilityAndFixedWidthChangesRelayout) {
  CControlHost host;
  ASSERT_TRUE(BuildInto(host, kPagesLayout));
  host.Layout(RECT{0, 0, 600, 400});
  // The hidden label takes its 30 pixels from the flexible gap once shown.
  host.FindControl(L"hidden")->SetVisible(true);
  // The 30 pixels come out of the flexible Control above the label, so the label lands at 361 - 30
  // = 331 and the row below it does not move.
  host.UpdateLayout();
  EXPECT_EQ(host.FindControl(L"row")->GetPos().top, 361);
  EXPECT_EQ(host.FindControl(L"hidden")->GetPos().top, 331);
  // A wider check box pushes nothing but the flexible gap.
  host.FindControl(L"cb")->SetFixedWidth(120);
  // cb starts at 21, so a width of 120 ends it at 141; custom is held in place by the fixed
  // 10-pixel gap at the right end and stays at 489.
  host.UpdateLayout();
  EXPECT_EQ(host.FindControl(L"cb")->GetPos().right, 141);
  EXPECT_EQ(host.FindControl(L"custom")->GetPos().left, 489);
}

TEST(Layout_TabPages, OnlyTheSelectedPageIsShown) {
  CControlHost host;
  ASSERT_TRUE(BuildInto(host, kPagesLayout));
  host.Layout(RECT{0, 0, 600, 400});
  auto* pages = static_cast<CTabLayoutUI*>(host.FindControl(L"pages")->GetInterface(L"TabLayout"));
  ASSERT_NE(pages, nullptr);
  EXPECT_EQ(pages->GetCurSel(), 0);
  EXPECT_TRUE(host.FindControl(L"cb")->IsVisibleInTree());
  EXPECT_FALSE(host.FindControl(L"edit")->IsVisibleInTree());
  // SelectItem returns true only when the selection changes; the next two calls show that a repeat
  // and an index past the two pages are both refused and leave page 1 selected.
  EXPECT_TRUE(pages->SelectItem(1, false));
  EXPECT_FALSE(host.FindControl(L"cb")->IsVisibleInTree());
  EXPECT_TRUE(host.FindControl(L"edit")->IsVisibleInTree());
  EXPECT_FALSE(pages->SelectItem(1, false)) << "re-selecting the current page";
  EXPECT_FALSE(pages->SelectItem(7, false)) << "page out of range";
  // The point (50, 370) checked below lies inside cb's rectangle 21..89 x 361..379 on page 0,
  // which is now hidden; page 1 has nothing there, so hit testing finds no control.
  EXPECT_EQ(pages->GetCurSel(), 1);
  // Hit testing sees only the shown page.
  EXPECT_EQ(host.GetRoot()->FindControlAt(POINT{50, 370}), nullptr);
}

TEST(Layout_Build, KeepsWindowAttributesFontsAndControlState) {
  CControlHost host;
  ASSERT_TRUE(BuildInto(host, kPagesLayout));
  const WindowAttributes& window = host.GetWindowAttributes();
  EXPECT_EQ(window.InitialSize().cx, 600);
  EXPECT_EQ(window.InitialSize().cy, 400);
  EXPECT_EQ(window.Caption().bottom, 35);
  EXPECT_TRUE(window.HasRoundCorner());
  EXPECT_EQ(window.RoundCorner().cx, 2);
  // Attributes the framework does not use stay readable, names in any case.
  EXPECT_EQ(window.Get(L"ShowShadow"), L"true");
  EXPECT_EQ(window.Get(L"shadowcolor"), L"#26003B76");
  // An attribute the layout never sets reads as an empty string.
  EXPECT_EQ(window.Get(L"shadowdarkness"), L"");
  // The caption 0,0,0,35 gives a band 35 high whose bottom is exclusive, so y 10 is inside it and
  // y 35 is not.
  EXPECT_TRUE(InCaption(window.Caption(), SIZE{600, 400}, POINT{300, 10}));
  EXPECT_FALSE(InCaption(window.Caption(), SIZE{600, 400}, POINT{300, 35}));

  auto* cb = static_cast<CCheckBoxUI*>(host.FindControl(L"cb")->GetInterface(L"CheckBox"));
  ASSERT_NE(cb, nullptr);
  EXPECT_TRUE(cb->IsSelected());
  EXPECT_EQ(host.FindControl(L"edit")->GetUserData(), L"%d percent");
  EXPECT_FALSE(host.FindControl(L"hidden")->IsVisible());
  EXPECT_EQ(host.FindControl(L"nosuch"), nullptr);
  // GetInterface answers only for the class asked about, so a Button gives null when asked for a
  // CheckBox.
  EXPECT_NE(host.FindControl(L"custom")->GetInterface(L"Button"), nullptr);
  EXPECT_EQ(host.FindControl(L"custom")->GetInterface(L"CheckBox"), nullptr);
}

// selectedid is read before any Item exists, so the index has to be kept until the items arrive;
// an index past the three items and -1 both leave nothing selected.
TEST(Layout_Build, ComboSelectsTheItemNamedBeforeItsItems) {
  const struct {
    const char* label;
    const char* selected;
    int expected;
  } cases[] = {{"second of three", "1", 1}, {"last", "2", 2}, {"beyond the items", "3", -1}, {"none", "-1", -1}};
  for (const auto& c : cases) {
    CControlHost host;
    ASSERT_TRUE(BuildInto(host, std::string("<Window><Combo name=\"combo\" selectedid=\"") + c.selected +
                                    "\"><Item text=\"a\"/><Item text=\"b\"/><Item text=\"c\"/></Combo></Window>"));
    auto* combo = static_cast<CComboUI*>(host.FindControl(L"combo")->GetInterface(L"Combo"));
    ASSERT_NE(combo, nullptr) << c.label;
    EXPECT_EQ(combo->GetCurSel(), c.expected) << c.label;
  }
}

TEST(Layout_Build, RefusesLayoutsItCannotBuild) {
  // 200 nested layouts are refused just like the malformed cases, with an error instead of a built
  // tree.
  std::string deep = "<Window>";
  for (int i = 0; i < 200; ++i) deep += "<VerticalLayout>";
  for (int i = 0; i < 200; ++i) deep += "</VerticalLayout>";
  deep += "</Window>";
  const struct {
    const char* label;
    std::string xml;
  } cases[] = {
      {"malformed XML", "<Window size=\"600,400\"><VerticalLayout></Window>"},
      {"not XML at all", "\x89PNG garbage"},
      {"empty", ""},
      {"root is not Window", "<Layout><VerticalLayout/></Layout>"},
      {"Window without a control", "<Window size=\"1,1\"><Font id=\"0\" name=\"x\"/></Window>"},
      {"nested beyond reason", deep},
  };
  for (const auto& c : cases) {
    LayoutDocument document;
    std::wstring error;
    // Each refusal must also fill in error, so a caller can report why a layout did not build.
    EXPECT_FALSE(BuildLayout(ByteBuffer(c.xml.begin(), c.xml.end()), nullptr, document, error)) << c.label;
    EXPECT_FALSE(error.empty()) << c.label;
  }
}

namespace {

// A custom control supplied by the callback, told apart by its class name.
class MarkerControl : public CLabelUI {
 public:
  std::wstring GetClass() const override { return L"Marker"; }
};

class TagCallback : public IBuilderCallback {
 public:
  // Records each tag it is asked about and creates a marker for "Marker" in any letter case; other
  // tags get null, which the builder treats as unknown and leaves out.
  CControlUI* CreateControl(const std::wstring& tag) override {
    Asked.push_back(tag);
    return _wcsicmp(tag.c_str(), L"Marker") == 0 ? new MarkerControl : nullptr;
  }
  std::vector<std::wstring> Asked;
};

}  // namespace

TEST(Layout_Build, AsksTheBuilderCallbackForUnknownTagsOnly) {
  CControlHost host;
  TagCallback callback;
  ASSERT_TRUE(BuildInto(host,
                        R"(<Window><HorizontalLayout name="r"><marker name="m" width="30" text="x"/>
                           <Mystery name="q"/><Label name="l"/></HorizontalLayout></Window>)",
                        &callback));
  // Only tags the builder does not know reach the callback, in document order and spelled as
  // written; HorizontalLayout and Label never do.
  EXPECT_EQ(callback.Asked, (std::vector<std::wstring>{L"marker", L"Mystery"}));
  ASSERT_NE(host.FindControl(L"m"), nullptr);
  EXPECT_EQ(host.FindControl(L"m")->GetClass(), L"Marker");
  // Attributes on a control made by the callback are applied as on built-in ones, so width sets
  // its fixed width.
  EXPECT_EQ(host.FindControl(L"m")->GetFixedWidth(), 30);
  EXPECT_EQ(host.FindControl(L"q"), nullptr) << "a tag nobody knows is left out";
  EXPECT_NE(host.FindControl(L"l"), nullptr);
}

TEST(ResourceArchive_Lookup, IgnoresCaseAndSeparatorKind) {
  CMemoryArchive archive;
  archive.Add(L"mainWnd.xml", std::string("<Window/>"));
  archive.Add(L"exitTipWnd.xml", std::string("x"));
  archive.Add(L"res/mainWnd/bg1.png", std::string("png"));
  archive.Add(L"res/mainWnd/installBtnAnimate/007.png", std::string("frame"));
  wchar_t frame[260];
  // %.3d pads 7 to 007, giving the backslash form of the stored frame name.
  swprintf(frame, 260, L"res\\mainWnd\\installBtnAnimate\\%.3d.png", 7);
  const struct {
    const wchar_t* name;
    bool found;
  } cases[] = {
      {L"MainWnd.xml", true}, {L"ExitTipWnd.xml", true}, {L"res\\mainWnd\\bg1.png", true},
      {L"RES/MAINWND/BG1.PNG", true}, {frame, true}, {L"res\\mainWnd\\bg2.png", false}, {L"", false},
  };
  // An empty name and a file that was never added both give null.
  for (const auto& c : cases)
    EXPECT_EQ(archive.Find(c.name) != nullptr, c.found) << Narrow(c.name);
}

TEST(LanguageTable_Apply, ReplacesKnownIdsAndLeavesTheRest) {
  CLanguageTable& table = CLanguageTable::Instance();
  // The table is a process-wide singleton, so it is cleared before and after the test to keep
  // other entries out.
  table.Clear();
  EXPECT_EQ(table.Apply(L"%{104}"), L"%{104}") << "empty table";
  table.Set(104, L"space");
  table.Set(7, L"seven");
  table.Set(7, L"SEVEN");  // replaces
  // Only %{digits} with a known id is replaced; an empty id, non-digits, a missing brace, a
  // missing percent sign, or a number too long for an id stays as written. In %%{104} the first
  // percent sign is kept as text and the second starts the replacement.
  const struct {
    const wchar_t* text;
    const wchar_t* expected;
  } cases[] = {
      {L"%{104}", L"space"},       {L"a%{104}b%{7}c", L"aspacebSEVENc"}, {L"%{105}", L"%{105}"},
      {L"%{}", L"%{}"},            {L"%{10x}", L"%{10x}"},               {L"%{104", L"%{104"},
      {L"%%{104}", L"%space"},     {L"{104}", L"{104}"},                 {L"%{99999999999999}", L"%{99999999999999}"},
      {L"", L""},
  };
  for (const auto& c : cases) EXPECT_EQ(table.Apply(c.text), c.expected) << Narrow(c.text);
  table.Clear();
}

TEST(ImageSpec_Parse, ReadsEveryFieldAndToleratesJunk) {
  const ImageSpec full = ParseImageSpec(
      L"file='res\\mainWnd\\installPrg1.png' dest='0,3,15,17' source='1,2,3,4' corner='2,2,2,2' mask='#FF0000' "
      L"fade='128' hole='true' xtiled='true' ytiled='false'");
  EXPECT_EQ(full.File, L"res\\mainWnd\\installPrg1.png");
  EXPECT_TRUE(full.HasDest);
  EXPECT_EQ(full.Dest.right, 15);
  EXPECT_EQ(full.Dest.bottom, 17);
  EXPECT_TRUE(full.HasSource);
  EXPECT_EQ(full.Corner.left, 2);
  EXPECT_TRUE(full.HasMask);
  // The colour gains a full alpha byte: #FF0000 reads as 0xFFFF0000.
  EXPECT_EQ(full.Mask, 0xFFFF0000u);
  EXPECT_EQ(full.Fade, 128);
  EXPECT_TRUE(full.Hole);
  EXPECT_TRUE(full.TileX);
  EXPECT_FALSE(full.TileY);

  // A spec without key='value' pairs is taken as a bare file name.
  EXPECT_EQ(ParseImageSpec(L"res\\common\\closebtn1.png").File, L"res\\common\\closebtn1.png");
  // A fade of 999 is clamped to 255; a dest or mask that does not parse leaves its Has flag false;
  // unknown keys and a key with no value are ignored.
  const ImageSpec junk = ParseImageSpec(L"file='a.png' fade='999' dest='x,y' mask='red' bogus='1' corner=");
  EXPECT_EQ(junk.File, L"a.png");
  EXPECT_EQ(junk.Fade, 255);
  EXPECT_FALSE(junk.HasDest);
  EXPECT_FALSE(junk.HasMask);
  EXPECT_TRUE(ParseImageSpec(L"").Empty());
  // An unterminated quote takes the rest of the string as the value.
  EXPECT_TRUE(ParseImageSpec(L"file='unterminated").File == L"unterminated");
}
