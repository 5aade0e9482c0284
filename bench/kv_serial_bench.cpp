// Reading and writing a property list of about 1 MB as XML and as KVB0. When
// libplist is found at configure time, the same document is also read and
// written by libplist (XML, and its binary format beside KVB0) for comparison.
// BM_XMLRead_expat is the floor of XML reading: expat with handlers that do
// nothing.
#include <benchmark/benchmark.h>
#include <expat.h>

#include <cstdio>
#include <string>

#include "core/kv/kv.h"
#include "core/kv/kv_binary.h"
#include "core/kv/kv_xml.h"

#ifdef WD_HAVE_LIBPLIST
#include <plist/plist.h>
#endif

namespace {

// Builds one tree of station records and serializes it once to XML and once to KVB0; the
// benchmarks then share these three read-only. Readers parse the stored bytes, writers start from
// the tree, and each result is released inside the timed loop, so its clean-up counts as well. The
// libplist benchmarks begin from the same XML text, which gives both libraries the same content.
// Rates are per byte of the format in question, so compare times, not rates, between formats.
constexpr int32_t kStations = 1100;

// Returns a new reference, which the caller must release or hand to Set.
KVTypeRef Number(int64_t value) {
  KVNumberRef number = nullptr;
  KVLNumberCreate(nullptr, value, &number);
  return number;
}

KVTypeRef Text(const std::string &text) {
  return KVStringCreateWithBytes(nullptr, text.data(), static_cast<int32_t>(text.size()),
                                 kKVStringEncodingUTF8, false);
}

// Takes over the caller's reference to the value, so a newly made object can be passed straight
// in. The value must not be used afterwards unless something else holds it.
void Set(KVTypeRef dictionary, const char *key, KVTypeRef value) {
  KVTypeRef keyString = Text(key);
  KVDictionarySetValue(dictionary, keyString, value);
  KVRelease(keyString);
  KVRelease(value);
}

// A list of station records as the administration program keeps them: names,
// numbers, flags, dates, addresses as data, and a dictionary of properties.
KVTypeRef CreateDocument() {
  // The finished array goes to the caller, who owns it.
  KVArrayRef stations = KVArrayCreateStandard();
  for (int32_t i = 0; i < kStations; ++i) {
    KVDictionaryRef station = KVDictionaryCreateStandard();
    // The angle brackets and the ampersand must be escaped in XML, so reading and writing meet
    // entities in each record.
    Set(station, "name", Text("Base Station " + std::to_string(i) + " <main> & guest"));
    // Splitting at 250 keeps both numbers within an address byte: station 1099 gets 10.0.4.99.
    Set(station, "address", Text("10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250)));
    Set(station, "port", Number(5009));
    Set(station, "signal", Number(-40 - i % 50));
    Set(station, "uptime", Number(int64_t{86400} * 400 + i));
    Set(station, "enabled", i % 3 ? kKVBooleanTrue : kKVBooleanFalse);
    // The remainders keep each part of the date in range, with days from 1 to 28. Station 59 gets
    // 4 October 2009, 11:59:53.
    Set(station, "seen", KVDateCreate(nullptr, 2009, 10, 1 + i % 28, i % 24, i % 60, (i * 7) % 60));
    // The index fills the fourth and fifth bytes, high byte first: station 1099 is 0x44B, which
    // gives 04 and 4B.
    uint8_t mac[6] = {0x00, 0x1B, 0x63, static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i), 0x42};
    Set(station, "mac", KVDataCreate(nullptr, mac, sizeof mac));
    uint8_t key[40];
    // A computed pattern instead of random bytes, so that the document is the same in each run;
    // station 1 has 65 at b = 2, from 31 + 34.
    for (size_t b = 0; b < sizeof key; ++b) key[b] = static_cast<uint8_t>(i * 31 + b * 17);
    Set(station, "key", KVDataCreate(nullptr, key, sizeof key));
    KVArrayRef channels = KVArrayCreateStandard();
    for (int64_t channel : {1, 6, 11, 36, 40, 44, 48}) {
      KVTypeRef number = Number(channel);
      KVArrayAppendValue(channels, number);
      // The array keeps its own reference, so the one from Number is given up here.
      KVRelease(number);
    }
    Set(station, "channels", channels);
    KVDictionaryRef properties = KVDictionaryCreateStandard();
    Set(properties, "syNm", Text("Station " + std::to_string(i)));
    Set(properties, "syCt", Text("admin@example.com"));
    Set(properties, "syLo", Text("Upstairs office, north wall"));
    Set(properties, "raNm", Text("Network " + std::to_string(i % 40)));
    Set(properties, "raCh", Number(i % 11 + 1));
    Set(properties, "raMd", Number(3));
    Set(properties, "waIP", Number(0x0A000000 + i));
    // As an unsigned constant this is 3232235776, beyond a signed 32-bit integer; Number's 64-bit
    // parameter keeps it positive.
    Set(properties, "dhSN", Number(0xC0A80100));
    Set(properties, "ntSV", Text("time.example.com"));
    Set(station, "properties", properties);
    KVArrayAppendValue(stations, station);
    // From here the station lives only through the array.
    KVRelease(station);
  }
  return stations;
}

// Holds the tree and both serialized forms. The tree comes first because the other two are written
// from it, and it is not released, since the only instance lasts as long as the process.
struct Document {
  KVTypeRef tree = nullptr;
  std::string xml;
  std::string kvb0;

  Document() {
    tree = CreateDocument();
    KVDataRef data = KVXMLWrite(nullptr, tree);
    // Copies the bytes out, because the pointer is valid only until the data object is released.
    xml.assign(reinterpret_cast<const char *>(KVDataGetBytePtr(data)),
               static_cast<size_t>(KVDataGetLength(data)));
    KVRelease(data);
    KVBinaryWrite(nullptr, tree, &data);
    kvb0.assign(reinterpret_cast<const char *>(KVDataGetBytePtr(data)),
                static_cast<size_t>(KVDataGetLength(data)));
    KVRelease(data);
  }
};

// The first caller pays for building the document, so it must be asked for before the timed loop,
// not within it.
const Document &TheDocument() {
  static const Document document;
  return document;
}

// Throughput over the document's size in the benchmark's format.
void Processed(benchmark::State &state, size_t documentSize) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * documentSize));
  state.SetLabel(std::to_string(documentSize) + " bytes");
}

