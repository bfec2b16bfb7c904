#pragma once

// The help text, built into the program from resources/help.txt: UTF-8, CR LF
// line ends, exactly the file's bytes.

#include <string_view>

std::string_view HelpTextUtf8();
