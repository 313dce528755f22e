#pragma once

#include <QApplication>
#include <memory>

// Starts Qt for the program: the application object, connected to the display, and the
// delivery of every pointer event as the window system sends it. Without a display it
// ends the program with exit status 1 and one line on standard error.
std::unique_ptr<QApplication> demarrer_qt(int& argc, char** argv);