void BM_XMLRead(benchmark::State &state) {
  const Document &document = TheDocument();
  for (auto _ : state) {
    KVTypeRef object = nullptr;
    if (KVLXMLReadBytes(nullptr, document.xml.data(), document.xml.size(), &object) != kNoErr) {
      state.SkipWithError("read failed");
      // SkipWithError does not leave the loop by itself; the break also keeps an object that was
      // not made from being released.
      break;
    }
    KVRelease(object);
  }
  Processed(state, document.xml.size());
}
BENCHMARK(BM_XMLRead)->Unit(benchmark::kMillisecond);

// These empty handlers are installed so that expat still makes its callbacks; without them the
// floor would leave out the cost of the calls.
void XMLCALL IgnoreStart(void *, const XML_Char *, const XML_Char **) {}
void XMLCALL IgnoreEnd(void *, const XML_Char *) {}
void XMLCALL IgnoreText(void *, const XML_Char *, int) {}

void BM_XMLRead_expat(benchmark::State &state) {
  const std::string &xml = TheDocument().xml;
  for (auto _ : state) {
    // A parser is made for each pass, so its creation and release are part of the floor.
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetElementHandler(parser, IgnoreStart, IgnoreEnd);
    XML_SetCharacterDataHandler(parser, IgnoreText);
    // The final 1 tells expat that this is the whole document, so an unfinished one is an error.
    // The length is an int, which a text of about 1 MB fits easily.
    if (XML_Parse(parser, xml.data(), static_cast<int>(xml.size()), 1) == XML_STATUS_ERROR) {
      // No break here, so that the parser below is still freed.
      state.SkipWithError("parse failed");
    }
    XML_ParserFree(parser);
  }
  Processed(state, xml.size());
}
BENCHMARK(BM_XMLRead_expat)->Unit(benchmark::kMillisecond);

void BM_XMLWrite(benchmark::State &state) {
  const Document &document = TheDocument();
  for (auto _ : state) {
    KVDataRef data = nullptr;
    if (KVLXMLWriteData(nullptr, document.tree, &data) != kNoErr) {
      state.SkipWithError("write failed");
      break;
    }
    KVRelease(data);
  }
  // The rate is based on the size of the stored XML, not on the length of the data just written.
  Processed(state, document.xml.size());
}
BENCHMARK(BM_XMLWrite)->Unit(benchmark::kMillisecond);

