#pragma once

// Stored property lists: the constant byte strings that hold the settings of
// a window, a control or a timer, applied by name when the object is built.
//
// A list is a run of entries with no header, separator or terminator. Each
// entry is a property name in ASCII letters, one space (0x20), then the value
// laid out by the declared type of that name:
//
//   Text     4-byte little-endian unsigned byte count n, then n bytes of UTF-8
//   Integer  signed 64-bit little-endian
//   Enum64   the member's number, signed 64-bit little-endian
//   Single   IEEE 754 single precision, little-endian
//   Double   IEEE 754 double precision, little-endian
//   Color    four bytes: red, green, blue, alpha (00 = opaque)
//   Boolean  one byte, 00 = False, 01 = True
//   Enum8    one byte, the member's number
//
// Values carry no type tag, so the reader has to know every name's type to
// find where a value ends; a space byte inside a value is part of the value.

#include "exceptions.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

namespace fw {

struct Color {
    std::uint8_t red, green, blue, alpha;  // stored in this byte order

    friend constexpr bool operator==(const Color&, const Color&) = default;
};

inline constexpr Color kWhite{0xff, 0xff, 0xff, 0x00};
inline constexpr Color kBlack{0x00, 0x00, 0x00, 0x00};

enum class PropertyType { Text, Integer, Enum64, Single, Double, Color, Boolean, Enum8 };

// Enum64 and Enum8 values are held as int64.
using PropertyValue = std::variant<QString, std::int64_t, float, double, Color, bool>;

// A stored list that cannot be read or built: unknown name, a value cut short,
// a name without its space, a value of the wrong type.
class PropertyListException : public RuntimeException {
public:
    using RuntimeException::RuntimeException;
    QString ClassName() const override { return QStringLiteral("PropertyListException"); }
};

struct PropertyEntry {
    QString name;  // declared name, e.g. "MacProcId" for a stored "MacProcID"
    PropertyType type;
    PropertyValue value;

    // Typed access for the code that applies an entry; each throws
    // PropertyListException when the entry holds another type.
    const QString& AsText() const;
    std::int64_t AsInteger() const;  // Integer, Enum64 or Enum8
    float AsSingle() const;
    double AsDouble() const;
    Color AsColor() const;
    bool AsBoolean() const;

    friend bool operator==(const PropertyEntry&, const PropertyEntry&) = default;
};

// Lower-case word for a type, for messages ("text", "integer", ...).
QString PropertyTypeName(PropertyType type);

struct PropertyNameInfo {
    const char* declaredName;
    PropertyType type;
};

// Every property name that a stored list may hold, with its declared spelling
// and type.
std::span<const PropertyNameInfo> KnownPropertyNames();

// Looks a stored name up without regard to case; nullopt for unknown names.
// Returns the declared name and its type.
std::optional<std::pair<QString, PropertyType>> LookupPropertyName(QStringView storedName);

class PropertyList {  // immutable byte string
public:
    explicit PropertyList(QByteArray bytes);

    const QByteArray& Bytes() const;

    // Parses every entry in stored order. Throws PropertyListException on an
    // unknown name, a name without its space, or a value cut short; never
    // reads past the end of the bytes.
    std::vector<PropertyEntry> Read() const;

private:
    QByteArray bytes_;
};

// Index stored in every control list: the control is not part of an array.
inline constexpr std::int64_t kNoControlIndex = -2147483648LL;

// Where a control sits on its window and how it takes part in the tab order:
// the settings that open every control list after its Name and Index. Filled
// with designated initializers; what is not given is 0 or false.
struct ControlPlacement {
    std::int64_t left = 0;
    std::int64_t top = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
    bool lockLeft = false;
    bool lockTop = false;
    bool lockRight = false;
    bool lockBottom = false;
    std::int64_t tabIndex = 0;
    bool tabStop = false;
};

// Writes a list entry by entry. Names are written exactly as given (so
// "MacProcID" stays as stored); each method throws PropertyListException when
// the name is unknown or its declared type differs from the method's.
class PropertyListBuilder {
public:
    PropertyListBuilder& Text(const char* name, const QString& v);
    PropertyListBuilder& Integer(const char* name, std::int64_t v);
    PropertyListBuilder& Enum64(const char* name, std::int64_t v);
    PropertyListBuilder& Single(const char* name, float v);
    PropertyListBuilder& Double(const char* name, double v);
    PropertyListBuilder& Colour(const char* name, Color v);
    PropertyListBuilder& Boolean(const char* name, bool v);
    PropertyListBuilder& Enum8(const char* name, std::uint8_t v);

    // The fourteen entries that open every control list, in stored order:
    // Name, Index (kNoControlIndex), Left, Top, Width, Height, LockLeft,
    // LockTop, LockRight, LockBottom, TabIndex, TabPanelIndex (0), TabStop,
    // AllowAutoDeactivate (True).
    PropertyListBuilder& ControlHead(const QString& name, std::int64_t left, std::int64_t top, std::int64_t width,
                                     std::int64_t height, bool lockLeft, bool lockTop, bool lockRight, bool lockBottom,
                                     std::int64_t tabIndex, bool tabStop);
    // The same, the placement given by name.
    PropertyListBuilder& ControlHead(const QString& name, const ControlPlacement& place);

    PropertyList Build() const;

private:
    void WriteName(const char* name, PropertyType type);

    QByteArray bytes_;
};

}  // namespace fw
