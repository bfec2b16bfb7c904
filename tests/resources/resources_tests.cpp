// Reads back the resources that the Windows executable carries, as the
// resource compiler writes them into a .res file, and checks the version
// block, the application manifest and the icon. Also checks the Linux
// desktop entry and the pictures that the program loads at run time.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Both paths are fixed at build time by compile definitions. The fixture below skips every
// compiled-resource test when kResFile is empty, while the desktop and picture tests always read
// from kResourcesDir.
const std::string kResFile = LUMIVAR_RES_FILE;
const std::string kResourcesDir = LUMIVAR_RESOURCES_DIR;

// Numeric resource type ids as they appear in the type field of a .res record header; Find
// compares them against ResId::number.
constexpr std::uint16_t kTypeIcon = 3;
constexpr std::uint16_t kTypeVersion = 16;
constexpr std::uint16_t kTypeGroupIcon = 14;
constexpr std::uint16_t kTypeManifest = 24;
// Every resource must carry this language id, and the version block's translation pair repeats it
// in hex as 0409.
constexpr std::uint16_t kLanguageUsEnglish = 1033;

// Reads the whole file as raw bytes. Binary mode keeps CR LF pairs intact, which the manifest test
// depends on. It throws rather than returning empty, so a missing file is reported by its path.
Bytes ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Narrow(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

// Little-endian reads with bounds checks; a short or damaged file fails the
// test with a message instead of reading past the buffer.
class Cursor {
public:
    // The window [begin, end) must lie inside data. Every read then stays below end_, so a nested
    // Cursor can confine reads to one record header or one version node.
    Cursor(const Bytes& data, std::size_t begin, std::size_t end) : data_(data), pos_(begin), end_(end) {
        if (end_ > data_.size() || begin > end_) throw std::runtime_error("range outside the data");
    }
    std::uint8_t U8() {
        Need(1);
        return data_[pos_++];
    }
    // The least significant byte comes first: bytes 0xBD 0x04 give 0x04BD.
    std::uint16_t U16() {
        Need(2);
        std::uint16_t v = static_cast<std::uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
        pos_ += 2;
        return v;
    }
    // Two little-endian halves, low half first: bytes BD 04 EF FE give 0xFEEF04BD, the signature
    // checked in the version test.
    std::uint32_t U32() {
        std::uint32_t lo = U16();
        std::uint32_t hi = U16();
        return lo | (hi << 16);
    }
    // Reads code units up to the terminating zero, which is consumed but not stored. It throws if
    // the window ends before a zero is found.
    std::u16string Utf16z() {
        std::u16string s;
        for (std::uint16_t c = U16(); c != 0; c = U16()) s += static_cast<char16_t>(c);
        return s;
    }
    // Pads pos_ to a multiple of `to`, counted from base rather than from the buffer start,
    // because alignment in both formats is relative to the record or node start. With rel 6 and to
    // 4 the pad is 2; with rel 8 it is 0. The result is clamped to end_, so a node that ends
    // unaligned leaves the cursor at its end.
    void AlignFrom(std::size_t base, std::size_t to) {
        std::size_t rel = pos_ - base;
        std::size_t pad = (to - rel % to) % to;
        pos_ = std::min(pos_ + pad, end_);
    }
    void Skip(std::size_t n) {
        Need(n);
        pos_ += n;
    }
    std::size_t pos() const { return pos_; }
    std::size_t end() const { return end_; }

private:
    // The test is written as n > end_ - pos_ so that a huge n cannot wrap around. Since pos_ never
    // exceeds end_, the subtraction cannot underflow.
    void Need(std::size_t n) const {
        if (n > end_ - pos_) throw std::runtime_error("data ends early");
    }
    // Held by reference, so the Bytes must outlive the Cursor.
    const Bytes& data_;
    std::size_t pos_;
    std::size_t end_;
};

// A resource id is either a number or a name.
struct ResId {
    // The defaults describe the number 0, which is the type of the leading empty record that
    // ParseRes drops.
    bool isNumber = true;
    std::uint16_t number = 0;
    std::u16string name;
};

// A leading 0xFFFF word means a numeric id follows in the next word. Otherwise the id is a
// zero-terminated UTF-16 name whose first unit has already been read, so that unit is prepended
// before the rest is read. A lone zero word gives an empty name.
ResId ReadId(Cursor& c) {
    ResId id;
    std::uint16_t first = c.U16();
    if (first == 0xFFFF) {
        id.number = c.U16();
        return id;
    }
    id.isNumber = false;
    if (first != 0) {
        id.name += static_cast<char16_t>(first);
        id.name += c.Utf16z();
    }
    return id;
}

// One record of the .res file, with its data copied out of the file buffer.
struct Resource {
    ResId type;
    ResId name;
    std::uint16_t language = 0;
    Bytes data;
};

// A .res file is a sequence of records: a header (data size, header size,
// type, name, padding to 4 bytes, data version, memory flags, language,
// version, characteristics) followed by the data, padded to 4 bytes. The
// first record is an empty marker.
std::vector<Resource> ParseRes(const Bytes& file) {
    std::vector<Resource> out;
    std::size_t pos = 0;
    // Fewer than 8 remaining bytes cannot hold the two size words, so trailing padding ends the
    // loop instead of throwing.
    while (pos + 8 <= file.size()) {
        Cursor c(file, pos, file.size());
        std::uint32_t dataSize = c.U32();
        std::uint32_t headerSize = c.U32();
        // Sixteen bytes is the smallest possible header: the two size words plus two four-byte
        // numeric ids. The upper limit keeps the header cursor inside the file.
        if (headerSize < 16 || headerSize > file.size() - pos) throw std::runtime_error("bad header size");
        // This cursor is bounded by headerSize, so ids and flags cannot be read out of the data
        // that follows.
        Cursor h(file, pos + 8, pos + headerSize);
        Resource r;
        r.type = ReadId(h);
        r.name = ReadId(h);
        // Alignment is counted from the record start, pos, not from the header cursor's own
        // beginning.
        h.AlignFrom(pos, 4);
        h.U32();  // data version
        h.U16();  // memory flags
        r.language = h.U16();
        // The version and characteristics words after the language are never read; the data offset
        // comes from headerSize instead.
        std::size_t dataBegin = pos + headerSize;
        if (dataSize > file.size() - dataBegin) throw std::runtime_error("resource data runs past the file");
        r.data.assign(file.begin() + static_cast<std::ptrdiff_t>(dataBegin),
                      file.begin() + static_cast<std::ptrdiff_t>(dataBegin + dataSize));
        // The marker record is recognised by its empty data and numeric type 0, and it is not
        // returned.
        bool marker = dataSize == 0 && r.type.isNumber && r.type.number == 0;
        if (!marker) out.push_back(std::move(r));
        // Rounds the end of the data up to a multiple of 4. Data ending at 37 puts the next record
        // at 40, and data ending at 40 leaves it at 40.
        pos = (dataBegin + dataSize + 3) & ~static_cast<std::size_t>(3);
    }
    return out;
}

// Matches only numeric types with numeric names and returns the first match, or nullptr. The
// pointer points into `all` and is valid only as long as that vector is.
const Resource* Find(const std::vector<Resource>& all, std::uint16_t type, std::uint16_t id) {
    for (const Resource& r : all)
        if (r.type.isNumber && r.type.number == type && r.name.isNumber && r.name.number == id) return &r;
    return nullptr;
}

// One node of a version block: length, value length, type (1 = text),
// key, padding, value, padding, children.
struct VersionNode {
    std::u16string key;
    std::uint16_t type = 0;
    Bytes value;
    std::vector<VersionNode> children;

    // Decodes value as little-endian UTF-16 pairs and ignores an odd last byte. Trailing zero
    // units are dropped, so the stored terminator does not take part in comparisons.
    std::string Text() const {
        std::u16string s;
        for (std::size_t i = 0; i + 1 < value.size(); i += 2)
            s += static_cast<char16_t>(value[i] | (value[i + 1] << 8));
        while (!s.empty() && s.back() == u'\0') s.pop_back();
        return Narrow(s);
    }
    // Returns the first child whose key matches exactly, or nullptr.
    const VersionNode* Child(const std::u16string& k) const {
        for (const VersionNode& n : children)
            if (n.key == k) return &n;
        return nullptr;
    }
};

// Parses the node that starts at begin and must end by limit, then recurses into each child within
// its own length. Cursor c reads only the length. Cursor n is bounded by the node's own end, so no
// field can run into the next sibling.
VersionNode ParseVersionNode(const Bytes& data, std::size_t begin, std::size_t limit) {
    Cursor c(data, begin, limit);
    std::uint16_t length = c.U16();
    // Six bytes hold the three leading words. A zero length would also leave the child loop below
    // unable to advance.
    if (length < 6 || length > limit - begin) throw std::runtime_error("bad version node length");
    std::size_t end = begin + length;
    Cursor n(data, c.pos(), end);
    std::uint16_t valueLength = n.U16();
    VersionNode node;
    node.type = n.U16();
    node.key = n.Utf16z();
    n.AlignFrom(begin, 4);
    // A text value counts its characters, a binary value its bytes.
    std::size_t valueBytes = node.type == 1 ? std::size_t{valueLength} * 2 : valueLength;
    // Clamped to the node's remaining bytes, so a value length larger than the node is cut short
    // instead of read past. For example, a text of 5 characters gives 10 bytes.
    valueBytes = std::min(valueBytes, end - n.pos());
    node.value.assign(data.begin() + static_cast<std::ptrdiff_t>(n.pos()),
                      data.begin() + static_cast<std::ptrdiff_t>(n.pos() + valueBytes));
    n.Skip(valueBytes);
    n.AlignFrom(begin, 4);
    // Children start after the aligned value. A remainder shorter than a node's six header bytes
    // is padding and ends the loop.
    while (n.pos() + 6 <= end) {
        node.children.push_back(ParseVersionNode(data, n.pos(), end));
        // The child's length is read again from its first word in order to step over it. The
        // recursive call has already checked that this length fits inside end.
        std::size_t childLength = static_cast<std::size_t>(data[n.pos()] | (data[n.pos() + 1] << 8));
        n.Skip(childLength);
        n.AlignFrom(begin, 4);
    }
    return node;
}

// Reads one little-endian double word at offset `at`; it throws when fewer than four bytes remain.
std::uint32_t U32At(const Bytes& b, std::size_t at) {
    Cursor c(b, at, b.size());
    return c.U32();
}

class CompiledResources : public ::testing::Test {
protected:
    // The file is parsed once per test. ReadAll and ParseRes throw on a missing or damaged file,
    // and gtest reports that as a failure of the test.
    void SetUp() override {
        if (kResFile.empty())
            GTEST_SKIP() << "x86_64-w64-mingw32-windres was not found when the build was configured "
                            "(Debian package binutils-mingw-w64-x86-64), so lumivar.rc was not compiled";
        resources_ = ParseRes(ReadAll(kResFile));
    }
    std::vector<Resource> resources_;
};

// Every resource must have a numeric type and id; the ASSERT stops at the first named one. The map
// then compares exact counts per type, so an extra type or a missing icon image fails.
TEST_F(CompiledResources, HoldOnlyVersionManifestAndIconsAllInUsEnglish) {
    std::map<std::uint16_t, int> countByType;
    for (const Resource& r : resources_) {
        ASSERT_TRUE(r.type.isNumber) << "named resource type " << Narrow(r.type.name);
        ASSERT_TRUE(r.name.isNumber) << "named resource " << Narrow(r.name.name);
        EXPECT_EQ(r.language, kLanguageUsEnglish) << "type " << r.type.number << " id " << r.name.number;
        ++countByType[r.type.number];
    }
    std::map<std::uint16_t, int> expected{{kTypeIcon, 7}, {kTypeGroupIcon, 1}, {kTypeVersion, 1}, {kTypeManifest, 1}};
    EXPECT_EQ(countByType, expected) << "no dialog, menu, string-table or other resources are expected";
}

TEST_F(CompiledResources, VersionBlockHasFixedPartStringsAndTranslation) {
    const Resource* res = Find(resources_, kTypeVersion, 1);
    ASSERT_NE(res, nullptr) << "version block resource 1 is missing";
    // The whole resource is one root node. Its value is the fixed file info, and its children are
    // StringFileInfo and VarFileInfo.
    VersionNode root = ParseVersionNode(res->data, 0, res->data.size());
    EXPECT_EQ(Narrow(root.key), "VS_VERSION_INFO");

    // The offsets below are bytes into that structure; offset 4, the structure version, is not
    // checked. Each version double word holds the major part in its high word and the minor part
    // in its low word, so 0x00030001 reads as 3.1.
    ASSERT_EQ(root.value.size(), 52u) << "fixed file info has 13 double words";
    const Bytes& f = root.value;
    EXPECT_EQ(U32At(f, 0), 0xFEEF04BDu) << "signature";
    EXPECT_EQ(U32At(f, 8), 0x00030001u) << "file version 3.1";
    EXPECT_EQ(U32At(f, 12), 0x00000000u) << "file version .0.0";
    EXPECT_EQ(U32At(f, 16), 0x00030001u) << "product version 3.1";
    EXPECT_EQ(U32At(f, 20), 0x00000000u) << "product version .0.0";
    EXPECT_EQ(U32At(f, 24), 0u) << "flags mask";
    EXPECT_EQ(U32At(f, 28), 0u) << "flags";
    EXPECT_EQ(U32At(f, 32), 4u) << "operating system: 32-bit Windows";
    EXPECT_EQ(U32At(f, 36), 1u) << "file type: application";
    EXPECT_EQ(U32At(f, 40), 0u) << "subtype";
    EXPECT_EQ(U32At(f, 44), 0u) << "date (high)";
    EXPECT_EQ(U32At(f, 48), 0u) << "date (low)";

    // Child looks nodes up by key, so the order of StringFileInfo and VarFileInfo does not matter,
    // unlike the order of the strings inside the table.
    const VersionNode* sfi = root.Child(u"StringFileInfo");
    ASSERT_NE(sfi, nullptr);
    ASSERT_EQ(sfi->children.size(), 1u) << "one string table";
    const VersionNode& table = sfi->children[0];
    EXPECT_EQ(Narrow(table.key), "040904B0");

    const std::vector<std::pair<std::string, std::string>> expected{
        {"CompanyName", "The Lumivar Developers"},
        {"LegalCopyright", "The Lumivar Developers"},
        {"FileVersion", "3.1.0.0"},
        {"FileDescription", "Lumivar"},
        {"ProductVersion", "3.1"},
        {"ProductName", "Lumivar"},
        {"OriginalFilename", "Lumivar.exe"},
        {"InternalName", "Lumivar"},
        {"LongVersion", "Copyright (c) 2026 The Lumivar Developers. All rights reserved."},
        {"PackageInfo", "Lumivar"},
        {"Release", "Final"},
    };
    std::vector<std::pair<std::string, std::string>> actual;
    // Keys and texts are collected in file order and compared as a whole, so a missing, extra or
    // reordered string fails.
    for (const VersionNode& s : table.children) {
        EXPECT_EQ(s.type, 1) << Narrow(s.key) << " is stored as text";
        actual.emplace_back(Narrow(s.key), s.Text());
    }
    EXPECT_EQ(actual, expected) << "the eleven strings, in this order";

    const VersionNode* vfi = root.Child(u"VarFileInfo");
    ASSERT_NE(vfi, nullptr);
    const VersionNode* translation = vfi->Child(u"Translation");
    ASSERT_NE(translation, nullptr);
    // The binary value is two little-endian words: the language first, then the code page.
    EXPECT_EQ(translation->value, (Bytes{0x09, 0x04, 0xB0, 0x04})) << "one pair: 0409, 04B0";
}

TEST_F(CompiledResources, ManifestDeclaresDpiControlsTrustAndSupportedSystems) {
    const Resource* res = Find(resources_, kTypeManifest, 1);
    ASSERT_NE(res, nullptr) << "manifest resource 1 is missing";
    // The manifest bytes are used without decoding, so the searches below match exact bytes,
    // including quoting and letter case.
    const std::string text(res->data.begin(), res->data.end());

    for (
        const char* part : {
            R"(<assemblyIdentity version="3.1.0.0" processorArchitecture="*" name="Lumivar.exe" type="win32"/>)",
            R"(<requestedExecutionLevel level="asInvoker" uiAccess="False"/>)",
            R"(name="Microsoft.Windows.Common-Controls")",
            R"(version="6.0.0.0")",
            R"(publicKeyToken="6595b64144ccf1df")",
            R"(language="*")",
            R"(<dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">True/pm</dpiAware>)",
            R"(<dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">permonitorv2,permonitor</dpiAwareness>)",
        })
        EXPECT_NE(text.find(part), std::string::npos) << "manifest lacks " << part;

    // Windows 7, 8, 8.1 and 10, in this order.
    const std::array<const char*, 4> systems{
        "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
        "{1f676c76-80e1-4239-95bb-83d0f6d0da78}", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"};
    // Each id must appear after the previous one. Starting from 0 also requires the first id to
    // lie past the very start of the text.
    std::size_t previous = 0;
    for (const char* id : systems) {
        std::size_t at = text.find(std::string("<supportedOS Id=\"") + id + "\"/>");
        ASSERT_NE(at, std::string::npos) << "supportedOS " << id << " is missing";
        EXPECT_GT(at, previous) << "supportedOS " << id << " is out of order";
        previous = at;
    }

    // Every LF must follow a CR, and every CR must precede an LF. Counting the LFs also makes a
    // single-line manifest fail.
    std::size_t lines = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++lines;
            EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << "bare LF at byte " << i;
        } else if (text[i] == '\r') {
            EXPECT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << "bare CR at byte " << i;
        }
    }
    EXPECT_GT(lines, 10u) << "manifest lines end in CR LF";
    // rfind starting from position 0 can only match at the start, so this is a prefix check.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"", 0), 0u) << "declared as UTF-8";
}

