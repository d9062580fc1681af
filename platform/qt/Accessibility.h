#pragma once

// Tells screen readers what our own widget classes are: a window is a frame,
// or a dialog where its type is one; the image control is a graphic. Called
// before the first window is made; later calls do nothing.
void InstallAccessibleRoles();
