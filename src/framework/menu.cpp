// Implementation follows.
#include "menu.h"
