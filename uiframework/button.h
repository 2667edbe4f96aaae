#pragma once
// CButtonUI: a label that takes mouse and keyboard input. Its look follows its
// state (normal, hot, pushed, disabled) through state images, text colours
// and background colours; a press released over it raises "click". Disabled,
// it stays visible: dimmed and with grey text unless the layout says otherwise.
#include "uiframework/label.h"

namespace SkinUI {

// How a disabled button looks when its layout gives no disabled image or
// text colour of its own.
inline constexpr DWORD kDisabledTextColor = 0xFF9A9A9A;
inline constexpr unsigned kDisabledImageOpacity = 110;  // of 255

class CButtonUI : public CLabelUI {
 public:
  CButtonUI();
  std::wstring GetClass() const override;
  void* GetInterface(const std::wstring& name) override;
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  void DoEvent(ControlEvent& event) override;
  bool IsMouseTarget() const override { return true; }
  bool IsFocusable() const override { return true; }
  // Raises "click" (enabled buttons only).
  bool Activate() override;
  long GetAccessibleRole() const override;
  long GetAccessibleState() const override;
  std::wstring GetAccessibleAction() const override;
  void PaintBkColor(HDC dc) override;
  void PaintStatusImage(HDC dc) override;
  void PaintBorder(HDC dc) override;

  void SetNormalImage(const std::wstring& image) { SetImage(m_NormalImage, image); }
  void SetHotImage(const std::wstring& image) { SetImage(m_HotImage, image); }
  void SetPushedImage(const std::wstring& image) { SetImage(m_PushedImage, image); }
  void SetDisabledImage(const std::wstring& image) { SetImage(m_DisabledImage, image); }

 protected:
  // Disabled without a "disabledtextcolor": a grey that reads on light and
  // on dark images alike.
  DWORD CurrentTextColor() const override;
  // The disabled image, or else enabledLook drawn at kDisabledImageOpacity.
  void DrawDisabled(HDC dc, const ImageSpec& enabledLook);
  void SetImage(ImageSpec& slot, const std::wstring& text);
  // High contrast: a push button with a text is drawn as a plate of the
  // scheme's button colours instead of its pictures (which carry the
  // skin's colours); one without a text keeps its pictures on a light plate,
  // the background they were drawn for.
  bool HasTextPlate() const;
  // Draws the first non-empty image of the list.
  void DrawFirst(HDC dc, std::initializer_list<const ImageSpec*> images);

  ImageSpec m_NormalImage;
  ImageSpec m_HotImage;
  ImageSpec m_PushedImage;
  ImageSpec m_DisabledImage;
  DWORD m_HotTextColor = 0;
  DWORD m_PushedTextColor = 0;
  DWORD m_HotBkColor = 0;
  DWORD m_PushedBkColor = 0;
};

}  // namespace SkinUI
