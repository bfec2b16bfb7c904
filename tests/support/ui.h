#pragma once

// Driving real windows in tests: real Qt mouse and key events sent to the
// controls' widgets, menu items chosen through the window's own menu bar.

#include "control.h"
#include "testfiles.h"  // PrintTo for QStrings
#include "window.h"

#include <QPoint>
#include <QString>

#include <string>

namespace fwtest {

// Shows the window and waits until it is exposed and active.
void ShowAndActivate(fw::Window& window);

// A left click (press and release) at `pos` in the control's coordinates;
// the control's centre when pos is null.
void Click(fw::RectControl& control, QPoint pos = QPoint());
// A click (press and release) in the window's content area at `pos` (content
// coordinates), with the left button unless another is named.
void ClickWindow(fw::Window& window, QPoint pos, Qt::MouseButton button = Qt::LeftButton);

// Types `text` into the control, one key press per character.
void TypeText(fw::RectControl& control, const QString& text);
// Presses and releases one key on the control.
void PressKey(fw::RectControl& control, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Presses and releases one key on the window itself (no control involved).
void PressKeyInWindow(fw::Window& window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// Chooses the menu item `itemName` on `window` as the user would.
void ChooseMenuItem(fw::Window& window, const QString& itemName);

// The number of pages in a PDF file (0 when it cannot be read).
int PdfPageCount(const QString& path);

// For gtest messages.
std::string Str(const QString& text);

}  // namespace fwtest