TEST_F(CompiledResources, IconGroupListsSevenBitmapImagesInOrder) {
    // The group data is three words (reserved, type, count) followed by one 14-byte entry per
    // image. Each entry holds width, height, colour count and reserved bytes, then planes, bit
    // count, byte size and image id.
    const Resource* group = Find(resources_, kTypeGroupIcon, 102);
    ASSERT_NE(group, nullptr) << "icon group 102 is missing";
    Cursor c(group->data, 0, group->data.size());
    EXPECT_EQ(c.U16(), 0) << "reserved";
    EXPECT_EQ(c.U16(), 1) << "resource type: icon";
    ASSERT_EQ(c.U16(), 7) << "seven images";

    struct Expected {
        int size;
        int bits;
    };
    // Order matters because entry i must have id i + 1. The 8-bit images come first, largest
    // first, then the 32-bit ones from 256 down.
    const std::array<Expected, 7> expected{{{48, 8}, {32, 8}, {16, 8}, {256, 32}, {48, 32}, {32, 32}, {16, 32}}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("image " + std::to_string(i + 1));
        // A stored 0 means 256.
        int width = c.U8();
        int height = c.U8();
        if (width == 0) width = 256;
        if (height == 0) height = 256;
        c.U8();  // colour count
        c.U8();  // reserved
        EXPECT_EQ(c.U16(), 1) << "planes";
        const int bits = c.U16();
        const std::uint32_t bytes = c.U32();
        const std::uint16_t id = c.U16();
        EXPECT_EQ(width, expected[i].size);
        EXPECT_EQ(height, expected[i].size);
        EXPECT_EQ(bits, expected[i].bits);
        EXPECT_EQ(id, i + 1);

        const Resource* image = Find(resources_, kTypeIcon, id);
        ASSERT_NE(image, nullptr) << "icon image " << id << " is missing";
        // The group entry's byte count must equal the stored image size exactly.
        EXPECT_EQ(image->data.size(), bytes) << "size in the group entry";
        // Forty bytes is the BITMAPINFOHEADER that the offsets below read, so those reads cannot
        // run out of data.
        ASSERT_GE(image->data.size(), 40u);
        const Bytes& d = image->data;
        // Each image must be a bitmap, not embedded PNG data; the first four bytes are compared
        // with the PNG signature.
        EXPECT_FALSE(d[0] == 0x89 && d[1] == 'P' && d[2] == 'N' && d[3] == 'G') << "stored as PNG";
        EXPECT_EQ(U32At(d, 0), 40u) << "BITMAPINFOHEADER";
        EXPECT_EQ(static_cast<int>(U32At(d, 4)), expected[i].size) << "DIB width";
        EXPECT_EQ(static_cast<int>(U32At(d, 8)), 2 * expected[i].size) << "DIB height covers image and mask";
        EXPECT_EQ(d[14] | (d[15] << 8), expected[i].bits) << "DIB bits per pixel";
        EXPECT_EQ(U32At(d, 16), 0u) << "uncompressed";

        // Header, colour table (8-bit only), pixels and the 1-bit mask, rows padded to 4 bytes.
        const std::size_t n = static_cast<std::size_t>(expected[i].size);
        // The 256-entry palette of four bytes each exists only for 8-bit images. Worked totals:
        // 16x16 at 8 bits needs 40 + 1024 + 256 + 64 = 1384 bytes, and 48x48 at 32 bits needs 40 +
        // 0 + 9216 + 384 = 9640.
        const std::size_t palette = expected[i].bits == 8 ? 256 * 4 : 0;
        // Each row is rounded up to whole 32-bit units. A 16-pixel 8-bit row has 128 bits, (128 +
        // 31) / 32 = 4 units, or 16 bytes, so 16 rows take 256 bytes.
        const std::size_t pixels = ((n * static_cast<std::size_t>(expected[i].bits) + 31) / 32) * 4 * n;
        // The mask has one bit per pixel with the same row rounding. A 48-pixel row needs two
        // units, or 8 bytes, so 48 rows take 384 bytes.
        const std::size_t mask = ((n + 31) / 32) * 4 * n;
        EXPECT_EQ(d.size(), 40 + palette + pixels + mask) << "complete bitmap";
    }
}

