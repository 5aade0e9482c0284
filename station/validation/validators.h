// The validator functions of the catalogue, one per ValidatorId; each has the
// CatalogValidator interface of validation.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "station/validation/validation.h"

// Defined in validator_table.cpp, next to the table. An id mapped here leads to a call that finds
// nothing, whereas None has a null entry and Catalog_RunValidator returns before any call. Both
// give 0 and leave the list as it was.
int32_t Validate_AcceptAll(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array);

// System, logging, wide-area discovery, radios, wireless security, WDS and guest
// network (validators_system.cpp, validators_wireless.cpp,
// validators_wireless_wds.cpp).
int32_t Validate_syNm(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array);
// When the call comes from Catalog_ValidateCode, Catalog_CheckTextCharacters has already run for
// the code and may have recorded problems. So the count can be above zero on entry, and a
// validator must add to the list, not start a new one. A direct call of Catalog_RunValidator does
// not include that text check.
int32_t Validate_syPW(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array);
int32_t Validate_syCt(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array);
int32_t Validate_syLo(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array);
int32_t Validate_wbHN(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array);
int32_t Validate_wbAC(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array);
int32_t Validate_slCl(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array);
int32_t Validate_slvl(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array);
// One id and one function for more than one code. The arguments do not name the property
// separately: the last component of keyPath is what tells which one is being checked.
int32_t Validate_raNm_bsRN(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array);
int32_t Validate_raKT(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array);
int32_t Validate_raRo(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array);
// With a radio's path such as WiFi.radios.[1].raPo, the ReadSibling helpers keep the part before
// the last component, so the values they fetch belong to the same radio. A path written out by
// hand would lose that link.
int32_t Validate_raPo(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array);
int32_t Validate_raSt(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array);
// For the code wdLs, Catalog_ValidateCode leaves out every radio but the one at Get2GHzRadioIndex.
// Catalog_RunValidator has no such filter and runs the validator for whatever path it is given.
int32_t Validate_wdLs(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array);
int32_t Validate_bsSM(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array);
int32_t Validate_bsRC(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array);
int32_t Validate_bsSK(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array);
// IsPerRadioValidatedCode names bsWM outright, so through Catalog_ValidateCode the code arrives
// with a radio's key path, not as four bare characters, and for the 2.4 GHz radio alone.
int32_t Validate_bsWM(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array);
int32_t Validate_bsGN(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array);
int32_t Validate_bsGP(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array);
int32_t Validate_bs8M(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array);

// Internet connection, modem, PPPoE and dial-in.
int32_t Validate_waCV(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array);
int32_t Validate_waD1(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array);
int32_t Validate_waD2(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array);
int32_t Validate_waIP(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array);
int32_t Validate_waSM(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array);
int32_t Validate_waRA(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array);
int32_t Validate_waDC(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array);
int32_t Validate_waDN(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array);
int32_t Validate_waSD(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array);
int32_t Validate_moPN(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array);
int32_t Validate_moAP(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array);
int32_t Validate_moUN(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array);
int32_t Validate_moPW(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array);
int32_t Validate_moID(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array);
int32_t Validate_moMP(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array);
// AddProblem takes the property code as a separate text and does not compare it with keyPath. A
// function that serves several codes therefore has to choose the code that fits the path, or the
// problem is listed under the wrong property.
int32_t Validate_pdUN_pdPW(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array);
int32_t Validate_pdAR(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array);
int32_t Validate_pdID(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array);
int32_t Validate_pdMC(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array);
int32_t Validate_peSN(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array);
// The table has a single row for this id, so a change here affects every descriptor that names it.
// Giving one code rules of its own takes a separate id, row and declaration.
int32_t Validate_peUN_pePW(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array);
int32_t Validate_peID(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array);
int32_t Validate_bsIC(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array);
int32_t Validate_bsDI(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array);
int32_t Validate_bsCC(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array);
int32_t Validate_bsRM(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array);

// DHCP, NAT, access control, RADIUS and shared services.
int32_t Validate_dhBg(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array);
int32_t Validate_dhEn(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array);
// A code that is neither per-radio nor skipped arrives from Catalog_ValidateCode as its four
// characters alone. Its siblings are then top-level codes: replacing the last component of "dhLe"
// with "dhBg" gives just "dhBg".
int32_t Validate_dhLe(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array);
int32_t Validate_dhMg(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array);
int32_t Validate_dh95(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array);
int32_t Validate_gnLe(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array);
int32_t Validate_gnMg(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array);
int32_t Validate_gn95(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array);
int32_t Validate_naFl(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array);
int32_t Validate_naAF(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array);
int32_t Validate_nDMZ(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array);
int32_t Validate_pmTa(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array);
// For the code acTa, Catalog_ValidateCode makes one call per radio: with two radios, index 0 and
// then index 1. A non-zero result for radio 0 means that radio 1 is not checked, but records
// already added stay in the list. With no radios there is no call and the result is 0.
int32_t Validate_acTa(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array);
int32_t Validate_raI1(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array);
int32_t Validate_raSe(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array);
int32_t Validate_raI2(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array);
int32_t Validate_raS2(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array);
int32_t Validate_usbF(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array);
int32_t Validate_auNN(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array);
int32_t Validate_auNP(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array);
int32_t Validate_bsNP(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array);
int32_t Validate_bsP1(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array);
int32_t Validate_bsP2(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array);
int32_t Validate_bsSW(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array);
int32_t Validate_bsWP(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array);
int32_t Validate_bsWC(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array);
int32_t Validate_bsWF(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array);
// kValidatorCount is computed from this id. An id placed after it in the enum would fall outside
// the range that Catalog_GetValidator accepts, and an extra row in the table would break its size
// check, so the constant has to move to the new last id.
int32_t Validate_bsGD(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array);
