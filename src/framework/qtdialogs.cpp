// Implementation follows.
#include "qtdialogs.h"