// The desktop entry is read as key=value lines of its [Desktop Entry] group.
TEST(DesktopEntry, HasTheKeysThatPutTheProgramInAMenu) {
    // Opened in text mode; any CR left at the end of a line is stripped below.
    std::ifstream in(kResourcesDir + "/lumivar.desktop");
    ASSERT_TRUE(in) << "resources/lumivar.desktop is missing";
    std::map<std::string, std::string> keys;
    std::string line;
    std::string group;
    // Set from the first group header only, so a [Desktop Entry] that appears after another group
    // does not count.
    bool firstGroupIsDesktopEntry = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Blank lines and comment lines are skipped before the group check.
        if (line.empty() || line[0] == '#') continue;
        if (line.front() == '[') {
            if (group.empty()) firstGroupIsDesktopEntry = line == "[Desktop Entry]";
            group = line;
            continue;
        }
        // Lines before any group header, or inside other groups, are ignored.
        if (group != "[Desktop Entry]") continue;
        std::size_t eq = line.find('=');
        ASSERT_NE(eq, std::string::npos) << "not a key=value line: " << line;
        // emplace keeps the first value and returns false for a repeated key, which makes the test
        // fail.
        EXPECT_TRUE(keys.emplace(line.substr(0, eq), line.substr(eq + 1)).second) << "duplicate key in " << line;
    }
    EXPECT_TRUE(firstGroupIsDesktopEntry) << "the file starts with the [Desktop Entry] group";

    const std::vector<std::pair<std::string, std::string>> required{
        {"Type", "Application"},
        {"Name", "Lumivar"},
        {"Comment", "Reliability indices for bifactor models"},
        {"Exec", "Lumivar"},
        {"Icon", "lumivar"},
        {"Terminal", "false"},
        {"Categories", "Education;Science;Math;"},
    };
    // Only the listed keys are required; other keys in the group are allowed.
    for (const auto& [key, value] : required) {
        auto it = keys.find(key);
        ASSERT_NE(it, keys.end()) << "missing key " << key;
        EXPECT_EQ(it->second, value) << "key " << key;
    }
}

