// Implementation follows.
#include "application.h"
