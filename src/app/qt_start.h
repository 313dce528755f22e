#pragma once

#include <QApplication>
#include <memory>

// Starts Qt for the program: the application object, connected to the display, and the
// delivery of every pointer event as the window system sends it. Where Qt cannot start, it
// ends the program with exit status 1: one line on standard error where no display could
// be opened, else that Qt could not start and Qt's own reasons, a line each.
std::unique_ptr<QApplication> start_qt(int& argc, char** argv);
