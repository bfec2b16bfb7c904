/*
 * Reads and writes stored property lists against a fixed table of known names and their declared
 * types. LookupPropertyName folds a stored name to lower-case ASCII and finds it in a hash index
 * built once from that table, giving back the declared spelling and type. Read walks the bytes
 * entry by entry. It uses each name's type to know how many value bytes follow, and it throws
 * PropertyListException with the byte offset at the first fault. PropertyListBuilder runs the same
 * lookup before it appends anything, so a list it builds reads back entry for entry, with names in
 * their declared spelling.
 */
#include "propertylist.h"

#include <QHash>
#include <QStringDecoder>
#include <QtEndian>

#include <array>
#include <bit>
#include <cstring>
#include <limits>

namespace fw {

namespace {

using T = PropertyType;

// The declared spelling of every name; stored lists may differ in letter case.
constexpr std::array<PropertyNameInfo, 75> kNames{{
    // text
    {"Caption", T::Text},
    {"DataField", T::Text},
    {"DataSource", T::Text},
    {"FontName", T::Text},
    {"Format", T::Text},
    {"Hint", T::Text},
    {"InitialParent", T::Text},
    {"Name", T::Text},
    {"Title", T::Text},
    {"Tooltip", T::Text},
    {"ValidationMask", T::Text},
    {"Value", T::Text},
    // integer
    {"Height", T::Integer},
    {"Index", T::Integer},
    {"Left", T::Integer},
    {"MacProcId", T::Integer},
    {"MaximumCharactersAllowed", T::Integer},
    {"MaximumHeight", T::Integer},
    {"MaximumWidth", T::Integer},
    {"MinimumHeight", T::Integer},
    {"MinimumWidth", T::Integer},
    {"Period", T::Integer},
    {"TabIndex", T::Integer},
    {"TabPanelIndex", T::Integer},
    {"Top", T::Integer},
    {"Width", T::Integer},
    // 64-bit enumerations
    {"DefaultLocation", T::Enum64},
    {"MacButtonStyle", T::Enum64},
    {"RunMode", T::Enum64},
    {"TextAlignment", T::Enum64},
    {"Type", T::Enum64},
    // single, double
    {"FontSize", T::Single},
    {"LineHeight", T::Double},
    {"LineSpacing", T::Double},
    // colour
    {"BackgroundColor", T::Color},
    {"TextColor", T::Color},
    // 8-bit enumeration
    {"FontUnit", T::Enum8},
    // boolean
    {"AllowAutoDeactivate", T::Boolean},
    {"AllowFocus", T::Boolean},
    {"AllowFocusRing", T::Boolean},
    {"AllowSpellChecking", T::Boolean},
    {"AllowStyledText", T::Boolean},
    {"AllowTabs", T::Boolean},
    {"Bold", T::Boolean},
    {"Cancel", T::Boolean},
    {"Composite", T::Boolean},
    {"Default", T::Boolean},
    {"DoubleBuffer", T::Boolean},
    {"Enabled", T::Boolean},
    {"FullScreen", T::Boolean},
    {"HasBackgroundColor", T::Boolean},
    {"HasBorder", T::Boolean},
    {"HasCloseButton", T::Boolean},
    {"HasFullScreenButton", T::Boolean},
    {"HasHorizontalScrollbar", T::Boolean},
    {"HasMaximizeButton", T::Boolean},
    {"HasMinimizeButton", T::Boolean},
    {"HasVerticalScrollbar", T::Boolean},
    {"HideSelection", T::Boolean},
    {"Italic", T::Boolean},
    {"LiveResize", T::Boolean},
    {"LockBottom", T::Boolean},
    {"LockLeft", T::Boolean},
    {"LockRight", T::Boolean},
    {"LockTop", T::Boolean},
    {"MenuBarVisible", T::Boolean},
    {"MultiLine", T::Boolean},
    {"Password", T::Boolean},
    {"ReadOnly", T::Boolean},
    {"Resizeable", T::Boolean},
    {"Selectable", T::Boolean},
    {"TabStop", T::Boolean},
    {"Transparent", T::Boolean},
    {"Underline", T::Boolean},
    {"Visible", T::Boolean},
}};

// Names are ASCII letters only; folding just those keeps the match exact
// (no Unicode case mapping can turn some other character into a known name).
std::optional<QString> FoldAsciiName(QStringView name) {
    QString folded;
    folded.reserve(name.size());
    // Any character outside A-Z and a-z makes the whole name unknown rather than being skipped;
    // that covers digits, spaces and anything non-ASCII. An empty view folds to an empty string,
    // which matches no key in the index.
    for (QChar c : name) {
        const char16_t u = c.unicode();
        if (u >= u'A' && u <= u'Z') {
            // Shifts by the distance from 'A' to 'a', so the stored "MacProcID" folds to
            // "macprocid", the same key as the declared "MacProcId".
            folded.append(QChar(u - u'A' + u'a'));
        } else if (u >= u'a' && u <= u'z') {
            folded.append(c);
        } else {
            return std::nullopt;
        }
    }
    return folded;
}

// A function-local static, so C++ builds it once, on first use, even across threads; its pointers
// point into kNames, which lives for the whole program.
const QHash<QString, const PropertyNameInfo*>& NameIndex() {
    static const QHash<QString, const PropertyNameInfo*> index = [] {
        QHash<QString, const PropertyNameInfo*> h;
        for (const PropertyNameInfo& info : kNames) {
            // The dereference holds because every declared name in kNames is letters only, so
            // folding never yields nullopt; any name added to the table must keep to letters.
            h.insert(*FoldAsciiName(QString::fromLatin1(info.declaredName)), &info);
        }
        return h;
    }();
    return index;
}

// The bytes a value takes after the name's space. For text this is only the fixed 4-byte count
// that must be present before the count can be read.
int ValueSize(PropertyType type) {
    switch (type) {
    case T::Text: return 4;  // the count; the bytes follow
    case T::Integer:
    case T::Enum64:
    case T::Double: return 8;
    case T::Single:
    case T::Color: return 4;
    case T::Boolean:
    case T::Enum8: return 1;
    }
    return 0;
}

// Shows a name taken from the bytes, with anything unprintable escaped, so the
// message stays readable whatever the bytes hold.
QString Printable(const char* data, qsizetype size) {
    // Only bytes 0x21 through 0x7e pass through; every other byte, space included, becomes \x
    // followed by two lower-case hex digits.
    QString out;
    for (qsizetype i = 0; i < size; ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        if (b >= 0x21 && b < 0x7f) {
            out.append(QChar(b));
        } else {
            out.append(QStringLiteral("\\x%1").arg(b, 2, 16, QChar(u'0')));
        }
    }
    return out;
}

[[noreturn]] void Fail(const QString& what) {
    // Every parse error goes through here, so all such messages share one prefix.
    throw PropertyListException(QStringLiteral("Malformed property list: %1").arg(what));
}

// Names the declared name, the type held and the type asked for; being [[noreturn]], it lets each
// As accessor end without a return after its check.
[[noreturn]] void WrongType(const PropertyEntry& e, const char* wanted) {
    throw PropertyListException(QStringLiteral("Property \"%1\" holds a %2 value, not a %3 value.")
                                    .arg(e.name, PropertyTypeName(e.type), QLatin1String(wanted)));
}

template <class I>
void AppendLittleEndian(QByteArray& out, I v) {
    // Lays v out in little-endian order whatever the host's byte order, then appends exactly
    // sizeof(I) bytes.
    char buf[sizeof(I)];
    qToLittleEndian(v, buf);
    out.append(buf, sizeof(I));
}

}  // namespace

QString PropertyTypeName(PropertyType type) {
    switch (type) {
    case T::Text: return QStringLiteral("text");
    case T::Integer: return QStringLiteral("integer");
    case T::Enum64: return QStringLiteral("64-bit enumeration");
    case T::Single: return QStringLiteral("single");
    case T::Double: return QStringLiteral("double");
    case T::Color: return QStringLiteral("colour");
    case T::Boolean: return QStringLiteral("boolean");
    case T::Enum8: return QStringLiteral("8-bit enumeration");
    }
    return QStringLiteral("unknown");
}

// The span views the static table itself, so it stays valid for the whole program.
std::span<const PropertyNameInfo> KnownPropertyNames() { return kNames; }

std::optional<std::pair<QString, PropertyType>> LookupPropertyName(QStringView storedName) {
    // Folding first is what lets "WIDTH", "width" and "Width" all resolve to the declared "Width".
    const std::optional<QString> folded = FoldAsciiName(storedName);
    if (!folded) {
        return std::nullopt;
    }
    const auto& index = NameIndex();
    const auto it = index.constFind(*folded);
    if (it == index.constEnd()) {
        return std::nullopt;
    }
    // Hands back the declared spelling rather than the stored one, so entry names come out the
    // same whatever case the list used.
    return std::pair{QString::fromLatin1((*it)->declaredName), (*it)->type};
}

// ---- PropertyEntry --------------------------------------------------------

const QString& PropertyEntry::AsText() const {
    // get_if yields null when the variant holds another alternative; that is how an entry asked
    // for as the wrong type reaches the throw.
    if (const auto* v = std::get_if<QString>(&value)) {
        return *v;
    }
    WrongType(*this, "text");
}

std::int64_t PropertyEntry::AsInteger() const {
    // Read stores Integer, Enum64 and Enum8 values all as int64, so this one accessor serves all
    // three.
    if (const auto* v = std::get_if<std::int64_t>(&value)) {
        return *v;
    }
    WrongType(*this, "integer");
}

float PropertyEntry::AsSingle() const {
    if (const auto* v = std::get_if<float>(&value)) {
        return *v;
    }
    WrongType(*this, "single");
}

double PropertyEntry::AsDouble() const {
    if (const auto* v = std::get_if<double>(&value)) {
        return *v;
    }
    WrongType(*this, "double");
}

Color PropertyEntry::AsColor() const {
    if (const auto* v = std::get_if<Color>(&value)) {
        return *v;
    }
    WrongType(*this, "colour");
}

bool PropertyEntry::AsBoolean() const {
    if (const auto* v = std::get_if<bool>(&value)) {
        return *v;
    }
    WrongType(*this, "boolean");
}

// ---- PropertyList ---------------------------------------------------------

PropertyList::PropertyList(QByteArray bytes) : bytes_(std::move(bytes)) {}

const QByteArray& PropertyList::Bytes() const { return bytes_; }

// pos always sits at the start of the next entry. Each step finds the name, resolves its type,
// checks that enough bytes remain, then decodes the value and advances by exactly its size.
std::vector<PropertyEntry> PropertyList::Read() const {
    std::vector<PropertyEntry> entries;
    const char* const data = bytes_.constData();
    const qsizetype size = bytes_.size();
    qsizetype pos = 0;

    // An empty list yields no entries. Example: the six bytes "Bold", space, 0x01 give a name at
    // 0..3 and a space at 4; then pos is 5, need is 1 with 1 remaining, the value is True, pos
    // becomes 6 and the loop stops.
    while (pos < size) {
        // The name: every byte up to the next space.
        const qsizetype nameStart = pos;
        // The search is bounded by the bytes left, and the loop condition keeps that length above
        // zero.
        const void* space = std::memchr(data + pos, ' ', static_cast<std::size_t>(size - pos));
        if (space == nullptr) {
            Fail(QStringLiteral("the name \"%1\" at byte %2 is not followed by a space.")
                     .arg(Printable(data + nameStart, size - nameStart))
                     .arg(nameStart));
        }
        const qsizetype nameEnd = static_cast<const char*>(space) - data;
        // Latin-1 maps each byte to one character, so a byte above 0x7f becomes a non-ASCII
        // character that folding rejects.
        const QString storedName = QString::fromLatin1(data + nameStart, nameEnd - nameStart);
        const auto resolved = LookupPropertyName(storedName);
        // An empty name, a space at pos, also ends up here, because it folds to an empty key that
        // the index lacks.
        if (!resolved) {
            Fail(QStringLiteral("unknown property name \"%1\" at byte %2.")
                     .arg(Printable(data + nameStart, nameEnd - nameStart))
                     .arg(nameStart));
        }
        // The value starts at the very next byte, so a 0x20 inside a value is never taken for a
        // separator.
        pos = nameEnd + 1;

        PropertyEntry entry{resolved->first, resolved->second, {}};
        const qsizetype need = ValueSize(entry.type);
        const qsizetype remaining = size - pos;
        // For text this checks only the 4-byte count; the counted bytes are checked against what
        // is left after it, below.
        if (remaining < need) {
            Fail(QStringLiteral("the %1 value of \"%2\" at byte %3 needs %4 bytes, but only %5 remain.")
                     .arg(PropertyTypeName(entry.type), storedName)
                     .arg(pos)
                     .arg(need)
                     .arg(remaining));
        }
        const char* const v = data + pos;

        switch (entry.type) {
        case T::Text: {
            // The count is unsigned 32-bit widened to qsizetype, so it cannot go negative.
            // Example: with 7 bytes remaining, 3 are available; a count of 3 passes and a count of
            // 4 fails.
            const qsizetype count = qFromLittleEndian<quint32>(v);
            const qsizetype available = remaining - 4;
            if (count > available) {
                Fail(QStringLiteral("the text of \"%1\" at byte %2 counts %3 bytes, but only %4 remain.")
                         .arg(storedName)
                         .arg(pos)
                         .arg(count)
                         .arg(available));
            }
            // Stateless makes a sequence cut off at the value's end count as an error instead of
            // being held for a later call.
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            QString text = decoder.decode(QByteArrayView(v + 4, count));
            // An invalid sequence rejects the whole list, so no replacement characters get into
            // the text.
            if (decoder.hasError()) {
                Fail(QStringLiteral("the text of \"%1\" at byte %2 is not valid UTF-8.").arg(storedName).arg(pos));
            }
            entry.value = std::move(text);
            pos += 4 + count;
            break;
        }
        case T::Integer:
        case T::Enum64:
            // Integer and Enum64 share one layout; only the declared type tells them apart.
            entry.value = static_cast<std::int64_t>(qFromLittleEndian<qint64>(v));
            pos += 8;
            break;
        case T::Single:
            // The bits are reinterpreted unchanged, so stored NaNs and infinities come back
            // exactly.
            entry.value = std::bit_cast<float>(qFromLittleEndian<quint32>(v));
            pos += 4;
            break;
        case T::Double:
            entry.value = std::bit_cast<double>(qFromLittleEndian<quint64>(v));
            pos += 8;
            break;
        case T::Color: {
            const auto* u = reinterpret_cast<const unsigned char*>(v);
            // The bytes are taken in stored order, red, green, blue, alpha, the same order Colour
            // writes them.
            entry.value = Color{u[0], u[1], u[2], u[3]};
            pos += 4;
            break;
        }
        case T::Boolean: {
            const auto b = static_cast<unsigned char>(*v);
            // Only 0 and 1 are accepted; any other byte is reported with its decimal value.
            if (b > 1) {
                Fail(QStringLiteral("the boolean value of \"%1\" at byte %2 is %3, not 0 or 1.")
                         .arg(storedName)
                         .arg(pos)
                         .arg(b));
            }
            entry.value = (b == 1);
            pos += 1;
            break;
        }
        case T::Enum8:
            // Going through unsigned char first makes a byte of 0xff read as 255, not -1.
            entry.value = static_cast<std::int64_t>(static_cast<unsigned char>(*v));
            pos += 1;
            break;
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

// ---- PropertyListBuilder --------------------------------------------------

namespace {

// Throws unless the name is known and declared with the given type.
void CheckName(const char* name, PropertyType type) {
    // A null name is rejected before fromLatin1 would read it.
    if (name == nullptr) {
        throw PropertyListException(QStringLiteral("A property list entry has no name."));
    }
    const QString given = QString::fromLatin1(name);
    const auto resolved = LookupPropertyName(given);
    if (!resolved) {
        throw PropertyListException(QStringLiteral("Unknown property name \"%1\".").arg(given));
    }
    // A known name declared under another type is refused, so its value is never written in a
    // layout Read would take apart differently.
    if (resolved->second != type) {
        throw PropertyListException(QStringLiteral("Property \"%1\" is declared %2, not %3.")
                                        .arg(given, PropertyTypeName(resolved->second), PropertyTypeName(type)));
    }
}

}  // namespace

// Every check runs before anything is appended, so a throw leaves bytes_ as it was. The name keeps
// its given case, and Read folds it at lookup.
void PropertyListBuilder::WriteName(const char* name, PropertyType type) {
    CheckName(name, type);
    bytes_.append(name);
    bytes_.append(' ');
}

PropertyListBuilder& PropertyListBuilder::Text(const char* name, const QString& v) {
    CheckName(name, T::Text);
    const QByteArray utf8 = v.toUtf8();
    // This runs before anything is appended, so an over-long text leaves the builder unchanged;
    // the count field holds at most 2^32 - 1 bytes.
    if (utf8.size() > static_cast<qsizetype>(std::numeric_limits<quint32>::max())) {
        throw PropertyListException(
            QStringLiteral("The text of \"%1\" is too long for a property list.").arg(QLatin1String(name)));
    }
    WriteName(name, T::Text);
    // The count is the UTF-8 byte length, not the character count: "é" counts as 2.
    AppendLittleEndian(bytes_, static_cast<quint32>(utf8.size()));
    bytes_.append(utf8);
    return *this;
}

PropertyListBuilder& PropertyListBuilder::Integer(const char* name, std::int64_t v) {
    WriteName(name, T::Integer);
    AppendLittleEndian(bytes_, static_cast<qint64>(v));
    return *this;
}

PropertyListBuilder& PropertyListBuilder::Enum64(const char* name, std::int64_t v) {
    WriteName(name, T::Enum64);
    AppendLittleEndian(bytes_, static_cast<qint64>(v));
    return *this;
}

PropertyListBuilder& PropertyListBuilder::Single(const char* name, float v) {
    WriteName(name, T::Single);
    // The float's bits are written unchanged, in little-endian order, mirroring Read's bit_cast.
    AppendLittleEndian(bytes_, std::bit_cast<quint32>(v));
    return *this;
}

PropertyListBuilder& PropertyListBuilder::Double(const char* name, double v) {
    WriteName(name, T::Double);
    AppendLittleEndian(bytes_, std::bit_cast<quint64>(v));
    return *this;
}

PropertyListBuilder& PropertyListBuilder::Colour(const char* name, Color v) {
    WriteName(name, T::Color);
    const char rgba[4] = {static_cast<char>(v.red), static_cast<char>(v.green), static_cast<char>(v.blue),
                          static_cast<char>(v.alpha)};
    bytes_.append(rgba, 4);
    return *this;
}

PropertyListBuilder& PropertyListBuilder::Boolean(const char* name, bool v) {
    WriteName(name, T::Boolean);
    // Writes only 0x01 or 0x00, the two bytes Read accepts.
    bytes_.append(v ? '\x01' : '\x00');
    return *this;
}

PropertyListBuilder& PropertyListBuilder::Enum8(const char* name, std::uint8_t v) {
    WriteName(name, T::Enum8);
    bytes_.append(static_cast<char>(v));
    return *this;
}

PropertyListBuilder& PropertyListBuilder::ControlHead(const QString& name, std::int64_t left, std::int64_t top,
                                                      std::int64_t width, std::int64_t height, bool lockLeft,
                                                      bool lockTop, bool lockRight, bool lockBottom,
                                                      std::int64_t tabIndex, bool tabStop) {
    // Packs the loose arguments into a ControlPlacement and defers to the other overload, so the
    // order of entries is kept in one place.
    return ControlHead(name, ControlPlacement{.left = left,
                                              .top = top,
                                              .width = width,
                                              .height = height,
                                              .lockLeft = lockLeft,
                                              .lockTop = lockTop,
                                              .lockRight = lockRight,
                                              .lockBottom = lockBottom,
                                              .tabIndex = tabIndex,
                                              .tabStop = tabStop});
}

PropertyListBuilder& PropertyListBuilder::ControlHead(const QString& name, const ControlPlacement& place) {
    // Each link checks and appends its own entry. If one throws, the entries from earlier links
    // stay in bytes_.
    return Text("Name", name)
        .Integer("Index", kNoControlIndex)
        .Integer("Left", place.left)
        .Integer("Top", place.top)
        .Integer("Width", place.width)
        .Integer("Height", place.height)
        .Boolean("LockLeft", place.lockLeft)
        .Boolean("LockTop", place.lockTop)
        .Boolean("LockRight", place.lockRight)
        .Boolean("LockBottom", place.lockBottom)
        .Integer("TabIndex", place.tabIndex)
        .Integer("TabPanelIndex", 0)
        .Boolean("TabStop", place.tabStop)
        .Boolean("AllowAutoDeactivate", true);
}

// Later appends to the builder leave a list already built unchanged, because QByteArray copies are
// independent by value.
PropertyList PropertyListBuilder::Build() const { return PropertyList(bytes_); }

}  // namespace fw
