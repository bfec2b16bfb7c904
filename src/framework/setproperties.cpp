#include "setproperties.h"

namespace fw {

void SetProperties(PropertyTarget& target, const PropertyList& list) {
    // The whole list is read before anything is set: a malformed list changes
    // nothing.
    const std::vector<PropertyEntry> entries = list.Read();
    for (const PropertyEntry& entry : entries) {
        if (!target.SetProperty(entry)) {
            throw PropertyListException(
                QStringLiteral("A %1 has no property named \"%2\".").arg(target.ClassName(), entry.name));
        }
    }
}

void SetProperties(PropertyTarget* target, const PropertyList& list) {
    SetProperties(Deref(target, "object to set up"), list);
}

}  // namespace fw
