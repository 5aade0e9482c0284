/*
 * Builds an alert's two texts from one key: the message is the entry under the key, the title the
 * entry under the key plus a suffix, except for one key whose title comes from another table.
 */
#include "assistant/sheet/more_info_texts.h"

#include "app/strings/shared_resource_wrangler.h"
#include "platform/res/res_table_ids.h"

namespace {

// The one key whose title is a page title rather than an explanation's.
constexpr const char16_t *kPageTitleKey = u"MigrateDiskHeader";
constexpr const char16_t *kTitleSuffix = u".Title";

CString WithProduct(const CString &text, const CString &productName) {
  CString result = text;
  result.Replace(u"%s", productName);
  return result;
}

}  // namespace

// A given titleText is used as it stands, with no "%s" replaced. Key "Foo" looks up "Foo" and
// "Foo.Title"; both out pointers must be valid.
void MoreInfoTexts(const CString &key, const CString &titleText, const CString &productName, CString *title,
                   CString *message) {
  *message = titleText.IsEmpty()
                 ? WithProduct(LocalizedText(kMoreInfoTable, key.ToUtf8().c_str()), productName)
                 : titleText;
  *title =
      key == kPageTitleKey
          ? LocalizedText(kPageTitlesTable, key.ToUtf8().c_str())
          : WithProduct(LocalizedText(kMoreInfoTable, (key + kTitleSuffix).ToUtf8().c_str()), productName);
}
