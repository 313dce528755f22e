#pragma once

#include <QRgb>

// The colours a fresh window shows: its blue pen, the first colour of the program, over
// its white canvas.
inline constexpr QRgb kBlue = qRgb(0, 0, 255);
inline constexpr QRgb kWhite = qRgb(255, 255, 255);
