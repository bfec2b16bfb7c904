// Implementation follows.
#include "picture.h"
