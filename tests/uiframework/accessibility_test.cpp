// The native children (edit, combo box) as a screen reader meets them: as
// children of the window's client object, and through their own windows,
// which a focus event names. Both ways give the system's object of the
// child (its role and value are the system's), named after the layout, with
// the client as its parent. Read through oleacc as a screen reader reads
// them, from a real window under Wine.
#include <windows.h>

#include <oleacc.h>

#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

#include "base/scoped_com.h"
#include "base/scoped_handle.h"
#include "ui_test_support.h"
#include "uiframework/combo.h"
#include "uiframework/edit.h"

using namespace SkinUI;
using namespace uiframework_test;

namespace {

using AccessiblePtr = Utils::ScopedComPtr<IAccessible>;

const char kLayout[] = R"(<Window size="300,160" accname="安装设置">
  <Font id="0" name="微软雅黑" size="14" default="true"/>
  <VerticalLayout name="root" bkcolor="#FFFFFFFF">
    <Label name="caption" height="30" text="安装路径："/>
    <Edit name="folder" height="30" accname="安装路径"/>
    <Combo name="language" height="30" accname="安装语言"><Item text="en-US"/><Item text="zh-CN"/></Combo>
  </VerticalLayout>
</Window>)";

VARIANT Self() {
  VARIANT self;
  ::VariantInit(&self);
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  return self;
}

AccessiblePtr FromWindow(HWND hwnd) {
  AccessiblePtr object;
  ::AccessibleObjectFromWindow(hwnd, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                               reinterpret_cast<void**>(object.Receive()));
  return object;
}

// The system's own object of a window, as it is without the layout.
AccessiblePtr SystemObject(HWND hwnd) {
  AccessiblePtr object;
  ::CreateStdAccessibleObject(hwnd, OBJID_CLIENT, __uuidof(IAccessible), reinterpret_cast<void**>(object.Receive()));
  return object;
}

AccessiblePtr FromDispatch(IDispatch* dispatch) {
  AccessiblePtr object;
  if (dispatch) dispatch->QueryInterface(__uuidof(IAccessible), reinterpret_cast<void**>(object.Receive()));
  return object;
}

std::wstring Text(HRESULT (STDMETHODCALLTYPE IAccessible::*get)(VARIANT, BSTR*), IAccessible* object) {
  BSTR text = nullptr;
  if (FAILED((object->*get)(Self(), &text)) || !text) return std::wstring();
  const std::wstring copy(text, ::SysStringLen(text));
  ::SysFreeString(text);
  return copy;
}

long Role(IAccessible* object) {
  VARIANT role;
  ::VariantInit(&role);
  if (FAILED(object->get_accRole(Self(), &role)) || role.vt != VT_I4) return -1;
  return role.lVal;
}

std::wstring ParentName(IAccessible* object) {
  Utils::ScopedComPtr<IDispatch> parent;
  if (FAILED(object->get_accParent(parent.Receive()))) return L"(none)";
  const AccessiblePtr accessible = FromDispatch(parent.Get());
  return accessible ? Text(&IAccessible::get_accName, accessible.Get()) : L"(none)";
}

// The client's children as AccessibleChildren hands them out, each with an
// object of its own or null (a simple element).
std::vector<AccessiblePtr> ChildObjects(IAccessible* client) {
  LONG count = 0;
  client->get_accChildCount(&count);
  std::vector<VARIANT> items(static_cast<size_t>(count));
  LONG obtained = 0;
  std::vector<AccessiblePtr> children;
  if (count <= 0 || FAILED(::AccessibleChildren(client, 0, count, items.data(), &obtained))) return children;
  for (LONG i = 0; i < obtained; ++i) {
    children.push_back(items[i].vt == VT_DISPATCH ? FromDispatch(items[i].pdispVal) : AccessiblePtr());
    ::VariantClear(&items[i]);
  }
  return children;
}

TEST(NativeChildAccessibility, EditAndComboAnswerAsTheLayoutNamesThemEitherWay) {
  const Utils::ScopedComApartment com;
  auto archive = InstallArchive();
  archive->Add(L"settings.xml", std::string(kLayout));
  RecordingWindow window(L"settings.xml");
  ASSERT_NE(window.Create(nullptr, L"settings", WS_OVERLAPPEDWINDOW, 0), nullptr);
  PumpMessages(2000, [&window] { return !window.Recorded.empty(); });
  window.Host().UpdateLayout();
  static_cast<CEditUI*>(window.FindControl(L"folder")->GetInterface(L"Edit"))->SetText(L"D:\\Apps\\Tovrel");
  static_cast<CComboUI*>(window.FindControl(L"language")->GetInterface(L"Combo"))->SelectItem(1);

  const AccessiblePtr client = FromWindow(window.GetHWND());
  ASSERT_TRUE(client);
  const std::vector<AccessiblePtr> children = ChildObjects(client.Get());
  // Wine's object of a combo box is a plain client without a value; what the
  // system says is passed on as it is.
  const struct {
    const wchar_t* control;
    const wchar_t* name;
    const wchar_t* value;  // null: the system's, whatever it is
  } rows[] = {
      {L"folder", L"安装路径", L"D:\\Apps\\Tovrel"},
      {L"language", L"安装语言", nullptr},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.control, row.control + std::wcslen(row.control)));
    CControlUI* control = window.FindControl(row.control);
    const int id = window.Host().Accessibility().Id(control);
    ASSERT_GE(id, 1);
    ASSERT_LE(id, static_cast<int>(children.size()));
    const AccessiblePtr own = FromWindow(control->GetNativeWindow());
    const AccessiblePtr system = SystemObject(control->GetNativeWindow());
    ASSERT_TRUE(system);
    const struct {
      const char* way;
      IAccessible* object;
    } ways[] = {{"as the client's child", children[static_cast<size_t>(id - 1)].Get()},
                {"through its own window", own.Get()}};
    for (const auto& way : ways) {
      SCOPED_TRACE(way.way);
      ASSERT_NE(way.object, nullptr) << "an object of its own";
      EXPECT_EQ(Text(&IAccessible::get_accName, way.object), row.name);
      EXPECT_EQ(Role(way.object), Role(system.Get()));
      EXPECT_EQ(Text(&IAccessible::get_accValue, way.object), Text(&IAccessible::get_accValue, system.Get()));
      if (row.value) {
        EXPECT_EQ(Text(&IAccessible::get_accValue, way.object), row.value);
      }
      EXPECT_EQ(ParentName(way.object), L"安装设置");
    }
  }
  SetResourceArchive(nullptr);
}

}  // namespace
