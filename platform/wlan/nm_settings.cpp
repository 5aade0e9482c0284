// Profiles as NetworkManager connection settings.
#include <cstring>
#include <string>

#include "platform/wlan/nm_settings.h"

namespace {

// The only keys NM_MergeSecrets copies; a secret under another name is left out of the merged
// settings.
constexpr const char *kSecretKeys[] = {"psk", "wep-key0", "wep-key1", "wep-key2", "wep-key3", "leap-password"};

bool IsSecretKey(const char *key) {
  for (const char *secret : kSecretKeys) {
    if (strcmp(key, secret) == 0) return true;
  }
  return false;
}

// The result is floating; adding it to a builder as a value takes it over, so callers do not
// release it.
GVariant *Strings(std::initializer_list<const char *> items) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE_STRING_ARRAY);
  for (const char *item : items) g_variant_builder_add(&builder, "s", item);
  return g_variant_builder_end(&builder);
}

// Sent as a byte array because an SSID may hold zero bytes or invalid UTF-8, which a D-Bus string
// cannot carry.
GVariant *SSIDBytes(const std::string &ssid) {
  return g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, ssid.data(), ssid.size(), 1);
}

// An open network gets no security section at all, and SecurityOf reads the missing section back
// as open. The values chosen here must stay in step with SecurityOf, which tells the kinds apart
// by key-mgmt, proto and pairwise.
void AddSecurity(GVariantBuilder *settings, const WlanProfileDescription &profile) {
  if (profile.security == WlanProfileSecurity::kOpen) return;
  GVariantBuilder section;
  g_variant_builder_init(&section, G_VARIANT_TYPE_VARDICT);
  switch (profile.security) {
    case WlanProfileSecurity::kOpen: break;
    case WlanProfileSecurity::kWEP:
      // In a security section "none" stands for WEP, not for an open network.
      g_variant_builder_add(&section, "{sv}", "key-mgmt", g_variant_new_string("none"));
      g_variant_builder_add(&section, "{sv}", "auth-alg", g_variant_new_string("shared"));
      // Index 0 selects wep-key0, the one slot filled below.
      g_variant_builder_add(&section, "{sv}", "wep-tx-keyidx", g_variant_new_uint32(0));
      // 1: a key of hex digits or characters; 2 would be a passphrase.
      g_variant_builder_add(&section, "{sv}", "wep-key-type", g_variant_new_uint32(1));
      g_variant_builder_add(&section, "{sv}", "wep-key0", g_variant_new_string(profile.key.c_str()));
      break;
    case WlanProfileSecurity::kWPAPSK:
    case WlanProfileSecurity::kWPA2PSK: {
      bool rsn = profile.security == WlanProfileSecurity::kWPA2PSK;
      g_variant_builder_add(&section, "{sv}", "key-mgmt", g_variant_new_string("wpa-psk"));
      // One protocol and one cipher are named, so that SecurityOf can tell WPA from WPA2, which
      // share the key-mgmt value "wpa-psk".
      g_variant_builder_add(&section, "{sv}", "proto", Strings({rsn ? "rsn" : "wpa"}));
      g_variant_builder_add(&section, "{sv}", "pairwise", Strings({rsn ? "ccmp" : "tkip"}));
      g_variant_builder_add(&section, "{sv}", "psk", g_variant_new_string(profile.key.c_str()));
      break;
    }
    case WlanProfileSecurity::kWPA2Enterprise:
      g_variant_builder_add(&section, "{sv}", "key-mgmt", g_variant_new_string("wpa-eap"));
      g_variant_builder_add(&section, "{sv}", "proto", Strings({"rsn"}));
      g_variant_builder_add(&section, "{sv}", "pairwise", Strings({"ccmp"}));
      break;
  }
  g_variant_builder_add(settings, "{s@a{sv}}", kNMSecuritySettingName, g_variant_builder_end(&section));
}

void AddMethodAuto(GVariantBuilder *settings, const char *name) {
  GVariantBuilder section;
  g_variant_builder_init(&section, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&section, "{sv}", "method", g_variant_new_string("auto"));
  g_variant_builder_add(settings, "{s@a{sv}}", name, g_variant_builder_end(&section));
}

// A missing key or a value that is not a string array counts as not containing item.
bool Contains(GVariant *section, const char *key, const char *item) {
  GVariant *list = g_variant_lookup_value(section, key, G_VARIANT_TYPE_STRING_ARRAY);
  if (list == nullptr) return false;
  bool found = false;
  gsize count = 0;
  const gchar **items = g_variant_get_strv(list, &count);
  for (gsize i = 0; i < count; ++i) found = found || strcmp(items[i], item) == 0;
  // Frees only the array; the strings belong to list, so list must outlive the comparisons above.
  g_free(items);
  g_variant_unref(list);
  return found;
}

