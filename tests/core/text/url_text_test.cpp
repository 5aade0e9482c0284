/*
 * Runs the URL splitter, the percent coders and the escaped-token parsers on literal text and
 * compares the pieces, counts and error codes they hand back. URL and query parsing yield pointer
 * and length pairs into the input, while the decoder and the key-value parser fill buffers of the
 * caller. The parsing loops pass the returned position in again as the next start until an error
 * code ends them. Lengths tell what was stored, and the token counts tell how long the whole value
 * was.
 */
#include "core/text/url_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/kv/kv_errors.h"
#include "core/text/text_tokens.h"

namespace {

std::string Part(const char *p, size_t length) {
  return p ? std::string(p, length) : "<none>";
}

}  // namespace

TEST(URLText, Split) {
  // The expected host keeps its port. A colon after the first slash does not start a scheme, and a
  // bare "?" at the end yields an empty query rather than an absent one.
  struct Case {
    const char *url;
    const char *scheme, *user, *password, *host, *path, *query, *fragment;
  } cases[] = {
      {"http://joe:pw@example.com:8080/a/b?x=1&y=2#top", "http", "joe", "pw", "example.com:8080", "/a/b",
       "x=1&y=2", "top"},
      {"wdconfig://assist?address=10.0.1.1", "wdconfig", "<none>", "<none>", "assist", "<none>",
       "address=10.0.1.1", "<none>"},
      {"mailto:someone@example.com", "mailto", "<none>", "<none>", "<none>", "someone@example.com", "<none>",
       "<none>"},
      {"file:///tmp/x", "file", "<none>", "<none>", "", "/tmp/x", "<none>", "<none>"},
      {"/path/only:not-scheme?", "<none>", "<none>", "<none>", "<none>", "/path/only:not-scheme", "",
       "<none>"},
      {"http://user@host", "http", "user", "<none>", "host", "<none>", "<none>", "<none>"},
      {"", "<none>", "<none>", "<none>", "<none>", "<none>", "<none>", "<none>"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.url);
    URLParts parts;
    const char *end = nullptr;
    // With a null end the text runs to its NUL, and the returned end must point at that NUL, so
    // nothing is left unparsed.
    ASSERT_EQ(ParseURL(c.url, nullptr, &parts, &end), 0);
    EXPECT_EQ(Part(parts.scheme, parts.schemeLength), c.scheme);
    EXPECT_EQ(Part(parts.user, parts.userLength), c.user);
    EXPECT_EQ(Part(parts.password, parts.passwordLength), c.password);
    EXPECT_EQ(Part(parts.host, parts.hostLength), c.host);
    EXPECT_EQ(Part(parts.path, parts.pathLength), c.path);
    EXPECT_EQ(Part(parts.query, parts.queryLength), c.query);
    EXPECT_EQ(Part(parts.fragment, parts.fragmentLength), c.fragment);
    EXPECT_EQ(*end, '\0');
  }
  // An explicit end bounds the text.
  const char text[] = "http://host/path#frag";
  URLParts parts;
  ASSERT_EQ(ParseURL(text, text + 11, &parts, nullptr), 0);
  EXPECT_EQ(Part(parts.host, parts.hostLength), "host");
  EXPECT_EQ(parts.path, nullptr);
}

TEST(URLText, QueryParameters) {
  // "flag=" is a valid pair with an empty value, while "bad" has no equals sign and ends the loop
  // with kMalformedErr. Values come back still encoded, so %20 stays in the name.
  const std::string query = "address=10.0.1.1&name=My%20Base&flag=&bad";
  const char *p = query.data(), *end = p + query.size();
  std::string seen;
  int32_t err;
  for (;;) {
    const char *key, *value;
    size_t keyLength, valueLength;
    err = NextQueryParameter(p, end, &key, &keyLength, &value, &valueLength, &p);
    if (err) break;
    seen += std::string(key, keyLength) + "->" + std::string(value, valueLength) + ";";
  }
  EXPECT_EQ(seen, "address->10.0.1.1;name->My%20Base;flag->;");
  EXPECT_EQ(err, kMalformedErr);
  // An empty range gives kNotFoundErr, which lets a caller tell the normal end from malformed
  // text.
  EXPECT_EQ(NextQueryParameter(end, end, nullptr, nullptr, nullptr, nullptr, nullptr), kNotFoundErr);
}

