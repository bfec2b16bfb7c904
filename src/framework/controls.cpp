// Implementation follows.
#include "controls.h"
