// Characters typed with real key presses through the X server (XTest) into
// each kind of text field: every printable ASCII character and a few others
// arrive exactly once, as one WM_CHAR of that character would leave the
// field, and not at all where the field's filter refuses them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/editing/edit_string_dialog.h"
#include "app/fields/filtered_edit_text.h"
#include "app/fields/mac_address_edit.h"
#include "platform/ui/ui.h"
#include "tests/platform/ui/ui_fixture.h"
#include "tests/support/x_test_input.h"

namespace {

constexpr UINT kComboId = 2001;

std::u16string Characters() {
  std::u16string all;
  for (char16_t c = 0x20; c < 0x7F; ++c) all += c;
  all += u"\u00e9\u00fc\u00df\u20ac\u0436";  // é ü ß € ж
  return all;
}

std::string Printable(char16_t c) {
  return c < 0x80 ? std::string(1, static_cast<char>(c)) : "U+" + std::to_string(static_cast<int>(c));
}

// Counts the key releases the focused widget receives, so that a test waits
// for the window system to deliver each key it sent.
class ReleaseCounter : public QObject {
 public:
  int releases = 0;
  bool eventFilter(QObject *object, QEvent *event) override {
    if (event->type() == QEvent::KeyRelease && object == QApplication::focusWidget() &&
        static_cast<QKeyEvent *>(event)->key() != Qt::Key_Shift) {
      ++releases;
    }
    return false;
  }
};

enum class Kind { kEdit, kPassword, kIPv4Address, kMACAddress, kPortList, kEditableCombo };

struct FieldCase {
  const char *name;
  Kind kind;
  // Text the field holds before each key: the MAC address field regroups
  // what it is given, so it starts with a group.
  const char16_t *before;
};

std::unique_ptr<CEdit> MakeEdit(Kind kind) {
  switch (kind) {
    case Kind::kEdit: return std::make_unique<CEdit>();
    case Kind::kPassword: return std::make_unique<CEdit>();
    case Kind::kIPv4Address: {
      auto field = std::make_unique<FilteredEditText>();
      field->SetFilter(kFilterIPv4Address);
      return field;
    }
    case Kind::kMACAddress: return std::make_unique<MACAddressEdit>();
    case Kind::kPortList: {
      auto field = std::make_unique<FilteredEditText>();
      field->SetFilter(kFilterPortList);
      return field;
    }
    case Kind::kEditableCombo: return nullptr;
  }
  return nullptr;
}

class TypedCharactersTest : public UiTest, public testing::WithParamInterface<FieldCase> {
 protected:
  static void SetUpTestSuite() {
    if (!getenv("DISPLAY")) return;
    keyboard_ = new XTestInput;
    mapped_ = keyboard_->MapAll(Characters());
  }
  static void TearDownTestSuite() {
    delete keyboard_;
    keyboard_ = nullptr;
  }

  void SetUp() override {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X server (scripts/test runs it under Xvfb)";
    ASSERT_TRUE(keyboard_ && keyboard_->Ok()) << "cannot open the display";
    ASSERT_TRUE(mapped_) << "no unused key code for a character";
    UiTest::SetUp();
    prepared_ = true;
    qApp->installEventFilter(&counter_);
    ASSERT_TRUE(host_.Create(IDD_EDIT_STRING));
    const FieldCase &field = GetParam();
    edit_ = MakeEdit(field.kind);
    if (edit_) {
      ASSERT_TRUE(edit_->SubclassDlgItem(IDC_EDIT_STRING_FIELD, &host_));
      if (field.kind == Kind::kPassword) edit_->SetPasswordChar(u'*');
      target_ = edit_.get();
    } else {
      RECT rect{10, 10, 200, 120};
      ASSERT_TRUE(combo_.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWN, rect, &host_, kComboId));
      target_ = &combo_;
    }
    host_.ShowWindow(SW_SHOW);
    target_->SetFocus();
    ASSERT_TRUE(WaitForWindowSystem([&] {
      QWidget *focus = QApplication::focusWidget();
      return focus && CWnd::GetFocus() == target_;
    })) << "the field never got the keyboard focus";
  }
  void TearDown() override {
    if (!prepared_) return;
    qApp->removeEventFilter(&counter_);
    if (host_.m_hWnd) host_.DestroyWindow();
    UiTest::TearDown();
  }

  CString Text() {
    CString text;
    target_->GetWindowText(text);
    return text;
  }
  void Reset(const char16_t *text) {
    target_->SetWindowText(text);
    if (edit_) edit_->SetSel(0, -1);
    if (edit_) edit_->SetSel(-1, -1);
    if (!edit_) combo_.SetEditSel(-1, -1);
  }
  // What one WM_CHAR of c leaves in the field; a combo box takes any
  // character.
  CString OneCharacter(char16_t c, const char16_t *before) {
    if (!edit_) return CString(before) + CString(std::u16string(1, c).c_str());
    Reset(before);
    edit_->SendMessage(WM_CHAR, c, 1);
    return Text();
  }
  bool TypeWithKeys(char16_t c) {
    int releases = counter_.releases;
    if (!keyboard_->Type(c)) return false;
    return WaitForWindowSystem([&] { return counter_.releases > releases; });
  }

  static XTestInput *keyboard_;
  static bool mapped_;
  bool prepared_ = false;
  ReleaseCounter counter_;
  CDialog host_;
  std::unique_ptr<CEdit> edit_;
  CComboBox combo_;
  CWnd *target_ = nullptr;
};

XTestInput *TypedCharactersTest::keyboard_ = nullptr;
bool TypedCharactersTest::mapped_ = false;

TEST_P(TypedCharactersTest, EachTypedCharacterArrivesOnceOrIsRefused) {
  const FieldCase &field = GetParam();
  for (char16_t c : Characters()) {
    CString expected = OneCharacter(c, field.before);
    Reset(field.before);
    ASSERT_TRUE(TypeWithKeys(c)) << "the key of " << Printable(c) << " never arrived";
    EXPECT_EQ(Text(), expected) << field.name << ": typed " << Printable(c);
  }
}

INSTANTIATE_TEST_SUITE_P(Fields, TypedCharactersTest,
                         testing::Values(FieldCase{"edit", Kind::kEdit, u""},
                                         FieldCase{"password", Kind::kPassword, u""},
                                         FieldCase{"ipv4", Kind::kIPv4Address, u"10"},
                                         FieldCase{"mac", Kind::kMACAddress, u"0a"},
                                         FieldCase{"ports", Kind::kPortList, u"80"},
                                         FieldCase{"combo", Kind::kEditableCombo, u""}),
                         [](const testing::TestParamInfo<FieldCase> &info) { return std::string(info.param.name); });

}  // namespace
