// Product names by product id, and localized texts with the product's short
// name filled in. GUI thread (the string tables).
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/ui_string.h"

class BaseStationConfigWin;

// The full ("syWD.<id>") or short ("bsSP.<id>") name of the product; the
// generic "BaseStation" text when the id has none.
void ProductNameForModel(int32_t productId, CString *text, bool shortName);
// ProductNameForModel of the session's product; nothing for a null session.
void ProductNameForStation(const BaseStationConfigWin *session, CString *text, bool shortName);

// The key's text in the table with the product's short name inserted, as
// UTF-8; empty when the table has no such key.
void LocalizedStringWithModelName(int32_t productId, uint16_t tableId, const CString &key, std::string *out);
void LocalizedStringWithModelNameForKey(int32_t productId, uint16_t tableId, const char *key,
                                        std::string *out);
// The same for the session's product; nothing for a null session.
void LocalizedStringWithProductName(const BaseStationConfigWin *session, uint16_t tableId, const CString &key,
                                    std::string *out);

// Whether the language's alternate article goes with the text of `key`: the
// number under key + ".useAlternateArticle" (labels table) is not 0.
bool UsesAlternateArticle(const char *key);
