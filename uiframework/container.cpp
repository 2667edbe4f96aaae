/*
 * Lays out, paints and searches a tree of child controls. A plain container gives every child the
 * inner rectangle on its own, in both axes. Vertical and horizontal layouts run their visible
 * children along one axis, with DistributeLine sharing out the length that fixed sizes and margins
 * leave free. Painting and hit testing consult IsChildShown, which the tab layout narrows to one
 * page. The tab layout tells the host that a page is hidden before switching, then repaints the
 * whole host.
 */
#include "uiframework/container.h"

#include <oleacc.h>

#include <algorithm>

#include "uiframework/attribute_parse.h"
#include "uiframework/control_host.h"
#include "uiframework/skin_constants.h"

namespace SkinUI {

// Items with Size <= 0 share the spare length. Example: length 100 and items {30,0,0}, {0,5,5},
// {0,0,0}: fixed is 40, spare 60, two flexible items get 30 each, and the result is (0,30),
// (35,30), (70,30).
std::vector<std::pair<int, int>> DistributeLine(int length, const std::vector<LineItem>& items) {
  int fixed = 0;
  int flexible = 0;
  for (const LineItem& item : items) {
    fixed += item.LeadMargin + item.TrailMargin + std::max(item.Size, 0);
    if (item.Size <= 0) ++flexible;
  }
  // Clamped at zero: when fixed sizes exceed the length, flexible items get 0 and the fixed ones
  // run past the end instead of shrinking.
  const long long spare = std::max(0, length - fixed);
  std::vector<std::pair<int, int>> placed;  // (start, size)
  placed.reserve(items.size());
  int cursor = 0;
  int flexIndex = 0;
  for (const LineItem& item : items) {
    int size = item.Size;
    if (size <= 0) {
      // Differences of cumulative floors make the shares add up to exactly spare: a spare of 10
      // over three items gives 3, 3, 4. Division happens only for flexible items, so flexible is
      // never 0 here; long long keeps the products from overflowing.
      size = static_cast<int>(spare * (flexIndex + 1) / flexible - spare * flexIndex / flexible);
      ++flexIndex;
    }
    cursor += item.LeadMargin;
    placed.emplace_back(cursor, size);
    cursor += size + item.TrailMargin;
  }
  return placed;
}

namespace {

// Position of a child across the line: its fixed size at the start (or centred)
// after its margins, or all of the space between them.
void PlaceAcross(int start, int length, int lead, int trail, int fixed, bool centered, int& outStart,
                 int& outSize) {
  // Example: length 100, margins 10 and 10, fixed 50, centred: space 80, size 50, start offset 10
  // + 15. A fixed size larger than the space is clipped to it.
  const int space = std::max(0, length - lead - trail);
  outSize = fixed > 0 ? std::min(fixed, space) : space;
  outStart = start + lead + (centered ? (space - outSize) / 2 : 0);
}

// The linear layouts: the visible children one after another down (vertical)
// or across (horizontal) the inner area, each placed across the line on its own.
void PlaceInLine(const std::vector<std::unique_ptr<CControlUI>>& children, const RECT& inner, bool vertical) {
  std::vector<CControlUI*> shown;
  std::vector<LineItem> line;
  for (const auto& child : children) {
    // Hidden children get no slot, and their positions are left as they were.
    if (!child->IsVisible()) continue;
    const RECT& pad = child->GetPadding();
    shown.push_back(child.get());
    // LineItem takes, in order, the size along the line, then the leading and trailing margins.
    line.push_back(vertical ? LineItem{child->GetFixedHeight(), static_cast<int>(pad.top), static_cast<int>(pad.bottom)}
                            : LineItem{child->GetFixedWidth(), static_cast<int>(pad.left), static_cast<int>(pad.right)});
  }
  const int lineStart = vertical ? inner.top : inner.left;
  const auto placed = DistributeLine(vertical ? inner.bottom - inner.top : inner.right - inner.left, line);
  for (size_t i = 0; i < shown.size(); ++i) {
    CControlUI& child = *shown[i];
    const RECT& pad = child.GetPadding();
    int across = 0, breadth = 0;
    if (vertical) {
      PlaceAcross(inner.left, inner.right - inner.left, pad.left, pad.right, child.GetFixedWidth(), child.IsCentered(),
                  across, breadth);
    } else {
      PlaceAcross(inner.top, inner.bottom - inner.top, pad.top, pad.bottom, child.GetFixedHeight(), child.IsCentered(),
                  across, breadth);
    }
    // DistributeLine's starts are relative to the line, so the inner edge is added here.
    const int along = lineStart + placed[i].first;
    const int length = placed[i].second;
    child.SetLayoutPos(vertical ? RECT{across, along, across + breadth, along + length}
                          : RECT{along, across, along + length, across + breadth});
  }
}

}  // namespace

std::wstring CContainerUI::GetClass() const { return L"Container"; }

void* CContainerUI::GetInterface(const std::wstring& name) {
  return EqualsNoCase(name, L"Container") ? this : CControlUI::GetInterface(name);
}

void CContainerUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
  RECT rect{};
  if (EqualsNoCase(name, L"inset")) {
    if (ParseRect(value, rect)) SetInset(rect);
  } else {
    CControlUI::SetAttribute(name, value);
  }
}

