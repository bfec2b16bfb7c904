// Implementation follows.
#include "window.h"
