// Implementation follows.
#include "control.h"