void CContainerUI::SetInset(const RECT& inset) {
  m_Inset = inset;
  NeedUpdate();
}

RECT CContainerUI::InnerRect() const {
  RECT inner{m_LayoutPos.left + m_Inset.left, m_LayoutPos.top + m_Inset.top, m_LayoutPos.right - m_Inset.right,
             m_LayoutPos.bottom - m_Inset.bottom};
  // An inset larger than the rectangle gives a zero-sized inner area, never a negative one.
  if (inner.right < inner.left) inner.right = inner.left;
  if (inner.bottom < inner.top) inner.bottom = inner.top;
  return inner;
}

// Every child, visible or not, gets the whole inner area less its padding, so children of a plain
// container overlap.
void CContainerUI::SetLayoutPos(const RECT& rect) {
  CControlUI::SetLayoutPos(rect);
  const RECT inner = InnerRect();
  for (auto& child : m_Children) {
    const RECT& pad = child->GetPadding();
    RECT placed{};
    int start = 0, size = 0;
    PlaceAcross(inner.left, inner.right - inner.left, pad.left, pad.right, child->GetFixedWidth(),
                child->IsCentered(), start, size);
    placed.left = start;
    placed.right = start + size;
    PlaceAcross(inner.top, inner.bottom - inner.top, pad.top, pad.bottom, child->GetFixedHeight(),
                child->IsCentered(), start, size);
    placed.top = start;
    placed.bottom = start + size;
    child->SetLayoutPos(placed);
  }
}

void CContainerUI::SetHost(CControlHost* host, CContainerUI* parent) {
  CControlUI::SetHost(host, parent);
  for (auto& child : m_Children) child->SetHost(host, this);
}

CControlUI* CContainerUI::FindByName(const std::wstring& name) {
  // Depth-first search: the container itself is checked first, then each subtree in order, and the
  // first match wins.
  if (CControlUI* self = CControlUI::FindByName(name)) return self;
  for (auto& child : m_Children)
    if (CControlUI* found = child->FindByName(name)) return found;
  return nullptr;
}

CControlUI* CContainerUI::FindControlAt(POINT point) {
  // A hidden container hides its whole subtree from hits; if no child is hit, the container itself
  // is tried.
  if (!m_Visible || !::PtInRect(&m_Pos, point)) return nullptr;
  // Later children paint over earlier ones, so they are hit first.
  for (auto it = m_Children.rbegin(); it != m_Children.rend(); ++it) {
    if (!IsChildShown(it->get())) continue;
    if (CControlUI* found = (*it)->FindControlAt(point)) return found;
  }
  return CControlUI::FindControlAt(point);
}

void CContainerUI::ForEach(const std::function<void(CControlUI&)>& visit) {
  visit(*this);
  for (auto& child : m_Children) child->ForEach(visit);
}

void CContainerUI::Paint(HDC dc, const RECT& clip) {
  RECT visible{};
  // Children get the intersection as their clip, so they paint nothing outside both the container
  // and the caller's clip.
  if (!::IntersectRect(&visible, &clip, &m_Pos)) return;
  CControlUI::Paint(dc, clip);
  for (auto& child : m_Children)
    if (child->IsVisible() && IsChildShown(child.get())) child->Paint(dc, visible);
}

