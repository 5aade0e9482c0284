// A 16 MB firmware image uploaded to the simulated station over loopback
// (command 3, no restart): throughput, and the process's peak and final
// resident sizes (client and station together) as counters. Next to it the
// floor of such a transfer: an SRP login's crypto work, the image encrypted by
// OpenSSL's counter mode in chunks, sent over loopback, decrypted into one
// buffer and checked by one Adler-32. Both with the allocator's default
// settings (argument 0) or with large buffers mapped separately as the
// programs set at start (1); run each alone (--benchmark_filter), as the
// setting stays for the rest of the process.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/login_crypto_floor.h"
#include "bench/loopback_exchanges.h"
#include "platform/memory/large_buffers.h"
#include "station/wcp/wcp_commands.h"
#include "station/wcp/wcp_message.h"
#include "tests/sim/station/sim_station.h"

namespace {

constexpr char kPassword[] = "secret";
constexpr size_t kImageSize = 16 * 1000 * 1000;

std::vector<uint8_t> Image() {
  std::vector<uint8_t> image(kImageSize);
  memcpy(image.data(), "CORVA-FIRMWARE", 15);
  for (size_t i = 32; i < image.size() - 4; ++i) image[i] = static_cast<uint8_t>(i * 31);
  WCP_WriteBig32(WCP_Adler32(1, 5000, image.data(), image.size() - 4), image.data() + image.size() - 4);
  return image;
}

void CountResidentSizes(benchmark::State &state) {
  rusage usage = {};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  long size = 0, pages = 0;
  if (FILE *statm = fopen("/proc/self/statm", "r")) {
    if (fscanf(statm, "%ld %ld", &size, &pages) != 2) pages = 0;
    fclose(statm);
  }
  state.counters["rss_MB"] = static_cast<double>(pages) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

// Argument 1: large buffers mapped separately, as the programs set at start.
bool SetAllocator(benchmark::State &state) {
  if (state.range(0) == 0 || MapLargeBuffersSeparately()) return true;
  state.SkipWithError("the allocator refused a fixed mapping threshold");
  return false;
}

void BM_UploadFirmware(benchmark::State &state) {
  if (!SetAllocator(state)) return;
  SimStation station;
  station.SetPassword(std::string(kPassword));
  if (station.Start("127.0.0.1", 0) != 0) {
    state.SkipWithError("station did not start");
    return;
  }
  std::string address = station.Entry();
  std::vector<uint8_t> image = Image();
  WCPSession *session = nullptr;
  WCPSession_Create(kWCPSessionKind, 0, &session);
  for (auto _ : state) {
    int32_t err = WCPSession_UploadFirmware(session, 0, kWCPCommandTimeoutMs, address.c_str(), kPassword,
                                            image.size(), image.data());
    if (err != 0) {
      state.SkipWithError(("upload failed: " + std::to_string(err)).c_str());
      break;
    }
  }
  WCPSession_Free(session);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * image.size()));
  CountResidentSizes(state);
}
BENCHMARK(BM_UploadFirmware)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr size_t kChunk = 64 * 1024;
constexpr uint8_t kKey[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
constexpr uint8_t kCounter[16] = {};

EVP_CIPHER_CTX *CounterMode() {
  EVP_CIPHER_CTX *cipher = EVP_CIPHER_CTX_new();
  if (cipher != nullptr && EVP_EncryptInit_ex(cipher, EVP_aes_128_ctr(), nullptr, kKey, kCounter) != 1) {
    EVP_CIPHER_CTX_free(cipher);
    return nullptr;
  }
  return cipher;
}

bool Crypt(EVP_CIPHER_CTX *cipher, const uint8_t *in, size_t length, uint8_t *out) {
  int written = 0;
  return EVP_EncryptUpdate(cipher, out, &written, in, static_cast<int>(length)) == 1;
}

// The receiving end: the whole image into one buffer, decrypted as it comes,
// then its Adler-32.
uint32_t ReceiveImage(int socket, size_t size) {
  std::vector<uint8_t> image(size);
  EVP_CIPHER_CTX *cipher = CounterMode();
  size_t got = 0;
  while (cipher != nullptr && got < size) {
    ssize_t n = recv(socket, image.data() + got, size - got, 0);
    if (n <= 0 || !Crypt(cipher, image.data() + got, static_cast<size_t>(n), image.data() + got)) break;
    got += static_cast<size_t>(n);
  }
  EVP_CIPHER_CTX_free(cipher);
  return got == size ? static_cast<uint32_t>(adler32_z(1, image.data(), size)) : 0;
}

void BM_UploadFloor(benchmark::State &state) {
  if (!SetAllocator(state)) return;
  std::vector<uint8_t> image = Image();
  sockaddr_in address;
  int listener = OpenLoopbackListener(&address);
  if (listener < 0) {
    state.SkipWithError("listen");
    return;
  }
  std::vector<uint8_t> chunk(kChunk);
  LoginCryptoFloor login(true);
  for (auto _ : state) {
    benchmark::DoNotOptimize(login.Run());
    int sender = socket(AF_INET, SOCK_STREAM, 0);
    if (connect(sender, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0) {
      state.SkipWithError("connect");
      close(sender);
      break;
    }
    int receiver = accept(listener, nullptr, nullptr);
    uint32_t checksum = 0;
    std::thread station([&] { checksum = ReceiveImage(receiver, image.size()); });
    EVP_CIPHER_CTX *cipher = CounterMode();
    for (size_t sent = 0; cipher != nullptr && sent < image.size();) {
      size_t piece = std::min(kChunk, image.size() - sent);
      if (!Crypt(cipher, image.data() + sent, piece, chunk.data())) break;
      for (size_t done = 0; done < piece;) {
        ssize_t n = send(sender, chunk.data() + done, piece - done, MSG_NOSIGNAL);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
      }
      sent += piece;
    }
    EVP_CIPHER_CTX_free(cipher);
    station.join();
    close(sender);
    close(receiver);
    if (checksum == 0) {
      state.SkipWithError("transfer");
      break;
    }
    benchmark::DoNotOptimize(checksum);
  }
  close(listener);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * image.size()));
  CountResidentSizes(state);
}
BENCHMARK(BM_UploadFloor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
