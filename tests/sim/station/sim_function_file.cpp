/*
 * Turns the "functions" dictionary of a station file into knobs of the script. It works in two
 * passes: LoadFunction is called for each entry and collects into a LoadContext, and only when no
 * entry failed are the knobs handed to the script.
 */
#include "tests/sim/station/sim_function_file.h"

#include <map>

#include "core/kv/kv.h"
#include "core/kv/kv_errors.h"

namespace {

struct LoadContext {
  std::map<std::string, SimFunctionKnobs> functions;
  int32_t err = kNoErr;
  std::string failedName;
};

bool ReadEvents(KVTypeRef events, std::vector<SimEvent> *out) {
  // A missing list means no events; a present one must be an array.
  if (events == nullptr) return true;
  if (!KVIsArray(events)) return false;
  for (int32_t i = 0; i < KVArrayGetCount(events); ++i) {
    KVTypeRef event = KVArrayGetValueAtIndex(events, i);
    if (!KVIsDictionary(event)) return false;
    SimEvent made = SimEvent_Object(event);
    // An empty payload is taken as the sign that the event could not be made.
    if (made.payload.empty()) return false;
    out->push_back(std::move(made));
  }
  return true;
}

bool ReadKnobs(KVTypeRef entry, SimFunctionKnobs *knobs) {
  if (!KVIsDictionary(entry)) return false;
  KVTypeRef status = KVDictionaryGetValue(entry, KVSTR("status"));
  // Without a status the knob keeps its default.
  if (status != nullptr && (!KVIsNumber(status) || !KVNumberGetValue(status, kKVNumberSInt32Type, &knobs->status))) {
    return false;
  }
  return ReadEvents(KVDictionaryGetValue(entry, KVSTR("events")), &knobs->events);
}

void LoadFunction(KVTypeRef key, KVTypeRef value, void *context) {
  auto *load = static_cast<LoadContext *>(context);
  // The callback has no way to stop the iteration, so later entries are skipped and the first
  // failure is the one reported.
  if (load->err) return;
  const char *name = KVIsString(key) ? KVStringGetCStringPtr(key, kKVStringEncodingUTF8) : nullptr;
  SimFunctionKnobs knobs;
  if (name == nullptr || !ReadKnobs(value, &knobs)) {
    load->err = kTypeErr;
    load->failedName = name ? name : "";
    return;
  }
  load->functions[name] = std::move(knobs);
}

}  // namespace

int32_t SimFunctions_Load(KVTypeRef root, SimScript *script, std::string *failedName) {
  if (failedName) failedName->clear();
  KVTypeRef functions = KVIsDictionary(root) ? KVDictionaryGetValue(root, KVSTR("functions")) : nullptr;
  if (functions == nullptr) return kNoErr;
  // *failedName stays empty here, as no single function is to blame.
  if (!KVIsDictionary(functions)) return kTypeErr;
  LoadContext load;
  KVDictionaryApplyFunction(functions, LoadFunction, &load);
  if (load.err) {
    if (failedName) *failedName = load.failedName;
    return load.err;
  }
  for (const auto &[name, knobs] : load.functions) script->SetFunction(name, knobs);
  return kNoErr;
}
