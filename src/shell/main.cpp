#include "startup.h"

int main(int argc, char** argv) { return LumivarMain(argc, argv); }