// Returns false for key management that has no profile kind, such as "sae" or a missing key-mgmt,
// and then leaves security unwritten.
bool SecurityOf(GVariant *section, WlanProfileSecurity *security) {
  if (section == nullptr) {
    *security = WlanProfileSecurity::kOpen;
    return true;
  }
  const char *keyManagement = "";
  g_variant_lookup(section, "key-mgmt", "&s", &keyManagement);
  if (strcmp(keyManagement, "none") == 0) {
    *security = WlanProfileSecurity::kWEP;
  } else if (strcmp(keyManagement, "wpa-psk") == 0) {
    // WPA is chosen only on clear evidence: proto names wpa without rsn, or pairwise names tkip
    // without ccmp. So proto {wpa, rsn} with pairwise {tkip} is WPA, while a section with neither
    // list is WPA2.
    bool wpaOnly = Contains(section, "proto", "wpa") && !Contains(section, "proto", "rsn");
    *security = wpaOnly || (Contains(section, "pairwise", "tkip") && !Contains(section, "pairwise", "ccmp"))
                    ? WlanProfileSecurity::kWPAPSK
                    : WlanProfileSecurity::kWPA2PSK;
  } else if (strcmp(keyManagement, "wpa-eap") == 0) {
    *security = WlanProfileSecurity::kWPA2Enterprise;
  } else {
    return false;
  }
  return true;
}

// A new reference to settings in which section.key holds value (replaced,
// or added with its section). Takes the floating value.
GVariant *WithValue(GVariant *settings, const char *sectionName, const char *key, GVariant *value) {
  // Gives this function its own reference. If value were still floating, the builder would take
  // that reference and the unref at the end would release what the builder relies on. A value that
  // is not floating, as from NM_MergeSecrets, gains one reference here and loses it again there.
  g_variant_ref_sink(value);
  GVariantBuilder whole;
  g_variant_builder_init(&whole, G_VARIANT_TYPE("a{sa{sv}}"));
  bool placed = false;
  GVariantIter sections;
  g_variant_iter_init(&sections, settings);
  const char *name = nullptr;
  GVariant *section = nullptr;
  while (g_variant_iter_next(&sections, "{&s@a{sv}}", &name, &section)) {
    GVariantBuilder copy;
    g_variant_builder_init(&copy, G_VARIANT_TYPE_VARDICT);
    GVariantIter values;
    g_variant_iter_init(&values, section);
    const char *entry = nullptr;
    GVariant *entryValue = nullptr;
    while (g_variant_iter_next(&values, "{&s@v}", &entry, &entryValue)) {
      // Copies every entry except the one being replaced; a key of the same name in another
      // section is kept.
      if (strcmp(name, sectionName) != 0 || strcmp(entry, key) != 0)
        g_variant_builder_add(&copy, "{s@v}", entry, entryValue);
      // The iterator hands out a new reference on each step, and the builder holds its own.
      g_variant_unref(entryValue);
    }
    if (strcmp(name, sectionName) == 0) {
      // Added after the copied entries, so a replaced key moves to the end of its section;
      // dictionary order carries no meaning.
      g_variant_builder_add(&copy, "{sv}", key, value);
      placed = true;
    }
    g_variant_builder_add(&whole, "{s@a{sv}}", name, g_variant_builder_end(&copy));
    g_variant_unref(section);
  }
  if (!placed) {
    GVariantBuilder added;
    g_variant_builder_init(&added, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&added, "{sv}", key, value);
    g_variant_builder_add(&whole, "{s@a{sv}}", sectionName, g_variant_builder_end(&added));
  }
  g_variant_unref(value);
  return g_variant_ref_sink(g_variant_builder_end(&whole));
}

}  // namespace

// Builds the sections one by one and returns a full reference that the caller must release. The
// name, uuid, user and key must be valid UTF-8, as g_variant_new_string requires; the SSID need
// not be.
GVariant *NM_SettingsFromProfile(const WlanProfileDescription &profile, const std::string &uuid,
                                 const std::string &permissionUser, int32_t priority) {
  GVariantBuilder settings;
  g_variant_builder_init(&settings, G_VARIANT_TYPE("a{sa{sv}}"));

  GVariantBuilder connection;
  g_variant_builder_init(&connection, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&connection, "{sv}", "id", g_variant_new_string(profile.name.c_str()));
  g_variant_builder_add(&connection, "{sv}", "uuid", g_variant_new_string(uuid.c_str()));
  g_variant_builder_add(&connection, "{sv}", "type", g_variant_new_string(kNMWirelessSettingName));
  g_variant_builder_add(&connection, "{sv}", "autoconnect", g_variant_new_boolean(profile.autoConnect));
  g_variant_builder_add(&connection, "{sv}", "autoconnect-priority", g_variant_new_int32(priority));
  // For "user1" the entry is "user:user1:". With an empty user the key is left out, which
  // NetworkManager takes as open to all users.
  if (!permissionUser.empty()) {
    std::string permission = "user:" + permissionUser + ":";
    g_variant_builder_add(&connection, "{sv}", "permissions", Strings({permission.c_str()}));
  }
  g_variant_builder_add(&settings, "{s@a{sv}}", "connection", g_variant_builder_end(&connection));

  GVariantBuilder wireless;
  g_variant_builder_init(&wireless, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&wireless, "{sv}", "ssid", SSIDBytes(profile.ssid));
  g_variant_builder_add(&wireless, "{sv}", "mode", g_variant_new_string("infrastructure"));
  g_variant_builder_add(&wireless, "{sv}", "hidden", g_variant_new_boolean(profile.hidden));
  g_variant_builder_add(&settings, "{s@a{sv}}", kNMWirelessSettingName, g_variant_builder_end(&wireless));

  AddSecurity(&settings, profile);
  AddMethodAuto(&settings, "ipv4");
  AddMethodAuto(&settings, "ipv6");
  return g_variant_ref_sink(g_variant_builder_end(&settings));
}

