// Consent to the less secure logins: the older key exchange, which proves
// nothing, and the plain session, which sends the password in every header.
// Only the user gives it, through the less-secure-login warning or the
// preference its check box stores; an advertised product id or firmware
// version never does. The stored consent belongs to one station (its
// Ethernet MAC, as its saved password does), so a station that never used
// the older login, or a host showing another MAC, asks again; so does a
// station that once logged in by SRP. Every session of a controller or
// handle takes its login options from here.
#pragma once

#include <cstdint>

// The preference domain of the administration program.
inline constexpr char kProgramPreferencesDomain[] = "com.corva.wendock.wdutil";

// True when the stored preference "dont-warn-user-less-secure-config" (a
// dictionary of MAC texts) holds consent for the station of this MAC, and
// that station never logged in by SRP here: one that did and now refuses
// SRP is a downgrade (a host copying its MAC), asked about each time. An
// all-zero MAC (a station not known by one) never has it. Any thread.
bool LoginConsent_IsStored(const uint8_t mac[6]);
// Stores or withdraws that consent for one station; the others keep theirs.
// A value of another form (the older program-wide flag) is replaced.
// kParamErr for an all-zero MAC; the store's error. Any thread.
int32_t LoginConsent_Store(const uint8_t mac[6], bool consent);

// Whether the station of this MAC has logged in by SRP here: the preference
// "stations-logged-in-securely", a dictionary of MAC texts, the same form
// as the consent's. Any thread.
bool LoginConsent_HasLoggedInSecurely(const uint8_t mac[6]);
// Records that it has, once; kParamErr for an all-zero MAC; the store's
// error. Any thread.
int32_t LoginConsent_NoteSecureLogin(const uint8_t mac[6]);

// The session options for the next login: options with the login bits set
// from the consent and the product id the station is known by now. Without
// consent only the secure login is tried (kWCPSessionSecureOnly), whatever the
// product; with it, products 3 and 102 log in by the older exchange only
// (kWCPSessionOlderOnly) and any other product falls back as far as needed.
uint32_t LoginConsent_SessionOptions(uint32_t options, int32_t productId, bool consent);
