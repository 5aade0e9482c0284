// The validator of each ValidatorId. One line per id, in the order of the enum;
// an id whose function is not written yet maps to null (no validator runs).
#include "station/validation/validation.h"
#include "station/validation/validators.h"

// Ignores its arguments, so it does not even need valid pointers. It stands outside the unnamed
// namespace because validators.h declares it for other files.
int32_t Validate_AcceptAll(BaseStation &, const char *, size_t *, ProblemRecord **) { return 0; }

namespace {

// The lookup uses only the position of an entry. The id is there so that the compiler can check
// that each function stands at the right position.
struct ValidatorEntry {
  ValidatorId id;
  CatalogValidator function;
};

// The position of a row must equal the numeric value of its id. A new validator needs an enum
// value, a declaration in validators.h and a row here at the same place. The size is left to the
// compiler on purpose: with a fixed size, missing rows would be filled with zeros and the count
// check below could not notice them.
constexpr ValidatorEntry kEntries[] = {
    {ValidatorId::None, nullptr},
    {ValidatorId::AcceptAll, Validate_AcceptAll},
    {ValidatorId::syNm, Validate_syNm},
    {ValidatorId::syPW, Validate_syPW},
    {ValidatorId::syCt, Validate_syCt},
    {ValidatorId::syLo, Validate_syLo},
    {ValidatorId::wbHN, Validate_wbHN},
    {ValidatorId::wbAC, Validate_wbAC},
    {ValidatorId::slCl, Validate_slCl},
    {ValidatorId::slvl, Validate_slvl},
    {ValidatorId::raNm_bsRN, Validate_raNm_bsRN},
    {ValidatorId::raKT, Validate_raKT},
    {ValidatorId::raRo, Validate_raRo},
    {ValidatorId::raPo, Validate_raPo},
    {ValidatorId::raSt, Validate_raSt},
    {ValidatorId::wdLs, Validate_wdLs},
    {ValidatorId::bsSM, Validate_bsSM},
    {ValidatorId::bsRC, Validate_bsRC},
    {ValidatorId::bsSK, Validate_bsSK},
    {ValidatorId::bsWM, Validate_bsWM},
    {ValidatorId::bsGN, Validate_bsGN},
    {ValidatorId::bsGP, Validate_bsGP},
    {ValidatorId::bs8M, Validate_bs8M},
    {ValidatorId::waCV, Validate_waCV},
    {ValidatorId::waD1, Validate_waD1},
    {ValidatorId::waD2, Validate_waD2},
    {ValidatorId::waIP, Validate_waIP},
    {ValidatorId::waSM, Validate_waSM},
    {ValidatorId::waRA, Validate_waRA},
    {ValidatorId::waDC, Validate_waDC},
    {ValidatorId::waDN, Validate_waDN},
    {ValidatorId::waSD, Validate_waSD},
    {ValidatorId::moPN, Validate_moPN},
    {ValidatorId::moAP, Validate_moAP},
    {ValidatorId::moUN, Validate_moUN},
    {ValidatorId::moPW, Validate_moPW},
    {ValidatorId::moID, Validate_moID},
    {ValidatorId::moMP, Validate_moMP},
    {ValidatorId::pdUN_pdPW, Validate_pdUN_pdPW},
    {ValidatorId::pdAR, Validate_pdAR},
    {ValidatorId::pdID, Validate_pdID},
    {ValidatorId::pdMC, Validate_pdMC},
    {ValidatorId::peSN, Validate_peSN},
    {ValidatorId::peUN_pePW, Validate_peUN_pePW},
    {ValidatorId::peID, Validate_peID},
    {ValidatorId::bsIC, Validate_bsIC},
    {ValidatorId::bsDI, Validate_bsDI},
    {ValidatorId::bsCC, Validate_bsCC},
    {ValidatorId::bsRM, Validate_bsRM},
    {ValidatorId::dhBg, Validate_dhBg},
    {ValidatorId::dhEn, Validate_dhEn},
    {ValidatorId::dhLe, Validate_dhLe},
    {ValidatorId::dhMg, Validate_dhMg},
    {ValidatorId::dh95, Validate_dh95},
    {ValidatorId::gnLe, Validate_gnLe},
    {ValidatorId::gnMg, Validate_gnMg},
    {ValidatorId::gn95, Validate_gn95},
    {ValidatorId::naFl, Validate_naFl},
    {ValidatorId::naAF, Validate_naAF},
    {ValidatorId::nDMZ, Validate_nDMZ},
    {ValidatorId::pmTa, Validate_pmTa},
    {ValidatorId::acTa, Validate_acTa},
    {ValidatorId::raI1, Validate_raI1},
    {ValidatorId::raSe, Validate_raSe},
    {ValidatorId::raI2, Validate_raI2},
    {ValidatorId::raS2, Validate_raS2},
    {ValidatorId::usbF, Validate_usbF},
    {ValidatorId::auNN, Validate_auNN},
    {ValidatorId::auNP, Validate_auNP},
    {ValidatorId::bsNP, Validate_bsNP},
    {ValidatorId::bsP1, Validate_bsP1},
    {ValidatorId::bsP2, Validate_bsP2},
    {ValidatorId::bsSW, Validate_bsSW},
    {ValidatorId::bsWP, Validate_bsWP},
    {ValidatorId::bsWC, Validate_bsWC},
    {ValidatorId::bsWF, Validate_bsWF},
    {ValidatorId::bsGD, Validate_bsGD},
};

// Catches a row that was added or left out without the enum changing to match. kValidatorCount is
// taken from bsGD, so that id has to stay the last one of the enum.
static_assert(sizeof kEntries / sizeof kEntries[0] == kValidatorCount);

// The count alone does not reveal swapped rows. If waD1 and waD2 changed places, the size would
// still be right but each id would get the other's function; here the first of the two positions
// fails and the build stops. It also proves that None has the value 0.
constexpr bool EntriesInEnumOrder() {
  for (size_t i = 0; i < kValidatorCount; ++i) {
    if (static_cast<size_t>(kEntries[i].id) != i) return false;
  }
  return true;
}
static_assert(EntriesInEnumOrder());

}  // namespace

// Converting to size_t makes a negative value very large, so one comparison covers both ends of
// the range. Callers get null both for an id out of range and for None, and cannot tell the two
// apart.
CatalogValidator Catalog_GetValidator(ValidatorId id) {
  size_t index = static_cast<size_t>(id);
  return index < kValidatorCount ? kEntries[index].function : nullptr;
}
