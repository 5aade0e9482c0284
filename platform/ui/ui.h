// The window layer in one include: application, windows, dialogs, controls,
// strings, geometry, files, fonts and message numbers. Qt-free.
#pragma once

#include "platform/ui/ui_app.h"
#include "platform/ui/ui_controls.h"
#include "platform/ui/ui_dc.h"
#include "platform/ui/ui_image_list.h"
#include "platform/ui/ui_list_ctrl.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_dialog_units.h"
#include "platform/ui/ui_file.h"
#include "platform/ui/ui_gdi.h"
#include "platform/ui/ui_menu.h"
#include "platform/ui/ui_message_map.h"
#include "platform/ui/ui_property_sheet.h"
#include "platform/ui/ui_messages.h"
#include "platform/ui/ui_string.h"
#include "platform/ui/ui_tab_ctrl.h"
#include "platform/ui/ui_text_metrics.h"
#include "platform/ui/ui_types.h"
#include "platform/ui/ui_wnd.h"
