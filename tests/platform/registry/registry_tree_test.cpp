/*
 * Pins down the text form of a registry tree from both sides: what the formatter writes, and what
 * the parser takes or refuses. A tree built by hand is formatted, compared with the exact text,
 * parsed and formatted again, so both directions must agree. The parser is then given texts that
 * each break one rule, and a key path at the depth limit and one level past it.
 */
#include "platform/registry/registry_tree.h"

#include <gtest/gtest.h>

TEST(RegistryTree, TextRoundTrips) {
  RegistryNode root;
  // The empty name is written as a bare @, and the type number becomes a word: 1 is sz, 3 binary,
  // 4 dword.
  root.values.push_back({u"", 1, {0x41, 0}});
  auto child = std::make_unique<RegistryNode>();
  // Characters with a meaning in the text become % and four hex digits, so the backslash inside
  // this name (%005C) cannot be taken for the one that joins key names in a path.
  child->name = u"A b%@\\\u00E9";
  // A value really named @ must be escaped as %0040, or it would read back as the unnamed value.
  // Its empty data is written as a dash.
  child->values.push_back({u"@", 3, {}});
  child->values.push_back({u"x\ny", 4, {1, 2, 3, 4}});
  auto grandchild = std::make_unique<RegistryNode>();
  grandchild->name = u"c";
  child->children.push_back(std::move(grandchild));
  root.children.push_back(std::move(child));

  const std::string text = RegistryFormat(root);
  EXPECT_EQ(text,
            "wendock-registry 1\n"
            "value @ sz 4100\n"
            "key A%0020b%0025%0040%005C%00E9\n"
            "value %0040 binary -\n"
            "value x%000Ay dword 01020304\n"
            "key A%0020b%0025%0040%005C%00E9\\c\n"
            "end\n");
  RegistryNode parsed;
  ASSERT_TRUE(RegistryParse(text, &parsed));
  EXPECT_EQ(RegistryFormat(parsed), text);
}

TEST(RegistryTree, NamesCompareWithoutCase) {
  EXPECT_TRUE(RegistryNamesEqual(u"Software", u"SOFTWARE"));
  EXPECT_TRUE(RegistryNamesEqual(u"\u00E9t\u00E9", u"\u00C9T\u00C9"));
  EXPECT_FALSE(RegistryNamesEqual(u"a", u"ab"));
  EXPECT_FALSE(RegistryNamesEqual(u"a", u"b"));
}

TEST(RegistryTree, TextsItDoesNotWriteAreRefused) {
  const char *const texts[] = {
      "",
      "wendock-registry 1\n",                                   // no end
      "wendock-registry 1\nend",                                // cut line
      "wendock-registry 2\nend\n",                              // other version
      "wendock-registry 1\nend\nend\n",                         // after the end
      "wendock-registry 1\nkey a\nkey A\nend\n",                // key twice
      "wendock-registry 1\nkey a\\\\b\nend\n",                  // empty name
      "wendock-registry 1\nkey a b\nend\n",                     // raw space
      "wendock-registry 1\nkey %00\nend\n",                     // short escape
      "wendock-registry 1\nkey %00G1\nend\n",                   // bad escape
      "wendock-registry 1\nvalue v sz 4\nend\n",                // odd hex
      "wendock-registry 1\nvalue v sz 4x\nend\n",               // bad hex
      "wendock-registry 1\nvalue v sz\nend\n",                  // no data
      "wendock-registry 1\nvalue v multi_sz -\nend\n",          // unknown type
      "wendock-registry 1\nvalue v sz -\nvalue V sz -\nend\n",  // value twice
      "wendock-registry 1\nvalue  sz -\nend\n",                 // empty name
      "wendock-registry 1\nvalue v sz - x\nend\n",              // extra field
      "wendock-registry 1\n\nend\n",                            // blank line
  };
  for (const char *text : texts) {
    RegistryNode root;
    EXPECT_FALSE(RegistryParse(text, &root)) << text;
  }
  std::string deep = "wendock-registry 1\nkey a";
  // The path already holds one name, so counting from 1 ends at exactly kRegistryMaxDepth names,
  // the deepest path accepted. One more name must be refused.
  for (size_t level = 1; level < kRegistryMaxDepth; level++) deep += "\\a";
  RegistryNode root;
  EXPECT_TRUE(RegistryParse(deep + "\nend\n", &root));
  EXPECT_FALSE(RegistryParse(deep + "\\a\nend\n", &root));
}
