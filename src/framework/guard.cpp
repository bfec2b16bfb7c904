// Implementation follows.
#include "guard.h"
#include "framework.h"
