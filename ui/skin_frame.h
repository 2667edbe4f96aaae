#pragma once
// CSkinFrame: the common base of the installer's windows (the main window and
// every dialog). A WindowDescriptor names the layout; the frame answers the
// framework's questions from it, drops the system caption, owns the window's
// drop shadow and keeps Escape from closing anything. UI thread only.
#include <windows.h>

#include <string>

#include "ui/drop_shadow.h"
#include "uiframework/skin_window_base.h"
#include "uiframework/window_attributes.h"

namespace SkinUI {

struct WindowDescriptor {
  int ResourceType = 4;      // the layout comes from an archive stored as a program resource
  int ResourceId = 147;      // that resource ("SKINRES"/147)
  std::wstring SkinFolder;   // folder of the layout inside the archive
  std::wstring SkinFile;     // layout file, e.g. L"MainWnd.xml"
  std::wstring ClassName;    // window class name

  // The installer's usual descriptor: the embedded archive, no folder, this
  // layout file and as class name the file name up to its last ".".
  static WindowDescriptor ForLayout(const std::wstring& skinFile);
};

class CSkinFrame : public CSkinWindowBase {
 public:
  explicit CSkinFrame(WindowDescriptor descriptor);
  ~CSkinFrame() override;

  const WindowDescriptor& Descriptor() const { return m_Descriptor; }
  CDropShadow& Shadow() { return m_Shadow; }

 protected:
  std::wstring GetSkinFolder() const override { return m_Descriptor.SkinFolder; }
  std::wstring GetSkinFile() const override { return m_Descriptor.SkinFile; }
  std::wstring GetWindowClassName() const override { return m_Descriptor.ClassName; }
  int GetResourceType() const override { return m_Descriptor.ResourceType; }
  int GetResourceID() const override { return m_Descriptor.ResourceId; }

  // Removes WS_CAPTION and WS_MAXIMIZEBOX and sets the shadow up from the
  // layout's window attributes. Derived windows call it first from their own.
  void InitWindow() override;
  // Swallows the key-down of Escape; everything else goes to the base.
  LRESULT MessageFilter(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;

 private:
  WindowDescriptor m_Descriptor;
  CDropShadow m_Shadow;
};

// Configures shadow from a layout's window attributes and attaches it to
// parent; nothing happens unless "showshadow" is "true". Values out of range
// or not numbers are ignored one by one.
void ApplyShadowAttributes(const WindowAttributes& attributes, CDropShadow& shadow, HWND parent);

}  // namespace SkinUI
