// The editors of settings that failed validation, fields with another
// setting's current value as their hint, and password pairs, on a session
// read from the simulated station.
#include "app/layout/layout_names.h"
#include "core/kv/kv_array.h"
#include "station/validation/validators_services.h"
#include "tests/app/layout/layout_sim_fixture.h"

using four_char_codes::C;

namespace {

// Exercises three ways the layout manager builds fields from session values: an error text with an
// editor for a setting that fails validation, a field hinting at another setting's value, and a
// password with its verify twin. Each test first puts values into the session, then has the
// manager build controls and looks them up by name or code. A valid setting must leave the layout
// untouched, so the registry and the cursor are checked as well as the return value.
std::string CueBanner(CWnd *field) {
  char16_t text[128] = {};
  // The message takes the buffer in wParam and its size in characters in lParam. The zeroed buffer
  // reads as an empty string if no hint is written.
  field->SendMessage(EM_GETCUEBANNER, reinterpret_cast<WPARAM>(text), 128);
  return CString(text).ToUtf8();
}

}  // namespace

class LayoutValidationEditorTest : public LayoutSimTest {};

TEST_F(LayoutValidationEditorTest, ValidSettingBuildsNothing) {
  // An empty password fails validation, as the next test shows, so one is set here.
  SetText("syPW", "walnut7");
  for (const char *key : {"syNm", "syPW", "pmTa"}) {
    SCOPED_TRACE(key);
    EXPECT_TRUE(manager_->AddValidationErrorEditor(key));
    EXPECT_EQ(manager_->Registry().size(), 1u) << "only the page";
    // The cursor still at its starting height shows that no row took up space.
    EXPECT_EQ(manager_->CursorY(), 20);
  }
}

TEST_F(LayoutValidationEditorTest, InvalidSettingsGetTheirTextAndTheirEditor) {
  SetText("syNm", "");
  SetText("syPW", "");
  KVOwned mappings(KVArrayCreateStandard());
  // The inclusive bound adds one mapping more than allowed. The expected "21 entries" corresponds
  // to a limit of 20.
  for (int i = 0; i <= kMaxPortMappings; ++i) {
    KVOwned mapping(KVDictionaryCreateStandard());
    SetNumber(mapping.get(), "pmTp", 1000 + i);
    KVArrayAppendValue(mappings.get(), mapping.get());
  }
  ASSERT_EQ(session_->SetValueAtPath("pmTa", mappings.get()), 0);

  struct Case {
    uint32_t code;
    std::vector<std::string> built;  // besides the error text
    const char *shown;               // the row's text, when it has one
  } cases[] = {
      {C("syNm"), {"syNm", "syNm.Label"}, nullptr},
      {C("syPW"), {"syPW", "syPW.Verify", "syPW.VerifyLabel"}, nullptr},
      {C("pmTa"), {"pmTa", "pmTa.Label"}, "21 entries"},
  };
  for (const Case &c : cases) {
    std::string name = CodeName(c.code);
    SCOPED_TRACE(name);
    manager_->Reset();
    std::string error;
    // The error text is fetched first because the text block is registered under that very text
    // plus ".TextBlock".
    ASSERT_EQ(manager_->GetValidationError(c.code, &error, nullptr, nullptr), 0);
    ASSERT_FALSE(error.empty());
    EXPECT_FALSE(manager_->AddValidationErrorEditorByCode(c.code));
    CWnd *text = manager_->FindControl(error + ".TextBlock");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(RectOf(text).left, 10);
    for (const std::string &part : c.built) EXPECT_NE(manager_->FindControl(part), nullptr) << part;
    CWnd *editor = manager_->FindControl(name);
    ASSERT_NE(editor, nullptr);
    EXPECT_GE(RectOf(editor).top, RectOf(text).bottom + 8 + 12) << "12 below the error text";
    if (c.shown) {
      EXPECT_EQ(TextOf(editor), c.shown);
    }
  }
}

TEST_F(LayoutValidationEditorTest, CurrentValueIsTheFieldsCueBanner) {
  SetText("waD1", "");
  SetText("waD2", "10.0.1.9");
  SetText("waD3", "10.0.1.8");
  // waD1 is empty, so its field stays blank and the value of waD3 shows through as the hint.
  CWnd *first = manager_->AddPropertyWithCurrentValue(C("waD1"), C("waD3"), true, 0);
  CWnd *second = manager_->AddDNSPropertyWithCurrentValue(C("waD2"), C("waD3"), true, 0);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(TextOf(first), "");
  EXPECT_EQ(CueBanner(first), "10.0.1.8");
  EXPECT_EQ(TextOf(second), "10.0.1.9");
  EXPECT_EQ(TextOf(manager_->FindLabel(C("waD2"))), "") << "the second server's label is blank";
  EXPECT_NE(TextOf(manager_->FindLabel(C("waD1"))), "");
  EXPECT_EQ(manager_->FindControl("waD1.Current"), nullptr) << "a cue banner, never a text beside";

  SetText("waD1", "10.0.1.7");
  // An empty third argument takes the hint from waD2's value; a text given there replaces it, as
  // "automatic" does below.
  EXPECT_EQ(manager_->LoadTextFieldWithCurrentHint(C("waD1"), C("waD2"), CString()), 0);
  EXPECT_EQ(TextOf(first), "10.0.1.7");
  EXPECT_EQ(CueBanner(first), "10.0.1.9");
  EXPECT_EQ(manager_->LoadTextFieldWithCurrentHint(C("waD1"), C("waD2"), u"automatic"), 0);
  EXPECT_EQ(CueBanner(first), "automatic");
}

TEST_F(LayoutValidationEditorTest, PasswordPairLoadsBothFieldsWhenAsked) {
  SetText("syPW", "walnut7");
  // Without loading, both fields stay empty although the session holds a password.
  for (bool load : {false, true}) {
    SCOPED_TRACE(load);
    manager_->Reset();
    manager_->AddPasswordPropertyPair("syPW", load);
    CWnd *field = manager_->FindControl("syPW");
    CWnd *twin = manager_->FindVerifyField(C("syPW"));
    ASSERT_NE(field, nullptr);
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(TextOf(field), load ? "walnut7" : "");
    EXPECT_EQ(TextOf(twin), load ? "walnut7" : "");
    EXPECT_NE(twin->GetDlgCtrlID(), field->GetDlgCtrlID());
  }
}
