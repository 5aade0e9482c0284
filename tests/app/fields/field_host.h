// A modeless host for the field tests: the text-entry template's edit field
// subclassed by the field under test.
#pragma once

#include <gtest/gtest.h>

#include "app/editing/edit_string_dialog.h"
#include "platform/ui/ui.h"
#include "tests/platform/ui/ui_fixture.h"

template <typename Field>
class FieldTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ASSERT_TRUE(host.Create(IDD_EDIT_STRING));
    ASSERT_TRUE(field.SubclassDlgItem(IDC_EDIT_STRING_FIELD, &host));
    host.ShowWindow(SW_SHOW);
    field.SetFocus();
    ui::test::Pump();
  }
  void TearDown() override {
    host.DestroyWindow();
    UiTest::TearDown();
  }
  CString Text() {
    CString text;
    field.GetWindowText(text);
    return text;
  }
  // Empties the field without its filters and forgets the beeps.
  void Clear() {
    field.SendMessage(EM_SETSEL, 0, -1);
    field.SendMessage(WM_CLEAR);
    beepsBefore = ui::test::BeepCount();
  }
  int Beeps() const { return ui::test::BeepCount() - beepsBefore; }

  CDialog host;
  Field field;
  int beepsBefore = 0;
};
