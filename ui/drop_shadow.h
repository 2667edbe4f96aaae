#pragma once
// CDropShadow: the soft shadow behind a frameless window. The shadow is a
// separate layered, click-through popup owned by the window; it follows the
// window through a hook on the window's procedure (moves, sizes, shows and
// hides) and is recomputed from the window's region. Its size, offsets, soft
// edge and image margins are given in 96-DPI pixels and drawn scaled by the
// window's DPI, which it reads when attached and follows through
// WM_DPICHANGED. One per CSkinFrame, owned by it; UI thread only.
#include <windows.h>

#include <string>
#include <vector>

#include "ui/shadow_pixels.h"

class CDropShadow {
 public:
  // Bits of Status().
  static constexpr unsigned kEnabled = 1;
  static constexpr unsigned kShadowVisible = 2;
  static constexpr unsigned kParentVisible = 4;

  CDropShadow() = default;
  CDropShadow(const CDropShadow&) = delete;
  CDropShadow& operator=(const CDropShadow&) = delete;
  virtual ~CDropShadow();

  // Once per process, before the first window: finds the system's layered-
  // window update and registers the class "SkinShadowWnd". False when layered
  // windows are not available; no window gets a shadow then.
  static bool RegisterShadowClass(HINSTANCE instance);

  // Creates the shadow window for parent and hooks the parent's procedure.
  // Does nothing when layered windows are not available or when this shadow
  // is attached already.
  void AttachToWindow(HWND parent);

  // Each setter refuses a value outside its range (false, nothing changes);
  // an accepted value redraws the shadow at once while it is shown.
  bool SetDarkness(unsigned value);   // 0..255
  bool SetSharpness(unsigned value);  // 0..20
  bool SetSize(int value);            // -20..20
  bool SetPosition(int x, int y);     // -20..20 each
  bool SetColor(COLORREF color);      // red in the lowest byte; the top byte is ignored
  // An image shadow: the image (a name of the resource archive) drawn as a
  // nine-part image over the window plus outerMargins, its unstretched
  // corners being outer margin + hole offset on each side. False when the
  // image cannot be loaded (the parametric shadow stays).
  bool SetImage(const std::wstring& image, RECT outerMargins, RECT holeOffsets);

  // Recomputes the shadow bitmap for the parent's current rectangle and
  // region and puts the shadow window in place. When nothing that shapes the
  // bitmap changed since the window last got one (size, region, parameters,
  // image, DPI), the window keeps it and is only moved: activation, the end
  // of a move and a repaint each ask for a refresh of an unchanged shape.
  void Refresh(HWND parent);

  HWND ShadowWindow() const { return m_ShadowWnd; }
  // How many bitmaps the shadow window has been given (for tests).
  unsigned BitmapsGiven() const { return m_BitmapsGiven; }
  unsigned Status() const { return m_Status; }
  unsigned Darkness() const { return m_Params.Darkness; }
  unsigned Sharpness() const { return m_Params.Sharpness; }
  int Size() const { return m_Params.Size; }
  POINT Offset() const { return POINT{m_Params.OffsetX, m_Params.OffsetY}; }
  COLORREF Color() const { return m_Params.Color; }
  bool HasImage() const { return !m_Image.empty(); }

  // Where the shadow window goes for a parent at parentRect, and its size.
  RECT ShadowRect(const RECT& parentRect) const;
  int Dpi() const { return m_Dpi; }

  // Pure: the parametric shadow (parent width + 2 * size by parent height +
  // 2 * size) of a parent of parentSize whose region covers, per parent row,
  // the span of parentRows (in the parent's coordinates; missing rows are
  // empty). A parent without a region (no rows) gives all zeros; pixels under
  // the parent itself are always 0.
  static ShadowBitmap ComputeShadowPixels(const ShadowParams& params, SIZE parentSize,
                                          const std::vector<RowSpan>& parentRows);

 private:
  static LRESULT CALLBACK ParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  void OnParentMessage(HWND parent, UINT message, WPARAM wParam, LPARAM lParam);
  // After the parent's own WM_PAINT: the refresh a show or a growth left
  // pending.
  void OnParentPainted(HWND parent);
  // Shows the shadow window if it should be visible and holds a bitmap.
  void ShowOnceDrawn();
  void ShowShadow();
  void HideShadow();
  void RefreshIfShown();
  bool DrawImageShadow(HDC dc, SIZE bitmapSize) const;
  void Detach();
  // The parameters and image margins in pixels at the parent's DPI.
  ShadowParams ScaledParams() const;
  RECT ScaledOuterMargins() const;

  HWND m_ShadowWnd = nullptr;
  HWND m_Parent = nullptr;
  unsigned m_Status = 0;
  ShadowParams m_Params;
  WORD m_LastWidth = 0;
  WORD m_LastHeight = 0;
  bool m_UpdatePending = false;
  std::wstring m_Image;
  RECT m_OuterMargins{};
  RECT m_HoleOffsets{};
  int m_Dpi = 96;

  // What the bitmap the shadow window holds was made from.
  struct Drawn {
    SIZE Size{};
    ShadowParams Params;
    std::wstring Image;
    RECT OuterMargins{};
    RECT HoleOffsets{};
    int Dpi = 0;
    std::vector<RowSpan> ParentRows;
    bool operator==(const Drawn& other) const;
  };
  bool m_HasDrawn = false;
  Drawn m_Drawn;
  unsigned m_BitmapsGiven = 0;
};