TEST(URLText, PercentDecode) {
  char buffer[32];
  size_t length = 0, count = 0;
  ASSERT_EQ(PercentDecode("My%20Base+Station%2f%e9", kSizeCString, buffer, sizeof buffer, &length, &count),
            0);
  EXPECT_EQ(std::string(buffer, length), "My Base Station/\xE9");
  // The four are %20, the plus sign, %2f and %e9: a plus turned into a space counts like a percent
  // sequence.
  EXPECT_EQ(count, 4u);
  // Measuring without a buffer.
  ASSERT_EQ(PercentDecode("a%41", kSizeCString, nullptr, 0, &length, &count), 0);
  EXPECT_EQ(length, 2u);

  // Here size is the room in the buffer and length what was decoded before the error. "ab%41" with
  // room for 2 stops after "ab", and "%4g" fails at its first sequence with nothing decoded.
  struct Bad {
    const char *text;
    size_t size;
    int32_t err;
    size_t length;
  } bad[] = {
      {"abc%4", 32, kUnderrunErr, 3}, {"abc%", 32, kUnderrunErr, 3}, {"%4g", 32, kMalformedErr, 0},
      {"%zz", 32, kMalformedErr, 0},  {"abcd", 3, kOverflowErr, 3},  {"ab%41", 2, kOverflowErr, 2},
  };
  for (const Bad &b : bad) {
    EXPECT_EQ(PercentDecode(b.text, kSizeCString, buffer, b.size, &length, &count), b.err) << b.text;
    EXPECT_EQ(length, b.length) << b.text;
  }
}

TEST(TextTokens, KeyValuePairs) {
  // The literal's doubled backslashes are single ones in the text: "Base\, one" carries an escaped
  // comma that does not end the value. The escaping backslash is not counted, so "Base, one"
  // counts 9 and "a\b" counts 3.
  const std::string txt = "waMA=00:11:22:33:44:55,name=Base\\, one,esc=a\\\\b,long=0123456789";
  const char *p = txt.data(), *end = p + txt.size();
  char key[8], value[8];
  size_t keyLength, keyCount, valueLength, valueCount;
  std::string seen;
  while (ParseKeyValuePair(p, end, key, sizeof key, &keyLength, &keyCount, value, sizeof value, &valueLength,
                           &valueCount, &p) == 0) {
    seen += std::string(key) + "=" + value + "(" + std::to_string(valueCount) + ");";
  }
  // Values are cut to the buffer (7 bytes and the NUL) but counted whole.
  EXPECT_EQ(seen, "waMA=00:11:2(17);name=Base, o(9);esc=a\\b(3);long=0123456(10);");
  EXPECT_EQ(ParseKeyValuePair(end, end, key, sizeof key, nullptr, nullptr, value, sizeof value, nullptr,
                              nullptr, nullptr),
            kNotFoundErr);

  const char trailing[] = "key=value\\";
  // A backslash as the last byte has nothing left to escape, which is an underrun and not a
  // literal backslash.
  EXPECT_EQ(ParseKeyValuePair(trailing, trailing + strlen(trailing), key, sizeof key, nullptr, nullptr, value,
                              sizeof value, nullptr, nullptr, nullptr),
            kUnderrunErr);
  size_t length = 0, count = 0;
  const char *next = nullptr;
  const char token[] = "a\\;b;c";
  // The token is "a;b", so the count is 3. With no buffer nothing is stored and the length stays
  // 0, and next lands behind the unescaped separator.
  ASSERT_EQ(ParseEscapedToken(token, token + 6, ';', nullptr, 0, &length, &count, &next), 0);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(length, 0u);
  EXPECT_STREQ(next, "c");
}

TEST(URLText, PercentEncodeKeepsOnlyUnreservedBytes) {
  // A plus must become %2B, since PercentDecode would turn a bare one into a space.
  struct Case {
    const char *text;
    const char *encoded;
  } cases[] = {
      {"", ""},
      {"Office Disk", "Office%20Disk"},
      {"Anne's Disk", "Anne%27s%20Disk"},
      {"a+b=c&d", "a%2Bb%3Dc%26d"},
      {"-._~AZaz09", "-._~AZaz09"},
      {"50%", "50%25"},
      {"Caf\xC3\xA9", "Caf%C3%A9"},        // UTF-8 bytes one by one
      {"\x7F/\x01", "%7F%2F%01"},
  };
  for (const Case &c : cases) {
    char *encoded = nullptr;
    ASSERT_EQ(PercentEncode(c.text, kSizeCString, &encoded), 0) << c.text;
    EXPECT_STREQ(encoded, c.encoded);
    // The encoder allocates each result and the caller has to free it.
    free(encoded);
  }
  // A length stops before an embedded NUL's text ends.
  char *encoded = nullptr;
  // The explicit length of 3 takes in the NUL, which comes out as %00 with the "b" still behind
  // it.
  ASSERT_EQ(PercentEncode("a\0b", 3, &encoded), 0);
  EXPECT_STREQ(encoded, "a%00b");
  free(encoded);
  EXPECT_EQ(PercentEncode(nullptr, 1, &encoded), kParamErr);
  EXPECT_EQ(PercentEncode("a", 1, nullptr), kParamErr);
}
