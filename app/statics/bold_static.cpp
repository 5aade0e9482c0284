/*
 * Derives a bold font from the default GUI font and sets it on the label's window.
 */
#include "app/statics/bold_static.h"

void BoldStatic::PreSubclassWindow() {
  CStatic::PreSubclassWindow();
  // A later window of the same object reuses the font.
  if (!font_.GetSafeHandle()) {
    LOGFONTW bold{};
    CFont::FromHandle(DefaultGuiFont())->GetLogFont(&bold);
    bold.lfWeight = FW_BOLD;
    font_.CreateFontIndirect(&bold);
  }
  SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(static_cast<HFONT>(font_)), TRUE);
}
