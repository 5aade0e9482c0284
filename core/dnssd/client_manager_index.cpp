/*
 * Builds the text keys of the client manager's look-ups and keeps its maps in step with the
 * services and devices. Instances are unique per key, while several services may share one full
 * name. The same key functions serve adding, finding and removing, so the fields a key is made of
 * must not change while a service is listed. The maps hold plain pointers and free nothing, so an
 * entry has to be removed before its object is freed.
 */
#include "core/dnssd/client_manager_index.h"

#include <cctype>
#include <cstring>

#include "core/dnssd/client_manager_internal.h"

// A null text folds to the empty string. The cast to unsigned char is needed because tolower is
// undefined for negative values other than EOF, which bytes of UTF-8 names can be.
std::string TallyhoIndex_FoldCase(const char *text) {
  std::string folded = text ? text : "";
  for (char &c : folded) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return folded;
}

namespace {

// Each part with its length, so that no text can pass for another.
void AppendPart(std::string *key, const std::string &part) {
  *key += std::to_string(part.size());
  *key += ':';
  *key += part;
}

}  // namespace

// Interface 2 with "Ab", "_x._tcp" and "local." gives "2|2:ab7:_x._tcp6:local.".
std::string TallyhoIndex_InstanceKey(uint32_t interfaceIndex, const char *name, const char *type, const char *domain) {
  std::string key = std::to_string(interfaceIndex);
  key += '|';
  AppendPart(&key, TallyhoIndex_FoldCase(name));
  AppendPart(&key, TallyhoIndex_FoldCase(type));
  AppendPart(&key, TallyhoIndex_FoldCase(domain));
  return key;
}

// The case is kept here, so a look-up must spell the name as the service's fullName does.
std::string TallyhoIndex_FullNameKey(const char *fullName, uint32_t interfaceIndex) {
  std::string key = std::to_string(interfaceIndex);
  key += '|';
  key += fullName ? fullName : "";
  return key;
}

TallyhoManagerService *TallyhoIndex_FindInstance(TallyhoManagerIndex *index, uint32_t interfaceIndex,
                                                 const char *name, const char *type, const char *domain) {
  auto found = index->instances.find(TallyhoIndex_InstanceKey(interfaceIndex, name, type, domain));
  return found == index->instances.end() ? nullptr : found->second;
}

void TallyhoIndex_AddService(TallyhoManagerIndex *index, TallyhoManagerService *service) {
  index->instances[TallyhoIndex_InstanceKey(service->interfaceIndex, service->name, service->type,
                                            service->domain)] = service;
  if (service->fullName) {
    index->fullNames.emplace(TallyhoIndex_FullNameKey(service->fullName, service->interfaceIndex), service);
  }
}

void TallyhoIndex_RemoveService(TallyhoManagerIndex *index, TallyhoManagerService *service) {
  auto instance =
      index->instances.find(TallyhoIndex_InstanceKey(service->interfaceIndex, service->name, service->type,
                                                     service->domain));
  // Adding a service replaces an earlier one under the same instance key, so the entry is erased
  // just when it still points to this service.
  if (instance != index->instances.end() && instance->second == service) index->instances.erase(instance);
  if (service->fullName) {
    auto range = index->fullNames.equal_range(TallyhoIndex_FullNameKey(service->fullName, service->interfaceIndex));
    for (auto it = range.first; it != range.second; ++it) {
      if (it->second == service) {
        index->fullNames.erase(it);
        break;
      }
    }
  }
  TallyhoManagerService *ignored = nullptr;
  index->waitingFirst.Remove(service, &ignored);
  index->waitingAgain.Remove(service, &ignored);
  index->answered.Remove(service, &ignored);
}

TallyhoManagerDevice *TallyhoIndex_FindDevice(TallyhoManagerIndex *index, const char *key) {
  auto found = index->devices.find(TallyhoIndex_FoldCase(key));
  return found == index->devices.end() ? nullptr : found->second;
}

void TallyhoIndex_AddDevice(TallyhoManagerIndex *index, TallyhoManagerDevice *device, const char *key) {
  // The folded text is kept on the device, so that removal can look it up without folding again.
  std::string folded = TallyhoIndex_FoldCase(key);
  device->key = strdup(folded.c_str());
  index->devices[folded] = device;
}

void TallyhoIndex_RemoveDevice(TallyhoManagerIndex *index, TallyhoManagerDevice *device) {
  if (!device->key) return;
  auto found = index->devices.find(device->key);
  if (found != index->devices.end() && found->second == device) index->devices.erase(found);
}