void CContainerUI::Add(std::unique_ptr<CControlUI> child) {
  if (!child) return;
  // The host and parent are passed down to the whole subtree before the child is stored; a null
  // child is ignored.
  child->SetHost(m_Host, this);
  m_Children.push_back(std::move(child));
  NeedUpdate();
}

CControlUI* CContainerUI::GetItemAt(int index) const {
  return (index >= 0 && index < GetCount()) ? m_Children[static_cast<size_t>(index)].get() : nullptr;
}

int CContainerUI::GetItemIndex(const CControlUI* child) const {
  for (size_t i = 0; i < m_Children.size(); ++i)
    if (m_Children[i].get() == child) return static_cast<int>(i);
  return -1;
}

bool CContainerUI::IsChildShown(const CControlUI*) const { return true; }

void CContainerUI::PaintBkImage(HDC dc) {
  // The background image is skipped in high contrast.
  if (!IsHighContrast()) CControlUI::PaintBkImage(dc);
}

long CContainerUI::GetAccessibleRole() const {
  // A named container groups what it holds, unless the layout says otherwise.
  const long role = CControlUI::GetAccessibleRole();
  // Only a graphic role the layout did not set becomes grouping; a role set explicitly to graphic
  // is kept.
  return (role == ROLE_SYSTEM_GRAPHIC && m_AccRole == 0) ? ROLE_SYSTEM_GROUPING : role;
}

std::wstring CVerticalLayoutUI::GetClass() const { return L"VerticalLayout"; }

void* CVerticalLayoutUI::GetInterface(const std::wstring& name) {
  return EqualsNoCase(name, L"VerticalLayout") ? this : CContainerUI::GetInterface(name);
}

void CVerticalLayoutUI::SetLayoutPos(const RECT& rect) {
  // Calls CControlUI rather than CContainerUI, so the overlapping placement of the plain container
  // does not run first only to be replaced.
  CControlUI::SetLayoutPos(rect);
  PlaceInLine(m_Children, InnerRect(), true);
}

std::wstring CHorizontalLayoutUI::GetClass() const { return L"HorizontalLayout"; }

void* CHorizontalLayoutUI::GetInterface(const std::wstring& name) {
  return EqualsNoCase(name, L"HorizontalLayout") ? this : CContainerUI::GetInterface(name);
}

void CHorizontalLayoutUI::SetLayoutPos(const RECT& rect) {
  CControlUI::SetLayoutPos(rect);
  PlaceInLine(m_Children, InnerRect(), false);
}

std::wstring CTabLayoutUI::GetClass() const { return L"TabLayout"; }

void* CTabLayoutUI::GetInterface(const std::wstring& name) {
  return EqualsNoCase(name, L"TabLayout") ? this : CContainerUI::GetInterface(name);
}

void CTabLayoutUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
  int index = 0;
  if (EqualsNoCase(name, L"selectedid")) {
    // Stored without a range check because pages come later in the layout; an index that never
    // gets a page leaves every page hidden.
    if (ParseInt(value, index) && index >= 0) m_CurSel = index;
  } else {
    CContainerUI::SetAttribute(name, value);
  }
}

bool CTabLayoutUI::IsChildShown(const CControlUI* child) const { return GetItemIndex(child) == m_CurSel; }

bool CTabLayoutUI::SelectItem(int index, bool notify) {
  // previous may itself be out of range, since "selectedid" is not checked; GetItemAt then returns
  // null and no page is reported hidden.
  if (index == m_CurSel || index < 0 || index >= GetCount()) return false;
  const int previous = m_CurSel;
  if (m_Host) {
    // Reported while the old page is still the selected one, before m_CurSel changes.
    if (CControlUI* page = GetItemAt(previous)) m_Host->ControlHidden(page);
  }
  m_CurSel = index;
  NeedUpdate();
  if (m_Host) {
    // The whole host is repainted because both the old page's area and the new one's change.
    m_Host->InvalidateAll();
    if (notify) m_Host->SendNotify(this, kNotifyTabSelect, static_cast<WPARAM>(index), previous);
  }
  return true;
}

}  // namespace SkinUI
