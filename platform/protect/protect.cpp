/*
 * Seals and opens small blocks of data with AES-256-GCM under a key kept in a file in the user's
 * configuration folder. Both public functions check their arguments, load the key, and work in a
 * block from LocalAlloc that reaches dataOut only after every cipher step has succeeded.
 * Protecting makes the key file when there is none; unprotecting does not. Each call reads the key
 * anew into a local Key, whose destructor wipes it.
 */
#include "platform/protect/protect.h"

#include <errno.h>
#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>

#include "platform/files/user_folders.h"

namespace {

// Stored at the front of each blob and also authenticated, so it is covered by the tag.
constexpr char kMagic[4] = {'W', 'D', 'P', '1'};
constexpr size_t kKeySize = 32;
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;
// 4 + 12 + 16 = 32 bytes, so 10 bytes of plaintext give a 42-byte blob and an empty input gives
// 32.
constexpr size_t kOverhead = sizeof kMagic + kNonceSize + kTagSize;

// The key, cleared when it goes out of scope.
struct Key {
  unsigned char bytes[kKeySize];
  // OPENSSL_cleanse is not optimised away, as a plain memset before the end of a lifetime may be.
  ~Key() { OPENSSL_cleanse(bytes, sizeof bytes); }
};

struct CipherDeleter {
  void operator()(EVP_CIPHER_CTX *context) const { EVP_CIPHER_CTX_free(context); }
};
using Cipher = std::unique_ptr<EVP_CIPHER_CTX, CipherDeleter>;

// Empty when there is no configuration folder, which LoadKey reports as ERROR_FILE_NOT_FOUND.
std::string KeyFolder() {
  std::string base = UserConfigFolder();
  return base.empty() ? base : base + "/wendock";
}

// Repeats short and interrupted reads until size bytes are in; an end of file before that is a
// failure.
bool ReadAll(int fd, unsigned char *buffer, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = read(fd, buffer + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Counterpart of ReadAll: a short write continues from the byte after the last one written.
bool WriteAll(int fd, const unsigned char *buffer, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = write(fd, buffer + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// ERROR_FILE_NOT_FOUND when there is no key file; ERROR_INVALID_DATA when it
// is not exactly one key (it is then left as it is).
DWORD ReadKey(const std::string &path, Key *key) {
  // O_NOFOLLOW makes the open fail when the key's name is a symbolic link.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return WinErrorFromErrno(errno, ERROR_CANTREAD);
  struct stat info;
  // The size must match exactly: a file of 31 or 33 bytes is refused rather than padded or cut.
  bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size == static_cast<off_t>(kKeySize) &&
            ReadAll(fd, key->bytes, kKeySize);
  close(fd);
  return ok ? ERROR_SUCCESS : ERROR_INVALID_DATA;
}

// The key file is written in full under a temporary name and then linked to
// its own name, which fails when another program got there first: a reader
// never sees a partial key, and racing creators all end up with the one key
// that was linked first.
DWORD CreateKey(const std::string &folder, const std::string &path) {
  if (DWORD err = MakeFolders(folder)) return err;
  Key key;
  if (RAND_bytes(key.bytes, kKeySize) != 1) return ERROR_NOT_ENOUGH_MEMORY;
  std::string temporary = folder + "/protect.key.XXXXXX";
  // mkostemp writes the chosen name over the X's, so link and unlink below use the real one.
  int fd = mkostemp(temporary.data(), O_CLOEXEC);  // O_EXCL, mode 0600
  if (fd < 0) return WinErrorFromErrno(errno, ERROR_CANTWRITE);
  // The key is synced before it gets its final name, so that a crash does not leave that name on a
  // file whose contents were never stored.
  bool written = WriteAll(fd, key.bytes, kKeySize) && fsync(fd) == 0;
  // Saved because close may change errno before it is translated.
  int error = errno;
  close(fd);
  DWORD err = ERROR_SUCCESS;
  if (!written) {
    err = WinErrorFromErrno(error, ERROR_CANTWRITE);
  } else if (link(temporary.c_str(), path.c_str()) != 0 && errno != EEXIST) {
    err = WinErrorFromErrno(errno, ERROR_CANTWRITE);
  }
  // Removes only the temporary name; after a successful link the file lives on under its own.
  unlink(temporary.c_str());
  return err;
}

// The key handed out is always read back from the file, so racing creators use the same one.
DWORD LoadKey(bool create, Key *key) {
  std::string folder = KeyFolder();
  if (folder.empty()) return ERROR_FILE_NOT_FOUND;
  std::string path = folder + "/protect.key";
  DWORD err = ReadKey(path, key);
  // Only a missing file leads to a new key. An unreadable or damaged one is reported, since
  // replacing it would make every blob sealed under the old key impossible to open.
  if (err != ERROR_FILE_NOT_FOUND || !create) return err;
  if ((err = CreateKey(folder, path))) return err;
  return ReadKey(path, key);
}

// Null data is accepted only with length 0. The upper limit, INT_MAX less 32, keeps both the blob
// size and the lengths cast to int for OpenSSL in range.
bool CheckArguments(const DATA_BLOB *dataIn, const DATA_BLOB *optionalEntropy, void *reserved,
                    void *promptStruct, DWORD flags, DATA_BLOB *dataOut) {
  if (!dataIn || !dataOut || optionalEntropy || reserved || promptStruct || flags != 0 ||
      (!dataIn->pbData && dataIn->cbData) || dataIn->cbData > INT_MAX - kOverhead) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return true;
}

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

}  // namespace

BOOL CryptProtectData(const DATA_BLOB *dataIn, const WCHAR *, const DATA_BLOB *optionalEntropy,
                      void *reserved, void *promptStruct, DWORD flags, DATA_BLOB *dataOut) {
  if (!CheckArguments(dataIn, optionalEntropy, reserved, promptStruct, flags, dataOut)) return FALSE;
  Key key;
  if (DWORD err = LoadKey(true, &key)) return Fail(err);

  const size_t size = kOverhead + dataIn->cbData;
  auto *blob = static_cast<unsigned char *>(LocalAlloc(LMEM_FIXED, size));
  if (!blob) return Fail(ERROR_NOT_ENOUGH_MEMORY);
  // For 10 bytes of plaintext the nonce starts at offset 4, the ciphertext at 16 and the tag at
  // 26, which ends the blob at 42.
  unsigned char *nonce = blob + sizeof kMagic;
  unsigned char *sealed = nonce + kNonceSize;
  unsigned char *tag = sealed + dataIn->cbData;
  memcpy(blob, kMagic, sizeof kMagic);

  Cipher cipher(EVP_CIPHER_CTX_new());
  int aadLength = 0, sealedLength = 0, finalLength = 0;
  // An empty input may come with a null pbData; this byte gives OpenSSL a non-null pointer with
  // length 0.
  const unsigned char empty = 0;
  const unsigned char *plain = dataIn->cbData ? dataIn->pbData : &empty;
  // The order is fixed by GCM: key and nonce, then the magic as additional data (null output),
  // then the plaintext, and the tag only after the final step. The nonce is drawn anew for each
  // blob, because repeating one under the same key breaks the protection.
  bool ok =
      cipher && RAND_bytes(nonce, kNonceSize) == 1 &&
      EVP_EncryptInit_ex(cipher.get(), EVP_aes_256_gcm(), nullptr, key.bytes, nonce) == 1 &&
      EVP_EncryptUpdate(cipher.get(), nullptr, &aadLength, blob, sizeof kMagic) == 1 &&
      EVP_EncryptUpdate(cipher.get(), sealed, &sealedLength, plain, static_cast<int>(dataIn->cbData)) == 1 &&
      EVP_EncryptFinal_ex(cipher.get(), sealed + sealedLength, &finalLength) == 1 &&
      EVP_CIPHER_CTX_ctrl(cipher.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, tag) == 1;
  if (!ok) {
    LocalFree(blob);
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
  dataOut->cbData = static_cast<DWORD>(size);
  dataOut->pbData = blob;
  return TRUE;
}

BOOL CryptUnprotectData(const DATA_BLOB *dataIn, WCHAR **description, const DATA_BLOB *optionalEntropy,
                        void *reserved, void *promptStruct, DWORD flags, DATA_BLOB *dataOut) {
  if (!CheckArguments(dataIn, optionalEntropy, reserved, promptStruct, flags, dataOut) || description) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  // The length is tested first, so memcmp has its 4 bytes to read and the subtraction below cannot
  // wrap.
  if (dataIn->cbData < kOverhead || memcmp(dataIn->pbData, kMagic, sizeof kMagic) != 0) {
    return Fail(ERROR_INVALID_DATA);
  }
  Key key;
  // Without a key file no blob can be opened, so the answer is the same as for a blob sealed under
  // another key.
  if (DWORD err = LoadKey(false, &key)) return Fail(err == ERROR_FILE_NOT_FOUND ? ERROR_INVALID_DATA : err);

  const size_t size = dataIn->cbData - kOverhead;
  const unsigned char *nonce = dataIn->pbData + sizeof kMagic;
  const unsigned char *sealed = nonce + kNonceSize;
  unsigned char tag[kTagSize];
  // Copied because the control call takes a non-const pointer and the input is const.
  memcpy(tag, sealed + size, kTagSize);
  // An empty plaintext still gets a one-byte block, so success always gives a non-null pointer to
  // free.
  auto *plain = static_cast<unsigned char *>(LocalAlloc(LMEM_FIXED, size ? size : 1));
  if (!plain) return Fail(ERROR_NOT_ENOUGH_MEMORY);

  Cipher cipher(EVP_CIPHER_CTX_new());
  if (!cipher) {
    LocalFree(plain);
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
  int aadLength = 0, plainLength = 0, finalLength = 0;
  // The final step compares the tag. Until it succeeds the decrypted bytes are unverified, which
  // is why dataOut is not touched before then.
  bool ok = EVP_DecryptInit_ex(cipher.get(), EVP_aes_256_gcm(), nullptr, key.bytes, nonce) == 1 &&
            EVP_DecryptUpdate(cipher.get(), nullptr, &aadLength, dataIn->pbData, sizeof kMagic) == 1 &&
            (size == 0 ||
             EVP_DecryptUpdate(cipher.get(), plain, &plainLength, sealed, static_cast<int>(size)) == 1) &&
            EVP_CIPHER_CTX_ctrl(cipher.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag) == 1 &&
            EVP_DecryptFinal_ex(cipher.get(), plain + plainLength, &finalLength) == 1;
  if (!ok) {
    LocalFree(plain);
    return Fail(ERROR_INVALID_DATA);
  }
  // GCM ciphertext is as long as its plaintext, so size is the exact length.
  dataOut->cbData = static_cast<DWORD>(size);
  dataOut->pbData = plain;
  return TRUE;
}
