// The wire layer against an independent reader and writer of DNS messages:
// dnspython (tests/core/mdns/dnspython_messages.py). Messages captured from
// avahi-daemon (the fuzz corpus), messages dnspython builds and messages this
// stack builds must read the same in both; a message read and written again
// by this stack must read as before and be no longer.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/mdns/mdns_message.h"
#include "tests/core/mdns/mdns_test_dump.h"
#include "tests/core/mdns/mdns_test_records.h"

namespace {

namespace fs = std::filesystem;

// Falls back to the working directory, so without WD_SOURCE_DIR the tests must be run from the
// source root.
fs::path SourceDir() {
  const char *dir = getenv("WD_SOURCE_DIR");
  return dir != nullptr ? fs::path(dir) : fs::path(".");
}

std::string ReadFile(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path &path, const std::string &bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Runs the dnspython script; its whole output.
std::string RunDnspython(const std::string &arguments) {
  // Standard error is joined to the output, so a Python traceback shows up in the failure text
  // below.
  std::string command =
      "/usr/bin/python3 " + (SourceDir() / "tests/core/mdns/dnspython_messages.py").string() + " " + arguments + " 2>&1";
  FILE *pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return "popen failed";
  std::string output;
  char buffer[4096];
  size_t count;
  while ((count = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, count);
  // The pipe is read to its end first, so the script cannot be stuck on a full pipe. An exit
  // status other than 0 fails the test, but the output is still returned.
  EXPECT_EQ(pclose(pipe), 0) << output;
  return output;
}

// dnspython's dump of each file.
std::map<std::string, std::string> DnspythonDumps(const std::vector<fs::path> &files) {
  std::string arguments = "dump";
  // The quotes keep a path with spaces one argument for the shell.
  for (const fs::path &file : files) arguments += " '" + file.string() + "'";
  std::string output = RunDnspython(arguments);
  std::map<std::string, std::string> dumps;
  std::string *current = nullptr;
  size_t at = 0;
  while (at < output.size()) {
    size_t end = output.find('\n', at);
    if (end == std::string::npos) end = output.size();
    std::string line = output.substr(at, end - at);
    // A line "== path" opens the dump of that file and the lines after it belong to it: "==
    // /tmp/a" followed by "H 0000 8400" gives dumps["/tmp/a"] = "H 0000 8400\n". Text before the
    // first such line belongs to no file and fails the test.
    if (line.rfind("== ", 0) == 0) {
      // A map does not move its entries when others are added, so the pointer stays valid. A file
      // without lines still gets an empty dump.
      current = &dumps[line.substr(3)];
    } else if (current != nullptr) {
      *current += line + "\n";
    } else {
      ADD_FAILURE() << line;
    }
    at = end + 1;
  }
  return dumps;
}

std::vector<fs::path> FilesIn(const fs::path &dir, const std::string &prefix) {
  std::vector<fs::path> files;
  for (const auto &entry : fs::directory_iterator(dir)) {
    if (entry.path().filename().string().rfind(prefix, 0) == 0) files.push_back(entry.path());
  }
  // Directory order is unspecified; sorting gives runs and their failures a fixed order.
  std::sort(files.begin(), files.end());
  return files;
}

// Reads a message and writes its questions and records again with this
// stack's writer (names compressed); "" when reading fails.
std::string Rewrite(const std::string &wire) {
  // The counts are turned to host order in place, so this works on a copy and leaves the caller's
  // bytes alone.
  std::string copy = wire;
  MDNSMessage *in = reinterpret_cast<MDNSMessage *>(copy.data());
  MDNSMessage_CountsToHost(&in->h);
  const uint8_t *end = reinterpret_cast<const uint8_t *>(copy.data()) + copy.size();
  auto out = std::make_unique<MDNSMessage>();
  out->h = in->h;
  // The writer raises a count with each entry it adds, so these must start from zero; the rest of
  // the header is kept.
  out->h.questionCount = out->h.answerCount = out->h.authorityCount = out->h.additionalCount = 0;
  uint8_t *ptr = out->data;
  const uint8_t *limit = out->data + kMDNSMessageBufferSize;
  const uint8_t *read = in->data;
  for (uint16_t i = 0; i < in->h.questionCount; ++i) {
    MDNSQuestionFields q;
    read = MDNSGetQuestion(in, read, end, &q);
    if (read == nullptr) return "";
    ptr = MDNSPutQuestion(out.get(), ptr, limit, &q.qname, q.qtype, q.qclass);
  }
  auto large = std::make_unique<MDNSLargeRecord>();
  // Both arrays follow the order of the sections on the wire, since read only moves forward.
  uint16_t *counts[] = {&out->h.answerCount, &out->h.authorityCount, &out->h.additionalCount};
  const uint16_t wanted[] = {in->h.answerCount, in->h.authorityCount, in->h.additionalCount};
  for (int section = 0; section < 3; ++section) {
    for (uint16_t i = 0; i < wanted[section]; ++i) {
      read = GetLargeResourceRecord(in, read, end, nullptr, large.get());
      if (read == nullptr) return "";
      const MDNSRecord &rr = large->r;
      // The record's kind tells whether the cache flush bit was set; it is put back here, so class
      // 1 goes out as 0x8001.
      uint16_t rrclass = rr.rrclass | (rr.kind == kRecordKindVerified ? kRRClassCacheFlush : 0);
      ptr = PutResourceRecordTTL(out.get(), ptr, counts[section], &rr, rrclass, rr.ttl, limit);
      if (ptr == nullptr) return "";
    }
  }
  return WireBytes(out.get(), ptr);
}

class MDNSDnspython : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the Xs in place, so this must be a writable array.
    char pattern[] = "/tmp/wd-mdns-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Both readers agree on every file; rewritten, each reads as before in
  // dnspython and is no longer than it was.
  void ExpectSameReading(const std::vector<fs::path> &files) {
    // One run of the script reads all files; each dump is found again by the exact path passed to
    // it.
    std::map<std::string, std::string> theirs = DnspythonDumps(files);
    std::vector<fs::path> rewrittenFiles;
    std::map<std::string, size_t> originalSizes;
    for (const fs::path &file : files) {
      std::string wire = ReadFile(file);
      EXPECT_EQ(DumpWire(wire), theirs[file.string()]) << file;
      std::string rewritten = Rewrite(wire);
      ASSERT_FALSE(rewritten.empty()) << file;
      // The prefix keeps a copy from overwriting its own original when the files already lie in
      // dir_.
      fs::path copy = dir_ / ("rewritten-" + file.filename().string());
      WriteFile(copy, rewritten);
      rewrittenFiles.push_back(copy);
      originalSizes[copy.string()] = wire.size();
      EXPECT_LE(rewritten.size(), wire.size()) << file;
    }
    std::map<std::string, std::string> again = DnspythonDumps(rewrittenFiles);
    // Each file added one rewritten file or ended the helper, so equal indices belong together.
    for (size_t i = 0; i < files.size(); ++i) {
      EXPECT_EQ(again[rewrittenFiles[i].string()], theirs[files[i].string()]) << files[i];
    }
  }

  fs::path dir_;
};

TEST_F(MDNSDnspython, PacketsCapturedFromAvahi) {
  std::vector<fs::path> files = FilesIn(SourceDir() / "tests/fuzz/corpus/mdns_message", "avahi-");
  ASSERT_GE(files.size(), 20u);
  ExpectSameReading(files);
}

TEST_F(MDNSDnspython, MessagesDnspythonBuilds) {
  RunDnspython("build '" + dir_.string() + "'");
  // The empty prefix takes every file. The list is made before ExpectSameReading adds its copies
  // to the same directory.
  std::vector<fs::path> files = FilesIn(dir_, "");
  ASSERT_EQ(files.size(), 3u);
  ExpectSameReading(files);
}

TEST_F(MDNSDnspython, MessagesThisStackBuilds) {
  auto msg = std::make_unique<MDNSMessage>();
  MDNSMessage_Init(&msg->h, 0x4242, kMDNSFlagsResponse | kMDNSFlagsAuthoritative, 0);
  uint8_t *ptr = msg->data;
  const uint8_t *limit = msg->data + kMDNSNormalMessageData;
  MDNSName browse = NameFromText("_http._tcp.local.");
  ptr = MDNSPutQuestion(msg.get(), ptr, limit, &browse, kRRTypePTR, kRRClassIN | kRRClassCacheFlush);
  // The names mix UTF-8, a dot inside a label, an escaped space and different letter case, so the
  // readers must agree on the bytes of less plain names too.
  const TestRecord answers[] = {
      NameRecord("_http._tcp.local.", kRRTypePTR, "B\xC3\xBCro\\.Drucker._http._tcp.local."),
      NameRecord("_http._tcp.local.", kRRTypePTR, "Web\\032Server._HTTP._TCP.local."),
  };
  const TestRecord authorities[] = {
      NameRecord("www.example.com.", kRRTypeCNAME, "host.example.com."),
      NameRecord("example.com.", kRRTypeNS, "ns1.example.com."),
  };
  const TestRecord additionals[] = {
      SRVRecord("B\xC3\xBCro\\.Drucker._http._tcp.local.", 0, 0, 80, "host-a.local."),
      RawRecord("B\xC3\xBCro\\.Drucker._http._tcp.local.", kRRTypeTXT, "\x06path=/"),
      RawRecord("Web\\032Server._http._tcp.local.", kRRTypeTXT, ""),
      AddressRecord("host-a.local.", {192, 0, 2, 1}),
      AddressRecord("HOST-A.local.", {0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0x90, 0x11, 0xcd, 0xff, 0xfe, 0x87, 0x12, 0xa1}),
      RawRecord("host-a.local.", kRRTypeHINFO, "\x03" "cpu\x02os"),
  };
  for (const TestRecord &r : answers) {
    ptr = PutResourceRecordTTL(msg.get(), ptr, &msg->h.answerCount, &r->r, kRRClassIN, 4500, limit);
  }
  for (const TestRecord &r : authorities) {
    ptr = PutResourceRecordTTL(msg.get(), ptr, &msg->h.authorityCount, &r->r, kRRClassIN, 0, limit);
  }
  for (const TestRecord &r : additionals) {
    ptr = PutResourceRecordTTL(msg.get(), ptr, &msg->h.additionalCount, &r->r, kRRClassIN | kRRClassCacheFlush, 120,
                               limit);
  }
  ASSERT_NE(ptr, nullptr);
  EXPECT_EQ(msg->h.additionalCount, 6);
  fs::path file = dir_ / "stack.bin";
  WriteFile(file, WireBytes(msg.get(), ptr));
  std::map<std::string, std::string> theirs = DnspythonDumps({file});
  EXPECT_EQ(theirs[file.string()], DumpWire(ReadFile(file)));
  // Two equally wrong dumps would also agree, so one line is checked in full. 0d is a label of 13
  // bytes: the escaped dot is the byte 2e within it, and the letter c3bc takes two. 32769 is class
  // 1 with the cache flush bit 0x8000.
  EXPECT_NE(theirs[file.string()].find("AD 0d42c3bc726f2e447275636b6572055f68747470045f746370056c6f63616c00 33 32769 120 0 0 80 "
                                        "06686f73742d61056c6f63616c00\n"),
            std::string::npos)
      << theirs[file.string()];
}

}  // namespace
