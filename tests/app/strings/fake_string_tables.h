// String tables for tests: the linked resources, except the tables a test
// replaces by bytes of its own, with a count of the resources asked for.
// Install with SharedResourceWrangler::SetResourceFinder(tables.Finder()) and
// remove with SetResourceFinder(nullptr) before the object goes.
#pragma once

#include <map>
#include <string>

#include "app/strings/shared_resource_wrangler.h"
#include "platform/res/res.h"

struct FakeStringTables {
  std::map<uint16_t, std::string> replaced;
  int requests = 0;

  SharedResourceWrangler::ResourceFinder Finder() {
    return [this](const char16_t *type, uint16_t id, const void **bytes, size_t *size) {
      ++requests;
      auto it = replaced.find(id);
      if (it != replaced.end()) {
        *bytes = it->second.data();
        *size = it->second.size();
        return true;
      }
      HRSRC resource = FindResourceW(AfxGetResourceHandle(), MAKEINTRESOURCEW(id), type);
      if (resource == nullptr) return false;
      *bytes = LockResource(LoadResource(AfxGetResourceHandle(), resource));
      *size = SizeofResource(AfxGetResourceHandle(), resource);
      return true;
    };
  }
};

// An XML property list of one dictionary with the given body.
inline std::string PlistDictionary(const std::string &body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>" + body + "</dict></plist>";
}
