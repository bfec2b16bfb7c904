// Implementation follows.
#include "setproperties.h"
