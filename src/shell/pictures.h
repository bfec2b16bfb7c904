#pragma once

// The program's two named pictures, loaded by file name at run time. Each
// getter keeps what it loaded for the rest of the run; while it holds nothing
// (the file could not be loaded), every call tries again.

#include "picture.h"

// "Lumivar512.png": the backdrop of the about window. Nil when missing.
fw::Picture Lumivar512();
// "Lumivar64.png": the logo of the main window. Nil when missing.
fw::Picture Lumivar64();
