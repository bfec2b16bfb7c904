// Implementation follows.
#include "printing.h"
