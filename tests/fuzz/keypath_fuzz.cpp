// Outside text through the key-path formats: as keys and values given to the
// builder, as key arguments (%ks, %kt) and converted values of the
// extractor, as elements sorted by a key path, and as range lists. The input
// is split at its first two NUL bytes into three texts.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/kv/kv.h"
#include "core/kv/kv_format_builder.h"
#include "core/kv/kv_format_extractor.h"
#include "core/kv/kv_owned.h"
#include "core/text/range_list.h"

namespace {

void Check(bool condition) {
  if (!condition) abort();
}

// A tree keyed and filled by the texts, read back through keys given as
// arguments and through every conversion of a string and of data.
void Extract(const std::string &a, const std::string &b, const std::string &c) {
  KVOwned root;
  int32_t err = KVCreateFormatted(nullptr, root.out(), "{%ks=%s%ks=[%s%.*s]%ks={%ks=%D}}", a.c_str(),
                                  b.c_str(), b.c_str(), c.c_str(), static_cast<int>(a.size() % 8), c.c_str(),
                                  c.c_str(), a.c_str(), b.data(), b.size());
  if (err != 0) return;

  char *copy = nullptr;
  if (KVExtractFormatted(root.get(), &copy, "%ks:utf8", a.c_str()) == 0) free(copy);
  KVTypeRef found = nullptr;
  KVExtractFormatted(root.get(), &found, "%kt", c.data(), c.size());
  KVExtractFormatted(root.get(), &found, "%ks.%ks", c.c_str(), a.c_str());

  static const char *const kScalarTypes[] = {":int", ":int8", ":int16", ":int64", ":bool", ":mac", ":code",
                                             ":ipv4", ":vers", ":svers", ":uuid", ":KVStringUUID", ":6"};
  const char *paths[] = {"%ks", "%ks.[*]", "%ks.%ks"};
  for (int index = 0; index < 2; ++index) {
    for (const char *type : kScalarTypes) {
      for (int which = 0; which < 3; ++which) {
        std::string path = std::string(paths[which]) + type;
        alignas(16) uint8_t result[16] = {};
        if (which == 0) {
          KVExtractFormatted(root.get(), result, path.c_str(), a.c_str());
        } else if (which == 1) {
          KVExtractFormatted(root.get(), result, path.c_str(), b.c_str(), index);
        } else {
          KVExtractFormatted(root.get(), result, path.c_str(), c.c_str(), a.c_str());
        }
      }
    }
  }

  char text[18];
  if (KVExtractFormatted(root.get(), text, "%ks.%ks:macStr", c.c_str(), a.c_str(), sizeof text) == 0) {
    Check(strlen(text) == 17);
  }
  char small[8];
  if (KVExtractFormatted(root.get(), small, "%ks:*utf8", a.c_str(), sizeof small) == 0) {
    Check(strlen(small) < sizeof small);
  }
}

void Sort(const std::string &a, const std::string &b, const std::string &c) {
  KVOwned array;
  int32_t number = a.empty() ? 0 : static_cast<int8_t>(a[0]);
  if (KVCreateFormatted(nullptr, array.out(), "[{n=%s}{n=%i}{%ks=%s}{n=%s}{}]", a.c_str(), number, b.c_str(),
                        c.c_str(), b.c_str()) != 0) {
    return;
  }
  KVArrayRef sorted = nullptr;
  Check(KVArrayCreateSortedByKeyPath(array.get(), "n", &sorted) == 0);
  Check(KVArrayGetCount(sorted) == KVArrayGetCount(array.get()));
  KVRelease(sorted);
}

void Ranges(const std::string &a, const std::string &b) {
  KVArrayRef array = nullptr;
  if (ParseRangeList(a.c_str(), &array) == 0) {
    int32_t count = KVArrayGetCount(array);
    for (int32_t i = 0; i < count; ++i) {
      int32_t begin = 0, end = 0;
      Check(KVExtractFormatted(array, &begin, "[*].begin:int", i) == 0);
      Check(KVExtractFormatted(array, &end, "[*].end:int", i) == 0);
      Check(0 <= begin && begin <= end);
    }
    // A list that is not empty overlaps itself.
    Check(CheckRangeConflicts(a.c_str(), array) == (count > 0 ? -6721 : 0));
    Check(CheckRangeListsCorrespond(a.c_str(), a.c_str()) == 0);
    KVRelease(array);
  }
  CheckRangeListsCorrespond(a.c_str(), b.c_str());
  CheckRangeListConflicts(a.c_str(), b.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string input(reinterpret_cast<const char *>(data), size);
  size_t first = input.find('\0');
  size_t second = first == std::string::npos ? std::string::npos : input.find('\0', first + 1);
  std::string a = input.substr(0, first);
  std::string b = first == std::string::npos ? "" : input.substr(first + 1, second - first - 1);
  std::string c = second == std::string::npos ? "" : input.substr(second + 1);
  Extract(a, b, c);
  Sort(a, b, c);
  Ranges(a, b);
  Ranges(c, a);
  return 0;
}