// Nothing is written to profile when this returns false: SecurityOf runs last in the condition and
// sets security only when it succeeds.
bool NM_ProfileFromSettings(GVariant *settings, WlanProfileDescription *profile) {
  GVariant *connection = g_variant_lookup_value(settings, "connection", G_VARIANT_TYPE_VARDICT);
  GVariant *wireless = g_variant_lookup_value(settings, kNMWirelessSettingName, G_VARIANT_TYPE_VARDICT);
  GVariant *security = g_variant_lookup_value(settings, kNMSecuritySettingName, G_VARIANT_TYPE_VARDICT);
  bool ok = connection != nullptr && wireless != nullptr && SecurityOf(security, &profile->security);
  if (ok) {
    const char *id = "";
    g_variant_lookup(connection, "id", "&s", &id);
    profile->name = id;
    // The lookups below write a whole gboolean, so they need one of their own and not the bool
    // field. NetworkManager may omit properties that hold their default, hence the presets:
    // autoconnect on, hidden off.
    gboolean autoConnect = TRUE;
    g_variant_lookup(connection, "autoconnect", "b", &autoConnect);
    profile->autoConnect = autoConnect;
    gboolean hidden = FALSE;
    g_variant_lookup(wireless, "hidden", "b", &hidden);
    profile->hidden = hidden;
    GVariant *ssid = g_variant_lookup_value(wireless, "ssid", G_VARIANT_TYPE_BYTESTRING);
    profile->ssid.clear();
    if (ssid != nullptr) {
      gsize length = 0;
      const void *bytes = g_variant_get_fixed_array(ssid, &length, 1);
      profile->ssid.assign(static_cast<const char *>(bytes), length);
      g_variant_unref(ssid);
    }
    // Emptied even if the settings include a key, so that no earlier value stays in a reused
    // description.
    profile->key.clear();
  }
  // g_variant_lookup_value returned a reference for each section found, and these are released on
  // success and failure alike.
  for (GVariant *section : {connection, wireless, security}) {
    if (section != nullptr) g_variant_unref(section);
  }
  return ok;
}

// Gives an empty string when the connection section or its uuid is missing. The text is copied
// before the section that holds it is released.
std::string NM_SettingsUUID(GVariant *settings) {
  GVariant *connection = g_variant_lookup_value(settings, "connection", G_VARIANT_TYPE_VARDICT);
  if (connection == nullptr) return std::string();
  const char *uuid = "";
  g_variant_lookup(connection, "uuid", "&s", &uuid);
  std::string result = uuid;
  g_variant_unref(connection);
  return result;
}

// Returns a reference the caller must release, even when there are no secrets and it is settings
// itself; the caller's own reference to settings stays as it was. A secret replaces an equal key
// in its section, and a section that settings lacks is added.
GVariant *NM_MergeSecrets(GVariant *settings, GVariant *secrets) {
  GVariant *merged = g_variant_ref(settings);
  if (secrets == nullptr) return merged;
  GVariantIter sections;
  g_variant_iter_init(&sections, secrets);
  const char *name = nullptr;
  GVariant *section = nullptr;
  while (g_variant_iter_next(&sections, "{&s@a{sv}}", &name, &section)) {
    GVariantIter values;
    g_variant_iter_init(&values, section);
    const char *key = nullptr;
    GVariant *value = nullptr;
    while (g_variant_iter_next(&values, "{&sv}", &key, &value)) {
      // Drops other keys and values that are not strings, so a reply cannot overwrite ordinary
      // settings such as key-mgmt.
      if (IsSecretKey(key) && g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)) {
        GVariant *next = WithValue(merged, name, key, value);
        // WithValue built a new tree, so the previous one is released at each step. The loops walk
        // secrets and not merged, so exchanging merged does not disturb them.
        g_variant_unref(merged);
        merged = next;
      }
      g_variant_unref(value);
    }
    g_variant_unref(section);
  }
  return merged;
}

// Leaves settings unchanged and returns a new tree for the caller to release; the other entries,
// secrets included, are carried over.
GVariant *NM_WithPriority(GVariant *settings, int32_t priority) {
  return WithValue(settings, "connection", "autoconnect-priority", g_variant_new_int32(priority));
}
