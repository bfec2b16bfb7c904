#pragma once

// Applies a stored property list to a window, a control or a timer.

#include "control.h"
#include "propertylist.h"

namespace fw {

// Reads `list` and sets each named property of `target` to its value through
// the target's own setter, in stored order (a name given twice is set twice).
// Raises PropertyListException when the target's class has no property of an
// entry's name or the list cannot be read; an exception from a setter passes
// to the caller.
void SetProperties(PropertyTarget& target, const PropertyList& list);

// As above; raises NilObjectException for a nil target.
void SetProperties(PropertyTarget* target, const PropertyList& list);

template <class T>
void SetProperties(const Ref<T>& target, const PropertyList& list) {
    SetProperties(*target, list);
}

}  // namespace fw
