// NetworkManager's answers as the WLAN layer reads them: a connection's
// settings (a{sa{sv}}), which any user's stored connection or a hostile
// access point's SSID fills, and the managed objects (a{oa{sa{sv}}}). The
// input is taken both as GVariant text and as serialised data of each type,
// in the normal form D-Bus delivers.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/wlan/nm_connections.h"
#include "platform/wlan/nm_objects.h"
#include "platform/wlan/nm_settings.h"

namespace {

void Check(bool condition) {
  if (!condition) abort();
}

void ReadSettings(GVariant *settings) {
  WlanProfileDescription profile;
  if (NM_ProfileFromSettings(settings, &profile)) {
    // What was read makes settings that read the same.
    GVariant *made = NM_SettingsFromProfile(profile, "uuid", "", 0);  // a full reference, as every NM_ result
    WlanProfileDescription again;
    Check(NM_ProfileFromSettings(made, &again));
    Check(again.name == profile.name && again.ssid == profile.ssid && again.security == profile.security);
    g_variant_unref(made);
  }
  NM_SettingsUUID(settings);
  NMConnection record;
  NM_ReadConnection(settings, &record);
  GVariant *merged = NM_MergeSecrets(settings, settings);
  g_variant_unref(merged);
  GVariant *prioritised = NM_WithPriority(settings, 5);
  g_variant_unref(prioritised);
}

void ReadObjects(GVariant *objects) {
  NMObjects read;
  NM_ReadObjects(objects, &read);
  for (const auto &entry : read.accessPoints) Check(entry.first.size() < (1u << 20));
}

// The input as text of the type, then as its serialised data.
void ReadAs(const char *type, const uint8_t *bytes, size_t length, void (*read)(GVariant *)) {
  // GLib's text parser itself complains of text that is not UTF-8.
  std::string text(reinterpret_cast<const char *>(bytes), length);
  bool utf8 = g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr);
  GVariant *parsed =
      utf8 ? g_variant_parse(G_VARIANT_TYPE(type), text.c_str(), nullptr, nullptr, nullptr) : nullptr;
  if (parsed != nullptr) {  // a full reference
    read(parsed);
    g_variant_unref(parsed);
  }
  // In the normal form, as D-Bus delivers values (texts checked as UTF-8).
  GBytes *data = g_bytes_new(bytes, length);
  GVariant *loaded = g_variant_ref_sink(g_variant_new_from_bytes(G_VARIANT_TYPE(type), data, FALSE));
  GVariant *normal = g_variant_get_normal_form(loaded);
  read(normal);
  g_variant_unref(normal);
  g_variant_unref(loaded);
  g_bytes_unref(data);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t length) {
  if (length > (1u << 16)) return 0;
  ReadAs("a{sa{sv}}", bytes, length, ReadSettings);
  ReadAs("a{oa{sa{sv}}}", bytes, length, ReadObjects);
  return 0;
}