void BM_KVB0Read(benchmark::State &state) {
  const Document &document = TheDocument();
  for (auto _ : state) {
    KVTypeRef object = nullptr;
    if (KVBinaryRead(nullptr, document.kvb0.data(), document.kvb0.size(), &object) != kNoErr) {
      state.SkipWithError("read failed");
      break;
    }
    KVRelease(object);
  }
  // Counts KVB0 bytes, so the rate does not compare directly with that of BM_XMLRead.
  Processed(state, document.kvb0.size());
}
BENCHMARK(BM_KVB0Read)->Unit(benchmark::kMillisecond);

void BM_KVB0Write(benchmark::State &state) {
  const Document &document = TheDocument();
  for (auto _ : state) {
    KVDataRef data = nullptr;
    if (KVBinaryWrite(nullptr, document.tree, &data) != kNoErr) {
      state.SkipWithError("write failed");
      break;
    }
    KVRelease(data);
  }
  // As in reading, the size is that of the form stored when the document was built.
  Processed(state, document.kvb0.size());
}
BENCHMARK(BM_KVB0Write)->Unit(benchmark::kMillisecond);

#ifdef WD_HAVE_LIBPLIST

// libplist's tree of the same XML text, and its binary form.
struct LibplistDocument {
  // Stays null when libplist cannot read the text; binary is then empty, so users must test the
  // tree first.
  plist_t tree = nullptr;
  std::string binary;

  LibplistDocument() {
    const std::string &xml = TheDocument().xml;
    plist_from_xml(xml.data(), static_cast<uint32_t>(xml.size()), &tree);
    if (tree == nullptr) return;
    char *bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(tree, &bytes, &length);
    binary.assign(bytes, length);
    // The buffer belongs to libplist and goes back through its own function, once its bytes are
    // copied.
    plist_to_bin_free(bytes);
  }
};

// Also builds the shared document when no benchmark has done so yet.
const LibplistDocument &TheLibplistDocument() {
  static const LibplistDocument document;
  return document;
}

void BM_XMLRead_libplist(benchmark::State &state) {
  const std::string &xml = TheDocument().xml;
  for (auto _ : state) {
    plist_t tree = nullptr;
    plist_from_xml(xml.data(), static_cast<uint32_t>(xml.size()), &tree);
    if (tree == nullptr) {
      state.SkipWithError("read failed");
      break;
    }
    // Freed inside the loop, as KVRelease is in BM_XMLRead, so both times cover parsing and
    // clean-up.
    plist_free(tree);
  }
  Processed(state, xml.size());
}
BENCHMARK(BM_XMLRead_libplist)->Unit(benchmark::kMillisecond);

void BM_XMLWrite_libplist(benchmark::State &state) {
  const LibplistDocument &document = TheLibplistDocument();
  // With the error set before the loop, no iteration runs and the null tree is never passed on.
  if (document.tree == nullptr) state.SkipWithError("libplist cannot read the document");
  for (auto _ : state) {
    char *xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(document.tree, &xml, &length);
    benchmark::DoNotOptimize(xml);
    plist_to_xml_free(xml);
  }
  // Uses the size of the shared XML, not the length libplist wrote, so the rate has the same base
  // as BM_XMLWrite's.
  Processed(state, TheDocument().xml.size());
}
BENCHMARK(BM_XMLWrite_libplist)->Unit(benchmark::kMillisecond);

void BM_BinaryRead_libplist(benchmark::State &state) {
  const LibplistDocument &document = TheLibplistDocument();
  if (document.tree == nullptr) state.SkipWithError("libplist cannot read the document");
  for (auto _ : state) {
    plist_t tree = nullptr;
    // Reads the binary form that libplist itself wrote, which is a different format from KVB0 with
    // a size of its own.
    plist_from_bin(document.binary.data(), static_cast<uint32_t>(document.binary.size()), &tree);
    if (tree == nullptr) {
      state.SkipWithError("read failed");
      break;
    }
    plist_free(tree);
  }
  Processed(state, document.binary.size());
}
BENCHMARK(BM_BinaryRead_libplist)->Unit(benchmark::kMillisecond);

void BM_BinaryWrite_libplist(benchmark::State &state) {
  const LibplistDocument &document = TheLibplistDocument();
  if (document.tree == nullptr) state.SkipWithError("libplist cannot read the document");
  for (auto _ : state) {
    char *bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(document.tree, &bytes, &length);
    benchmark::DoNotOptimize(bytes);
    // Releasing the output is timed here too, to match BM_KVB0Write.
    plist_to_bin_free(bytes);
  }
  Processed(state, document.binary.size());
}
BENCHMARK(BM_BinaryWrite_libplist)->Unit(benchmark::kMillisecond);

#endif

}  // namespace
