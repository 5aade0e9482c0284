/*
 * Fills the About box's template controls when the dialog opens. Font, version and notice are each
 * optional: if one can't be had, its control keeps what the template gave it.
 */
#include "utility/startup/about_dialog.h"

#include <cstdlib>

#include "app/controls/control_access.h"
#include "app/strings/format_localized.h"
#include "app/strings/version_strings.h"
#include "platform/res/res_dialog_ids.h"

namespace {

constexpr UINT IDS_TITLE_FONT_NAME = 115;
constexpr UINT IDS_TITLE_FONT_SIZE = 116;  // tenths of a point
constexpr UINT IDS_VERSION_FORMAT = 321;
constexpr UINT IDC_ABOUT_TITLE = 1105;
constexpr UINT IDC_ABOUT_VERSION = 1106;
constexpr UINT IDC_ABOUT_NOTICE = 1107;
constexpr UINT IDC_ABOUT_ICON = 1108;
constexpr UINT IDI_PROGRAM = 129;

}  // namespace

AboutDialog::AboutDialog(CWnd *parent) : CDialog(IDD_ABOUT, parent) {}

BOOL AboutDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  CString fontName, fontSize;
  fontName.LoadString(IDS_TITLE_FONT_NAME);
  fontSize.LoadString(IDS_TITLE_FONT_SIZE);
  // Text that isn't a number parses as 0, which the test below rejects. A value of 240 means 24
  // points.
  int tenths = static_cast<int>(std::strtol(fontSize.ToUtf8().c_str(), nullptr, 10));
  if (tenths > 0 && titleFont_.CreatePointFont(tenths, fontName)) {
    // The font is a member so that it lives as long as the dialog object whose control draws with
    // it.
    SetControlFont(this, IDC_ABOUT_TITLE, &titleFont_, true);
  }
  CString version, notice;
  if (GetVersionStrings(&version, &notice) == 0) {
    CString format;
    format.LoadString(IDS_VERSION_FORMAT);
    SetControlText(this, IDC_ABOUT_VERSION, FormatLocalized(format, version.GetString()));
    SetControlText(this, IDC_ABOUT_NOTICE, notice);
  }
  SetControlIcon(this, IDC_ABOUT_ICON, IDI_PROGRAM);
  return TRUE;
}
