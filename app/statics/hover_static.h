// HoverStatic: an owner-drawn, right-aligned label that shows a bubble with an
// arrow while the mouse is over it, or always in its attention and alert
// styles. SettingHoverStatic: the label of a setting; a click asks the
// top-level window to show and focus that setting. GUI thread only.
#pragma once

#include <cstdint>

#include "platform/ui/ui.h"

// Posted to the top-level window: wParam the property code of the setting to
// show and focus, lParam 0.
constexpr UINT WM_WD_FOCUS_SETTING = 1130;

enum HoverStaticStyle : int32_t {
  kHoverStylePlain = 1,      // the bubble only under the mouse
  kHoverStyleAttention = 2,  // always, yellow
  kHoverStyleAlert = 3,      // always, red
};

class HoverStatic : public CStatic {
 public:
  // Adds SS_OWNERDRAW and SS_NOTIFY (the label must see the mouse).
  BOOL Create(LPCWSTR text, DWORD style, const RECT &rect, CWnd *parent, UINT id = 0xFFFF);
  void SetHoverStyle(int32_t style);
  int32_t GetHoverStyle() const { return style_; }
  bool IsHovering() const { return hovering_; }

  void DrawItem(LPDRAWITEMSTRUCT draw) override;
  // A click while the mouse is over the label; nothing here.
  virtual void OnClicked(UINT flags, int x, int y);

  void OnMouseMove(UINT flags, CPoint point);
  void OnMouseLeave();
  void OnLButtonDown(UINT flags, CPoint point);

 private:
  bool hovering_ = false;
  int32_t style_ = kHoverStylePlain;

  DECLARE_MESSAGE_MAP()
};

class SettingHoverStatic : public HoverStatic {
 public:
  // 0: the label stands for no setting and a click does nothing.
  void SetPropertyCode(uint32_t code) { code_ = code; }
  uint32_t GetPropertyCode() const { return code_; }
  void OnClicked(UINT flags, int x, int y) override;

 private:
  uint32_t code_ = 0;
};
