// A small accessibility client, run in a process of its own as a screen
// reader is: it reaches a window's accessible object only through oleacc
// (AccessibleObjectFromWindow, the object's proxy across processes) and
// records WinEvents with an out-of-context hook. Output is UTF-8, one record
// a line, fields separated by tabs, for tests/ui/accessibility_run.py.
//
//   tree <window title>            the client and every child:
//                                  "client" name role state childcount, then
//                                  "child" id kind role state name value action
//                                  left top width height (kind: element or
//                                  object, for a child with an object of its
//                                  own); "hit" id for the centre of each
//                                  shown child; "nav" id next previous up
//                                  down (0: none) for each shown element;
//                                  "focus" id; "first" id
//   do <window title> <name>       the default action of the shown child of
//                                  that name; "done" or "failed <hresult>"
//   events <file> <stop file>      every WinEvent of other processes until
//                                  the stop file exists: "event" tick(ms)
//                                  event-hex window-title object child name
//                                  value, written through as they come
#include <windows.h>

#include <oleacc.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                         nullptr);
  std::string out(static_cast<size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], size, nullptr, nullptr);
  // Tabs and line breaks would split a record.
  for (char& c : out)
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  return out;
}

std::wstring TakeBstr(BSTR text) {
  std::wstring out = text ? std::wstring(text, ::SysStringLen(text)) : std::wstring();
  ::SysFreeString(text);
  return out;
}

VARIANT ChildId(long id) {
  VARIANT v;
  ::VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = id;
  return v;
}

// One child as the client sees it: a simple element of the parent, or an
// object of its own.
struct Child {
  long Id = 0;
  IAccessible* Object = nullptr;  // owned; null for a simple element
  IAccessible* Target(IAccessible* parent) const { return Object ? Object : parent; }
  VARIANT Self() const { return ChildId(Object ? CHILDID_SELF : Id); }
};

std::vector<Child> Children(IAccessible* parent) {
  std::vector<Child> children;
  LONG count = 0;
  if (FAILED(parent->get_accChildCount(&count)) || count <= 0) return children;
  std::vector<VARIANT> items(static_cast<size_t>(count));
  LONG obtained = 0;
  if (FAILED(::AccessibleChildren(parent, 0, count, items.data(), &obtained))) return children;
  for (LONG i = 0; i < obtained; ++i) {
    Child child;
    if (items[i].vt == VT_I4) {
      child.Id = items[i].lVal;
    } else if (items[i].vt == VT_DISPATCH && items[i].pdispVal) {
      child.Id = i + 1;
      items[i].pdispVal->QueryInterface(__uuidof(IAccessible), reinterpret_cast<void**>(&child.Object));
    }
    ::VariantClear(&items[i]);
    children.push_back(child);
  }
  return children;
}

long Role(IAccessible* object, VARIANT self) {
  VARIANT role;
  ::VariantInit(&role);
  if (FAILED(object->get_accRole(self, &role)) || role.vt != VT_I4) return -1;
  return role.lVal;
}

long State(IAccessible* object, VARIANT self) {
  VARIANT state;
  ::VariantInit(&state);
  if (FAILED(object->get_accState(self, &state)) || state.vt != VT_I4) return -1;
  return state.lVal;
}

std::wstring Name(IAccessible* object, VARIANT self) {
  BSTR text = nullptr;
  return SUCCEEDED(object->get_accName(self, &text)) ? TakeBstr(text) : std::wstring();
}

std::wstring Value(IAccessible* object, VARIANT self) {
  BSTR text = nullptr;
  return SUCCEEDED(object->get_accValue(self, &text)) ? TakeBstr(text) : std::wstring();
}

std::wstring Action(IAccessible* object, VARIANT self) {
  BSTR text = nullptr;
  return SUCCEEDED(object->get_accDefaultAction(self, &text)) ? TakeBstr(text) : std::wstring();
}

IAccessible* ClientOf(const wchar_t* title) {
  HWND hwnd = nullptr;
  for (int i = 0; i < 100 && !hwnd; ++i) {
    hwnd = ::FindWindowW(nullptr, title);
    if (!hwnd) ::Sleep(100);
  }
  if (!hwnd) return nullptr;
  IAccessible* client = nullptr;
  if (FAILED(::AccessibleObjectFromWindow(hwnd, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                          reinterpret_cast<void**>(&client))))
    return nullptr;
  return client;
}

