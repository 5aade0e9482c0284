// The validator of each ValidatorId. One line per id, in the order of the enum;
// an id whose function is not written yet maps to null (no validator runs).
#include "station/validation.h"
#include "station/validators.h"

// Looks at none of its arguments. Unlike a null entry it can be called, and it then reports
// success without adding a problem.
int32_t Validate_AcceptAll(BaseStation &, const char *, size_t *, ProblemRecord **) { return 0; }

namespace {

// The id takes no part in the lookup, which goes by position; it is there so that the compile-time
// check below can prove each row sits where its id says.
struct ValidatorEntry {
  ValidatorId id;
  CatalogValidator function;
};

// A row's position is its index, so a new enum value needs its row at the same place. The array
// size is left to the compiler on purpose: with a fixed size, a forgotten row would be filled with
// zeros instead of changing the count.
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
    {ValidatorId::waCV, nullptr},
    {ValidatorId::waD1, nullptr},
    {ValidatorId::waD2, nullptr},
    {ValidatorId::waIP, nullptr},
    {ValidatorId::waSM, nullptr},
    {ValidatorId::waRA, nullptr},
    {ValidatorId::waDC, nullptr},
    {ValidatorId::waDN, nullptr},
    {ValidatorId::waSD, nullptr},
    {ValidatorId::moPN, nullptr},
    {ValidatorId::moAP, nullptr},
    {ValidatorId::moUN, nullptr},
    {ValidatorId::moPW, nullptr},
    {ValidatorId::moID, nullptr},
    {ValidatorId::moMP, nullptr},
    {ValidatorId::pdUN_pdPW, nullptr},
    {ValidatorId::pdAR, nullptr},
    {ValidatorId::pdID, nullptr},
    {ValidatorId::pdMC, nullptr},
    {ValidatorId::peSN, nullptr},
    {ValidatorId::peUN_pePW, nullptr},
    {ValidatorId::peID, nullptr},
    {ValidatorId::bsIC, nullptr},
    {ValidatorId::bsDI, nullptr},
    {ValidatorId::bsCC, nullptr},
    {ValidatorId::bsRM, nullptr},
    {ValidatorId::dhBg, nullptr},
    {ValidatorId::dhEn, nullptr},
    {ValidatorId::dhLe, nullptr},
    {ValidatorId::dhMg, nullptr},
    {ValidatorId::dh95, nullptr},
    {ValidatorId::gnLe, nullptr},
    {ValidatorId::gnMg, nullptr},
    {ValidatorId::gn95, nullptr},
    {ValidatorId::naFl, nullptr},
    {ValidatorId::naAF, nullptr},
    {ValidatorId::nDMZ, nullptr},
    {ValidatorId::pmTa, nullptr},
    {ValidatorId::acTa, nullptr},
    {ValidatorId::raI1, nullptr},
    {ValidatorId::raSe, nullptr},
    {ValidatorId::raI2, nullptr},
    {ValidatorId::raS2, nullptr},
    {ValidatorId::usbF, nullptr},
    {ValidatorId::auNN, nullptr},
    {ValidatorId::auNP, nullptr},
    {ValidatorId::bsNP, nullptr},
    {ValidatorId::bsP1, nullptr},
    {ValidatorId::bsP2, nullptr},
    {ValidatorId::bsSW, nullptr},
    {ValidatorId::bsWP, nullptr},
    {ValidatorId::bsWC, nullptr},
    {ValidatorId::bsWF, nullptr},
    {ValidatorId::bsGD, nullptr},
};

// Catches a row added or removed without the matching change to kValidatorCount, which bounds both
// the order check and the lookup.
static_assert(sizeof kEntries / sizeof kEntries[0] == kValidatorCount);

// Compares each row's id with its index. If the syNm and syPW rows were swapped, row 2 would hold
// the id with value 3, and the result would be false.
constexpr bool EntriesInEnumOrder() {
  for (size_t i = 0; i < kValidatorCount; ++i) {
    if (static_cast<size_t>(kEntries[i].id) != i) return false;
  }
  return true;
}
// Evaluated by the compiler, so a misplaced row stops the build and costs nothing at run time.
static_assert(EntriesInEnumOrder());

}  // namespace

// Null stands both for an id outside the table and for a row without a function, so callers must
// test the result before calling it. The cast to an unsigned type lets one comparison cover the
// whole range.
CatalogValidator Catalog_GetValidator(ValidatorId id) {
  size_t index = static_cast<size_t>(id);
  return index < kValidatorCount ? kEntries[index].function : nullptr;
}
