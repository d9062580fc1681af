#pragma once

#include <functional>

// Runs work on a thread of its own while this thread goes on handling its
// events, all but the user's input (which waits, as during a modal
// operation), so that the windows repaint. Returns once the work is done,
// raising here what it raised. When the application is told to exit
// meanwhile (its main window closed), the work is abandoned: the saves it
// makes are dropped at their next wait (SetSaveStopCheck), and this returns
// without raising, for the program to end.
void RunWaited(const std::function<void()>& work);