long IdOf(const VARIANT& v, IAccessible* parent, const std::vector<Child>& children) {
  if (v.vt == VT_I4) return v.lVal;
  if (v.vt == VT_DISPATCH && v.pdispVal) {
    // An object of its own: matched by name and location to the enumerated one.
    IAccessible* object = nullptr;
    if (FAILED(v.pdispVal->QueryInterface(__uuidof(IAccessible), reinterpret_cast<void**>(&object)))) return -2;
    LONG x = 0, y = 0, w = 0, h = 0;
    object->accLocation(&x, &y, &w, &h, ChildId(CHILDID_SELF));
    long found = -2;
    for (const Child& child : children) {
      LONG cx = 0, cy = 0, cw = 0, ch = 0;
      if (child.Object && SUCCEEDED(child.Object->accLocation(&cx, &cy, &cw, &ch, ChildId(CHILDID_SELF))) && cx == x &&
          cy == y && cw == w && ch == h)
        found = child.Id;
    }
    object->Release();
    return found;
  }
  (void)parent;
  return -1;
}

int Tree(const wchar_t* title) {
  IAccessible* client = ClientOf(title);
  if (!client) {
    std::printf("error\tno accessible object\n");
    return 2;
  }
  LONG count = 0;
  client->get_accChildCount(&count);
  const VARIANT self = ChildId(CHILDID_SELF);
  std::printf("client\t%s\t%ld\t0x%lx\t%ld\n", Utf8(Name(client, self)).c_str(), Role(client, self),
              State(client, self), count);
  const std::vector<Child> children = Children(client);
  for (const Child& child : children) {
    IAccessible* target = child.Target(client);
    const VARIANT id = child.Self();
    LONG x = 0, y = 0, w = 0, h = 0;
    target->accLocation(&x, &y, &w, &h, id);
    std::printf("child\t%ld\t%s\t%ld\t0x%lx\t%s\t%s\t%s\t%ld\t%ld\t%ld\t%ld\n", child.Id,
                child.Object ? "object" : "element", Role(target, id), State(target, id),
                Utf8(Name(target, id)).c_str(), Utf8(Value(target, id)).c_str(), Utf8(Action(target, id)).c_str(), x,
                y, w, h);
    if (!(State(target, id) & STATE_SYSTEM_INVISIBLE) && w > 0 && h > 0) {
      VARIANT hit;
      ::VariantInit(&hit);
      const long hitId = SUCCEEDED(client->accHitTest(x + w / 2, y + h / 2, &hit)) ? IdOf(hit, client, children) : -1;
      ::VariantClear(&hit);
      std::printf("hit\t%ld\t%ld\n", child.Id, hitId);
    }
  }
  // Navigation from each shown child: next, previous, up, down.
  for (const Child& child : children) {
    if (child.Object || (State(client, ChildId(child.Id)) & STATE_SYSTEM_INVISIBLE)) continue;
    std::printf("nav\t%ld", child.Id);
    for (long direction : {NAVDIR_NEXT, NAVDIR_PREVIOUS, NAVDIR_UP, NAVDIR_DOWN}) {
      VARIANT to;
      ::VariantInit(&to);
      const long id = client->accNavigate(direction, ChildId(child.Id), &to) == S_OK ? IdOf(to, client, children) : 0;
      ::VariantClear(&to);
      std::printf("\t%ld", id);
    }
    std::printf("\n");
  }
  VARIANT focus;
  ::VariantInit(&focus);
  if (client->get_accFocus(&focus) == S_OK) std::printf("focus\t%ld\n", IdOf(focus, client, children));
  ::VariantClear(&focus);
  VARIANT next;
  ::VariantInit(&next);
  if (client->accNavigate(NAVDIR_FIRSTCHILD, self, &next) == S_OK)
    std::printf("first\t%ld\n", IdOf(next, client, children));
  ::VariantClear(&next);
  for (const Child& child : children)
    if (child.Object) child.Object->Release();
  client->Release();
  return 0;
}

