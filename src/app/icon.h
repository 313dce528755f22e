#pragma once

#include <QIcon>

// The program's icon, with a picture for every size that desktops ask for.
QIcon program_icon();
