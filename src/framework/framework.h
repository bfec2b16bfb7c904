#pragma once

// Everything a window class of the program needs from the GUI framework layer.

#include "application.h"
#include "control.h"
#include "controls.h"
#include "dialogservice.h"
#include "exceptions.h"
#include "guard.h"
#include "menu.h"
#include "picture.h"
#include "printing.h"
#include "propertylist.h"
#include "setproperties.h"
#include "window.h"