int DoDefault(const wchar_t* title, const std::wstring& name) {
  IAccessible* client = ClientOf(title);
  if (!client) {
    std::printf("error\tno accessible object\n");
    return 2;
  }
  HRESULT hr = E_INVALIDARG;
  for (const Child& child : Children(client)) {
    IAccessible* target = child.Target(client);
    const VARIANT id = child.Self();
    if (hr == E_INVALIDARG && Name(target, id) == name && !(State(target, id) & STATE_SYSTEM_INVISIBLE))
      hr = target->accDoDefaultAction(id);
    if (child.Object) child.Object->Release();
  }
  client->Release();
  std::printf(SUCCEEDED(hr) ? "done\n" : "failed\t0x%lx\n", static_cast<unsigned long>(hr));
  return SUCCEEDED(hr) ? 0 : 1;
}

// Arguments come as "hex:" and the UTF-8 bytes in hexadecimal, so that no
// code page stands between the test and the program.
std::wstring Argument(const wchar_t* text) {
  std::wstring arg = text;
  if (arg.rfind(L"hex:", 0) != 0) return arg;
  std::string bytes;
  for (size_t i = 4; i + 1 < arg.size(); i += 2)
    bytes.push_back(static_cast<char>(std::wcstoul(arg.substr(i, 2).c_str(), nullptr, 16)));
  const int size = ::MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), &out[0], size);
  return out;
}

FILE* g_Events = nullptr;

void CALLBACK OnEvent(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG object, LONG child, DWORD, DWORD time) {
  if (!hwnd) return;
  wchar_t title[128] = {};
  ::GetWindowTextW(hwnd, title, 128);
  std::wstring name, value;
  IAccessible* accessible = nullptr;
  VARIANT id;
  ::VariantInit(&id);
  // What a screen reader would speak: the object the event names, read now.
  if ((event == EVENT_OBJECT_FOCUS || event == EVENT_OBJECT_VALUECHANGE || event == EVENT_OBJECT_NAMECHANGE ||
       event == EVENT_SYSTEM_ALERT || event == EVENT_SYSTEM_DIALOGSTART) &&
      SUCCEEDED(::AccessibleObjectFromEvent(hwnd, static_cast<DWORD>(object), static_cast<DWORD>(child), &accessible,
                                            &id)) &&
      accessible) {
    name = Name(accessible, id);
    value = Value(accessible, id);
    accessible->Release();
    ::VariantClear(&id);
  }
  std::fprintf(g_Events, "event\t%lu\t0x%lx\t%s\t%ld\t%ld\t%s\t%s\n", static_cast<unsigned long>(time),
               static_cast<unsigned long>(event), Utf8(title).c_str(), static_cast<long>(object),
               static_cast<long>(child), Utf8(name).c_str(), Utf8(value).c_str());
  std::fflush(g_Events);
}

int RecordEvents(const wchar_t* file, const wchar_t* stopFile) {
  g_Events = ::_wfopen(file, L"w");
  if (!g_Events) return 2;
  HWINEVENTHOOK hook = ::SetWinEventHook(EVENT_MIN, EVENT_MAX, nullptr, OnEvent, 0, 0,
                                         WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
  if (!hook) {
    std::fprintf(g_Events, "error\tSetWinEventHook %lu\n", ::GetLastError());
    std::fclose(g_Events);
    return 2;
  }
  std::fprintf(g_Events, "ready\n");
  std::fflush(g_Events);
  // Out-of-context events arrive as messages of this thread.
  while (::GetFileAttributesW(stopFile) == INVALID_FILE_ATTRIBUTES) {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
  }
  ::UnhookWinEvent(hook);
  std::fclose(g_Events);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  int result = 2;
  const std::wstring command = argc > 1 ? argv[1] : L"";
  if (command == L"tree" && argc == 3) {
    result = Tree(Argument(argv[2]).c_str());
  } else if (command == L"do" && argc == 4) {
    result = DoDefault(Argument(argv[2]).c_str(), Argument(argv[3]));
  } else if (command == L"events" && argc == 4) {
    result = RecordEvents(Argument(argv[2]).c_str(), Argument(argv[3]).c_str());
  } else {
    std::printf("usage: tree TITLE | do TITLE NAME | events FILE STOPFILE\n");
  }
  std::fflush(stdout);
  ::CoUninitialize();
  return result;
}