// The pictures are plain RGBA PNG files of the sizes the windows lay out.
TEST(Pictures, HaveTheSizesTheWindowsExpect) {
    struct Case {
        const char* file;
        std::uint32_t width;
        std::uint32_t minHeight;
        std::uint32_t maxHeight;
    };
    // Height is given as a range so that the logo accepts 64 or 65 rows, while the other pictures
    // must be exactly square.
    const Case cases[] = {
        {"Lumivar64.png", 64, 64, 65},       // logo canvas of the main window, 64 x 65
        {"Lumivar512.png", 512, 512, 512},   // backdrop of the about window
        {"lumivar-256.png", 256, 256, 256},  // desktop icon
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Bytes png = ReadAll(kResourcesDir + "/" + c.file);
        // Thirty-three bytes cover the 8-byte signature and the whole IHDR chunk (length, type, 13
        // data bytes, CRC), so every index read below is in range.
        ASSERT_GE(png.size(), 33u);
        const Bytes signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        ASSERT_TRUE(std::equal(signature.begin(), signature.end(), png.begin())) << "PNG signature";
        // IHDR must be the first chunk: bytes 8 to 11 hold its length and bytes 12 to 15 its type.
        ASSERT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
        // PNG stores integers big-endian, unlike the .res data read through Cursor.
        auto be32 = [&](std::size_t at) {
            return std::uint32_t{png[at]} << 24 | std::uint32_t{png[at + 1]} << 16 | std::uint32_t{png[at + 2]} << 8 |
                   std::uint32_t{png[at + 3]};
        };
        EXPECT_EQ(be32(16), c.width);
        EXPECT_GE(be32(20), c.minHeight);
        EXPECT_LE(be32(20), c.maxHeight);
        // Bytes 24 and 25 are the IHDR bit depth and colour type.
        EXPECT_EQ(png[24], 8) << "8 bits per channel";
        EXPECT_EQ(png[25], 6) << "RGBA";
    }
}

}  // namespace
