/*
 * Converts file names between the system's bytes and QString. Qt's own decoding is used when it
 * survives a round trip; otherwise the name is walked as UTF-8 and each byte that does not fit
 * becomes one escape character. Turning text back encodes the runs between escapes and puts the
 * single bytes in their places. The text for display is one-way and cannot serve to open the file.
 */
#include "document/system_path.h"

#include <QDir>
#include <QFile>

namespace orvanta::document {

namespace {

// Bytes 0x80 to 0xff map onto this range in order: 0xe9 becomes U+DCE9.
constexpr char16_t kFirstEscape = 0xdc80;
constexpr char16_t kLastEscape = 0xdcff;

bool isEscape(QChar c)
{
    return c.unicode() >= kFirstEscape && c.unicode() <= kLastEscape;
}

} // namespace

QString pathFromSystem(const QByteArray& name)
{
    const QString decoded = QFile::decodeName(name);
    if (QFile::encodeName(decoded) == name)
        return decoded;
    // Not all of it is UTF-8: the sequences that are go as they read, every other byte escaped.
    QString out;
    const auto* bytes = reinterpret_cast<const unsigned char*>(name.constData());
    const qsizetype size = name.size();
    qsizetype i = 0;
    while (i < size) {
        const unsigned char lead = bytes[i];
        // Stays 0 for a byte that cannot start a sequence: a continuation byte, 0xc0, 0xc1, or
        // 0xf5 and above.
        int length = 0;
        char32_t code = 0;
        char32_t least = 0;
        if (lead < 0x80) {
            length = 1;
            code = lead;
        } else if (lead >= 0xc2 && lead <= 0xdf) {
            length = 2;
            code = lead & 0x1fu;
            least = 0x80;
        } else if (lead >= 0xe0 && lead <= 0xef) {
            length = 3;
            code = lead & 0x0fu;
            least = 0x800;
        } else if (lead >= 0xf0 && lead <= 0xf4) {
            length = 4;
            code = lead & 0x07u;
            least = 0x10000;
        }
        bool valid = length > 0 && i + length <= size;
        for (int k = 1; valid && k < length; ++k) {
            valid = (bytes[i + k] & 0xc0u) == 0x80;
            code = (code << 6) | (bytes[i + k] & 0x3fu);
        }
        // Overlong forms fall below the least value: e0 80 80 gives 0, under 0x800. Encoded
        // surrogates are refused too, so the bytes ed b2 80 do not read as the escape U+DC80.
        valid = valid && code >= least && code <= 0x10ffff && (code < 0xd800 || code > 0xdfff);
        if (valid) {
            out += QString::fromUcs4(&code, 1);
            i += length;
        } else {
            // An ASCII byte is always valid, so lead is at least 0x80 here. Only this byte is
            // consumed, as the next may start a valid sequence.
            out += QChar(char16_t(kFirstEscape + (lead - 0x80)));
            ++i;
        }
    }
    return out;
}

QByteArray systemPath(const QString& path)
{
    QByteArray out;
    qsizetype start = 0;
    // Runs one step past the end so that the text after the last escape is written too.
    for (qsizetype i = 0; i <= path.size(); ++i) {
        if (i < path.size() && !isEscape(path[i]))
            continue;
        out += QFile::encodeName(path.mid(start, i - start));
        if (i < path.size())
            out += char(0x80 + (path[i].unicode() - kFirstEscape));
        start = i + 1;
    }
    return out;
}

QString shownPath(const QString& path)
{
    QString shown = QDir::toNativeSeparators(path);
    for (QChar& c : shown)
        if (isEscape(c))
            c = QChar::ReplacementCharacter;
    return shown;
}

} // namespace orvanta::document
