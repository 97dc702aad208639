/*
 * Builds an in-memory copy of a font file whose character map leaves out emoji-capable characters
 * and whose name table gives it a new family name. textOnlyFace copies the source's tables through
 * QRawFont. It replaces 'cmap' with one built from characterMap and cmapTable, and 'name' with one
 * from nameTable. It then lays every table out behind an sfnt header with TableWriter, recording
 * each table's checksum and offset. drawnAsEmoji is the single test that decides which characters
 * the new map drops.
 */
#include "screens/TextFace.h"

#include <QRawFont>
#include <QtEndian>

#include <unicode/uchar.h>

#include <map>
#include <vector>

namespace screens {
namespace {

// Big-endian writer for font tables.
class TableWriter {
public:
    // Each write grows the buffer by the value's width and stores the value big-endian at the old
    // end, the byte order sfnt tables use.
    void u16(quint16 value)
    {
        const auto at = bytes_.size();
        bytes_.resize(at + 2);
        qToBigEndian(value, bytes_.data() + at);
    }
    void u32(quint32 value)
    {
        const auto at = bytes_.size();
        bytes_.resize(at + 4);
        qToBigEndian(value, bytes_.data() + at);
    }
    void raw(const QByteArray& data) { bytes_.append(data); }
    // Appends zero bytes up to the next multiple of four; textOnlyFace relies on this to match the
    // offsets it computed beforehand, so a 54-byte table is followed by 2 zero bytes.
    void padTo4()
    {
        while (bytes_.size() % 4 != 0)
            bytes_.append('\0');
    }
    qsizetype size() const { return bytes_.size(); }
    const QByteArray& bytes() const { return bytes_; }

private:
    QByteArray bytes_;
};

// Every table a static OpenType or TrueType face may carry, apart from the two we write.
constexpr const char* kCopiedTables[] = {
    "BASE", "CFF ", "CFF2", "COLR", "CPAL", "DSIG", "GDEF", "GPOS", "GSUB", "HVAR", "JSTF", "LTSH", "MATH",
    "MERG", "MVAR", "OS/2", "PCLT", "STAT", "VDMX", "VORG", "VVAR", "avar", "cvar", "cvt ", "fpgm", "fvar",
    "gasp", "glyf", "gvar", "hdmx", "head", "hhea", "hmtx", "kern", "loca", "maxp", "meta", "post", "prep",
    "vhea", "vmtx",
};

// The source's character map (every Unicode scalar below U+20000 that has a glyph),
// less the characters drawn as emoji.
std::map<char32_t, quint32> characterMap(const QRawFont& source)
{
    std::vector<char32_t> codePoints;
    // Surrogate code points U+D800–U+DFFF are skipped because they are not Unicode scalar values.
    for (char32_t c = 0; c < 0x20000; ++c) {
        if ((c < 0xD800 || c > 0xDFFF) && !drawnAsEmoji(c))
            codePoints.push_back(c);
    }
    // Characters above U+FFFF become surrogate pairs here, so text is longer than codePoints and
    // the glyph buffer sized from it has room for every code point.
    const QString text = QString::fromUcs4(codePoints.data(), static_cast<qsizetype>(codePoints.size()));
    std::vector<quint32> glyphs(static_cast<std::size_t>(text.size()));
    int glyphCount = static_cast<int>(glyphs.size());
    // If the lookup fails, the map is empty and cmapTable then writes a subtable with no groups,
    // so no character maps to a glyph.
    if (!source.glyphIndexesForChars(text.constData(), static_cast<int>(text.size()), glyphs.data(), &glyphCount))
        return {};
    std::map<char32_t, quint32> map;
    // Glyph index 0 is the missing glyph in OpenType, so characters that get it are left unmapped;
    // the bound on glyphCount keeps to the glyphs the call reported.
    for (std::size_t i = 0; i < codePoints.size() && i < static_cast<std::size_t>(glyphCount); ++i) {
        if (glyphs[i] != 0)
            map.emplace(codePoints[i], glyphs[i]);
    }
    return map;
}

// A 'cmap' with one segmented-coverage subtable (format 12) for both Unicode encodings.
QByteArray cmapTable(const std::map<char32_t, quint32>& map)
{
    struct Group {
        char32_t first;
        char32_t last;
        quint32 glyph;
    };
    std::vector<Group> groups;
    // The std::map yields code points in ascending order. A character joins the last group only
    // when both it and its glyph continue that group by one. For example, U+0041→36, U+0042→37,
    // U+0043→38 and U+0045→40 give a group U+0041–U+0043 starting at 36 and a group U+0045 at 40.
    for (const auto& [codePoint, glyph] : map) {
        if (!groups.empty() && groups.back().last + 1 == codePoint &&
            groups.back().glyph + (groups.back().last - groups.back().first) + 1 == glyph)
            groups.back().last = codePoint;
        else
            groups.push_back({codePoint, codePoint, glyph});
    }
    TableWriter table;
    table.u16(0); // version
    table.u16(2); // encoding records
    // This offset is 20 bytes: the 4-byte cmap header plus two 8-byte encoding records, and both
    // records point at the one subtable written after them.
    const quint32 subtableOffset = 4 + 2 * 8;
    table.u16(0); // Unicode
    table.u16(4); // full repertoire
    table.u32(subtableOffset);
    table.u16(3); // Windows
    table.u16(10); // UCS-4
    table.u32(subtableOffset);
    // Format 12 header: the format, a reserved zero, then the length, which is this 16-byte header
    // plus 12 bytes per group.
    table.u16(12);
    table.u16(0);
    table.u32(static_cast<quint32>(16 + 12 * groups.size()));
    table.u32(0); // language
    table.u32(static_cast<quint32>(groups.size()));
    for (const Group& group : groups) {
        table.u32(group.first);
        table.u32(group.last);
        table.u32(group.glyph);
    }
    return table.bytes();
}

// A 'name' table that gives the face its own family name; the style stays the source's.
QByteArray nameTable(const QString& family, const QString& style)
{
    // PostScript names carry no spaces, so family "A B" with style "Bold" gives "AB-Bold".
    const QString postScript = QString(family + QLatin1Char('-') + style).remove(QLatin1Char(' '));
    // Name IDs 1, 2, 4, 16 and 17 are the family, subfamily, full, typographic family and
    // typographic subfamily names; 3 and 6 both carry the PostScript name.
    const std::vector<std::pair<quint16, QString>> names = {
        {1, family}, {2, style}, {3, postScript}, {4, family + QLatin1Char(' ') + style},
        {6, postScript}, {16, family}, {17, style},
    };
    TableWriter table;
    table.u16(0);
    table.u16(static_cast<quint16>(names.size()));
    // Strings start after the 6-byte header and 12 bytes per record; each record's offset below is
    // relative to that start.
    table.u16(static_cast<quint16>(6 + 12 * names.size()));
    QByteArray storage;
    for (const auto& [id, text] : names) {
        QByteArray utf16;
        // Each QChar is written high byte first, giving UTF-16BE text for the Windows Unicode
        // encoding; the length field counts bytes, not characters.
        for (QChar ch : text) {
            utf16.append(static_cast<char>(ch.unicode() >> 8));
            utf16.append(static_cast<char>(ch.unicode() & 0xFF));
        }
        table.u16(3); // Windows
        table.u16(1); // Unicode BMP
        table.u16(0x0409); // English (United States)
        table.u16(id);
        table.u16(static_cast<quint16>(utf16.size()));
        table.u16(static_cast<quint16>(storage.size()));
        storage.append(utf16);
    }
    table.raw(storage);
    return table.bytes();
}

quint32 checksum(const QByteArray& table)
{
    // Sums the table as big-endian 32-bit words after zero padding to a multiple of four; quint32
    // addition wraps modulo 2^32.
    QByteArray padded = table;
    while (padded.size() % 4 != 0)
        padded.append('\0');
    quint32 sum = 0;
    for (qsizetype i = 0; i < padded.size(); i += 4)
        sum += qFromBigEndian<quint32>(padded.constData() + i);
    return sum;
}

// Reads the four tag characters as one big-endian number, so ordering by this value orders by the
// tag's bytes; that is what puts the std::map's table records in tag order.
quint32 tagValue(const char* tag)
{
    return qFromBigEndian<quint32>(tag);
}

} // namespace

bool drawnAsEmoji(char32_t codePoint)
{
    // Letters, digits, Latin-1 signs, the trade mark and the plain arrows stay text:
    // they are ordinary characters in names unless a variation selector asks otherwise.
    if (codePoint < 0x2000 || codePoint == 0x2122 || (codePoint >= 0x2194 && codePoint <= 0x2199) ||
        codePoint == 0x21A9 || codePoint == 0x21AA)
        return false;
    // Every other character follows ICU's Emoji binary property.
    return u_hasBinaryProperty(static_cast<UChar32>(codePoint), UCHAR_EMOJI);
}

QByteArray textOnlyFace(const QRawFont& source, const QString& family)
{
    // A source without a 'head' table yields an empty result, which installApplicationFont treats
    // as nothing to register.
    if (!source.isValid() || source.fontTable("head").isEmpty())
        return {};
    std::map<quint32, QByteArray> tables;
    for (const char* tag : kCopiedTables) {
        QByteArray table = source.fontTable(tag);
        if (!table.isEmpty())
            tables.emplace(tagValue(tag), std::move(table));
    }
    // 'cmap' and 'name' are not in kCopiedTables, so these two entries are always the newly built
    // ones.
    tables[tagValue("cmap")] = cmapTable(characterMap(source));
    tables[tagValue("name")] = nameTable(family, source.styleName());

    // CFF outlines take the 'OTTO' sfnt version; TrueType outlines take 0x00010000.
    const bool isCff = tables.contains(tagValue("CFF ")) || tables.contains(tagValue("CFF2"));
    const auto count = static_cast<quint16>(tables.size());
    quint16 entrySelector = 0;
    // entrySelector ends as floor(log2(count)): for 20 tables it stops at 4, so searchRange is 256
    // and rangeShift is 20·16 − 256 = 64.
    while ((2u << entrySelector) <= count)
        ++entrySelector;
    const auto searchRange = static_cast<quint16>((1u << entrySelector) * 16);

    TableWriter font;
    font.u32(isCff ? tagValue("OTTO") : 0x00010000);
    font.u16(count);
    font.u16(searchRange);
    font.u16(entrySelector);
    font.u16(static_cast<quint16>(count * 16 - searchRange));
    // Table records in tag order, then the tables, each on a four-byte boundary.
    quint32 offset = 12 + 16u * count;
    for (const auto& [tag, table] : tables) {
        font.u32(tag);
        font.u32(checksum(table));
        font.u32(offset);
        font.u32(static_cast<quint32>(table.size()));
        // Offsets start after the 12-byte header and the 16-byte records and advance by each size
        // rounded up to four (54 → 56), matching the padTo4 calls in the loop below.
        offset += static_cast<quint32>((table.size() + 3) / 4 * 4);
    }
    for (const auto& [tag, table] : tables) {
        font.raw(table);
        font.padTo4();
    }
    return font.bytes();
}

} // namespace screens
