// Named resources carried after a program's own bytes, in place of the
// resources linked into a Windows program.
//
// Layout, appended to the program file (integers little-endian):
//   the resource bytes, one after another;
//   the directory: per resource a 1-byte name length, the name, its 8-byte
//     offset from the start of the file and its 8-byte size;
//   the trailer: the 8-byte magic kAppendedMagic, the directory's 8-byte
//     offset and its 8-byte length.
// Everything read from the trailer and the directory is checked against the
// file's size before it is used: a damaged or foreign file has no resources.
// Stripping or otherwise rewriting the program file loses them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr size_t kAppendedMaxResources = 64;
constexpr size_t kAppendedMaxName = 64;

struct AppendedResource {
  std::string name;  // 1 to kAppendedMaxName bytes
  std::vector<uint8_t> bytes;
};

// Writes outputPath as a copy of programPath followed by the resources (the
// output is executable when the program is). Returns 0 or an errno value;
// EINVAL when programPath already carries resources or a name is unusable.
int AppendResourcesToProgram(const std::string &programPath, const std::string &outputPath,
                             const std::vector<AppendedResource> &resources);

// The resources of one program file, mapped read-only for the object's
// lifetime. Not copyable; the pointers handed out live as long as the object.
// Any thread once opened.
class AppendedResources {
 public:
  AppendedResources() = default;
  ~AppendedResources();
  AppendedResources(const AppendedResources &) = delete;
  AppendedResources &operator=(const AppendedResources &) = delete;

  // Maps the file. 0, or an errno value when it cannot be read; a file
  // without (valid) resources opens fine and finds nothing.
  int Open(const std::string &path);
  // The bytes of the resource of that name (case-insensitive, as resource
  // names are); false when it does not exist.
  bool Find(const std::string &name, const uint8_t **bytes, size_t *size) const;
  size_t Count() const { return entries_.size(); }

 private:
  struct Entry {
    std::string name;
    uint64_t offset;
    uint64_t size;
  };
  void ReadDirectory();

  uint8_t *map_ = nullptr;
  size_t mapSize_ = 0;
  std::vector<Entry> entries_;
};
