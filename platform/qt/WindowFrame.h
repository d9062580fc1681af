#pragma once

#include <QMargins>
#include <QWidget>

// Requests to the X window manager about a top-level window, made before it is
// mapped; on other window systems they do nothing.

// A dialog frame: border and title bar, no window menu, no minimise or
// maximise button; the window can be moved, resized where it is sizeable, and
// closed where it has a close button. Asked for through the Motif hints, and
// by the window type of a toolbar for window managers that draw every button
// against those hints.
void RequestDialogFrame(QWidget* window, bool closeButton, bool sizeable = false);

// The name a task bar or an icon shows for the window (_NET_WM_ICON_NAME and
// WM_ICON_NAME), beside its caption.
void RequestIconName(QWidget* window, const QString& name);

// Leaves the window out of the task bar.
void RequestSkipTaskbar(QWidget* window);

// Whether an X window manager runs that frames windows and tells their frames
// (it may be slow to do so, or stopped): the window's frame will come.
bool WindowManagerTellsFrames(QWidget* window);

// Asks the window manager for the frame it will give the window, which is
// not yet mapped, and waits a moment for the answer: the frame's width on
// each side in the window's pixels, or none where the window manager does not
// tell.
QMargins RequestFrameExtents(QWidget* window);
