// The texts of the More Info alert that an assistant page names.
#pragma once

#include "platform/ui/ui.h"

// The alert's title and message for a page's More Info key, the product's
// name put in place of "%s"; a title text given by the page replaces the
// message.
void MoreInfoTexts(const CString &key, const CString &titleText, const CString &productName, CString *title,
                   CString *message);
