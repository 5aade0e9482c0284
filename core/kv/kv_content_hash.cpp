// Keyed hashes of what objects hold, for the dictionaries' index.
#include "core/base/keyed_hash.h"
#include "core/kv/kv_internal.h"

namespace {

uint64_t HashWords(uint64_t first, uint64_t second) {
  const uint64_t words[2] = {first, second};
  return KeyedHash64(words, sizeof words);
}

uint64_t TextHash(const char *text, size_t length) {
  return KeyedHash64(text, length);
}

uint64_t ContentHash(KVTypeRef object, int32_t depth, uint64_t *visited);

uint64_t ArrayHash(const KVArray *array, int32_t depth, uint64_t *visited) {
  uint64_t hash = HashWords(kKVArrayTypeID, static_cast<uint64_t>(array->count));
  for (int32_t i = 0; i < array->count; ++i) {
    hash = HashWords(hash, ContentHash(array->values[i], depth + 1, visited));
  }
  return hash;
}

// Independent of the enumeration order, which differs between equal
// dictionaries of different bucket counts. A key counts with the hash an
// index keeps for it (taken from the index when there is one, from the node
// for an array or dictionary key), so a key nested in keys is hashed once,
// when it joins its dictionary, not again for each key around it.
uint64_t DictionaryHash(const KVDictionary *dictionary, int32_t depth, uint64_t *visited) {
  uint64_t hash = HashWords(kKVDictionaryTypeID, static_cast<uint64_t>(dictionary->count));
  if (const KVDictionarySlot *index = KVLIndex(dictionary)) {
    for (uint64_t slot = 0; slot <= dictionary->table->indexMask; ++slot) {
      const KVDictionarySlot &entry = index[slot];
      if (entry.node != nullptr) hash += HashWords(entry.hash, ContentHash(entry.node->value, depth + 1, visited));
    }
    return hash;
  }
  KVLForEachNode(dictionary, [&](const KVDictionaryNode *node) {
    uint32_t keyHash = KVLHashesKeyContents(dictionary, node->key)
                           ? node->contentHash
                           : static_cast<uint32_t>(ContentHash(node->key, 0, visited));
    hash += HashWords(keyHash, ContentHash(node->value, depth + 1, visited));
  });
  return hash;
}

// Containers compare their members with KVEqual only under the standard
// callbacks; others (and anything nested deeper than a reader builds) hash as
// their class does, which equal objects share too.
uint64_t ContentHash(KVTypeRef object, int32_t depth, uint64_t *visited) {
  ++*visited;
  KVTypeID typeID = KVLTypeOf(object);
  if (depth < kKVLMaxNestingDepth) {
    switch (typeID) {
      case kKVStringTypeID: {
        auto *string = static_cast<const KVString *>(object);
        return TextHash(string->text, static_cast<size_t>(string->length));
      }
      case kKVDataTypeID: {
        auto *data = static_cast<const KVData *>(object);
        return HashWords(kKVDataTypeID, KeyedHash64(data->bytes, data->length));
      }
      case kKVNumberTypeID: return HashWords(kKVNumberTypeID, static_cast<const KVNumber *>(object)->value);
      case kKVDateTypeID: {
        auto *date = static_cast<const KVDate *>(object);
        const int32_t fields[6] = {date->year, date->month,  date->day,
                                   date->hour, date->minute, date->second};
        return HashWords(kKVDateTypeID, KeyedHash64(fields, sizeof fields));
      }
      case kKVArrayTypeID: {
        auto *array = static_cast<const KVArray *>(object);
        if (array->callbacks->equal == KVEqual) return ArrayHash(array, depth, visited);
        break;
      }
      case kKVDictionaryTypeID: {
        auto *dictionary = static_cast<const KVDictionary *>(object);
        if (dictionary->callbacks->key.equal == KVEqual && dictionary->callbacks->value.equal == KVEqual) {
          return DictionaryHash(dictionary, depth, visited);
        }
        break;
      }
      default: break;
    }
  }
  // Booleans and other classes: the class's own hash, keyed.
  return HashWords(typeID, object != nullptr ? KVHash(object) : 0);
}

}  // namespace

uint32_t KVLContentHash(KVTypeRef object) {
  uint64_t visited = 0;
  auto hash = static_cast<uint32_t>(ContentHash(object, 0, &visited));
  KVLAddDictionarySteps(visited);
  return hash;
}

uint32_t KVLContentHashOfText(const char *text, size_t length) {
  KVLAddDictionarySteps(1);
  return static_cast<uint32_t>(TextHash(text, length));
}
