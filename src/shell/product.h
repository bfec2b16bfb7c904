#pragma once

// What the program says about itself.

namespace product {

// Our one-line copyright notice: the version data, the about window and the
// last line of every report.
inline constexpr char16_t kCopyrightNotice[] = u"Copyright (c) 2026 The Lumivar Developers. All rights reserved.";

}  // namespace product
