// The problem codes and the keys of their display texts.
#include "station/validation/validation.h"

namespace {

using P = ProblemCode;

}  // namespace

// The array size is fixed by kProblemCodeCount, now 41 rows. One row too many does not compile,
// but one too few does: the last element is then zero-filled, with code 0 and a null textKey. So a
// new problem code needs its enum value, its row here and a higher count together.
const ProblemCodeInfo kProblemCodes[kProblemCodeCount] = {
    {P::gErA, "gErA", 242, true, false},
    {P::gErB, "gErB", 242, true, false},
    {P::gErC, "gErC", 242, true, false},
    {P::gErD, "gErD", 242, true, false},
    {P::gErE, "gErE", 242, true, false},
    {P::gErF, "gErF", 242, true, false},
    {P::gErG, "gErG", 242, true, false},
    {P::gErH, "gErH", 242, true, false},
    {P::acEm, "vErr.acEm", 242, false, false},
    {P::acNS, "vErr.acNS", 242, false, false},
    {P::dcWW, "vErr.dcWW", 242, false, false},
    {P::dhRa, "vErr.dhRa", 242, false, false},
    {P::iTSN, "vErr.iTSN", 242, false, false},
    {P::iWPA, "vErr.iWPA", 242, false, false},
    {P::iw1K, "vErr.iw1K", 242, false, false},
    {P::iw4K, "vErr.iw4K", 242, false, false},
    {P::ktTL, "vErr.ktTL", 242, false, false},
    {P::ktTS, "vErr.ktTS", 242, false, false},
    {P::pcDE, "vErr.pcDE", 242, false, false},
    {P::rWAT, "vErr.rWAT", 242, false, false},
    {P::rmBP, "vErr.rmBP", 242, false, false},
    {P::rmST, "vErr.rmST", 242, false, false},
    {P::rsMM, "vErr.rsMM", 242, false, false},
    {P::slCI, "vErr.slCI", 242, false, false},
    {P::slLI, "vErr.slLI", 242, false, false},
    {P::smNS, "vErr.smNS", 242, false, false},
    {P::v6TM, "vErr.v6TM", 242, false, false},
    {P::DHSt, "vErr.DHSt", 242, false, false},
    {P::w1Nd, "vErr.w1Nd", 242, false, false},
    {P::wdEn, "vErr.wdEn", 242, false, false},
    {P::wdFi, "vErr.wdFi", 242, false, false},
    {P::wdNS, "vErr.wdNS", 242, false, false},
    {P::wsMU, "vErr.wsMU", 242, false, false},
    {P::wwNS, "vErr.wwNS", 242, false, false},
    {P::gnDh, "vErr.gnDh", 549, false, false},
    {P::gnRn, "vErr.gnRn", 549, false, false},
    {P::pubP, "pubP.description", 242, false, true},
    {P::opNW, "opNW.description", 242, false, true},
    {P::nDNS, "nDNS.description", 242, false, true},
    {P::waSN, "waSN.description", 242, false, true},
    {P::waCF, "waCF.description", 242, false, true},
};

// Searches row by row, so the order of the table does not matter to the result. The pointer leads
// into the constant table: it stays valid for the whole run and must not be freed.
const ProblemCodeInfo *ProblemCode_Find(uint32_t code) {
  for (const ProblemCodeInfo &info : kProblemCodes) {
    // ProblemCode is a scoped enum and does not compare with a plain number, while records hold
    // their codes as uint32_t; hence the cast.
    if (static_cast<uint32_t>(info.code) == code) return &info;
  }
  // Callers must test for null, since a record can hold any 32-bit number as its problem code.
  return nullptr;
}
