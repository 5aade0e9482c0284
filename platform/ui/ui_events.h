// Private to platform/ui: Qt's input events turned into window messages, and
// the key state that GetKeyState reports.
#pragma once

namespace ui {

// Installs the application-wide event filter once.
void InstallEventRouter();

// The key state: what the last key event said about Shift, Ctrl and Alt, or
// what a test set.
void SetKeyOverride(int virtualKey, bool down);
void ClearKeyOverrides();
bool KeyIsDown(int virtualKey);

}  // namespace ui
