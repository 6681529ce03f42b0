// The scale of the graphical front end: every pixel value of the install description (positions,
// sizes, font sizes) is multiplied by it and truncated toward zero, so a wizard designed for a
// 96-dpi screen keeps its proportions on a denser one.
#pragma once

// 1.0 until the application measures the screen's default font at start-up; never below 1.0.
// Read and written on the GUI thread only.
extern double guiScale;
