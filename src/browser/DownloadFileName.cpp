#include "browser/DownloadFileName.h"

#include <QDir>

namespace browser {

namespace {

bool IsLeftOut(char32_t c) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;  // C0, DEL, C1
    if (c >= 0x202A && c <= 0x202E) return true;            // embeddings, overrides
    if (c >= 0x2066 && c <= 0x2069) return true;            // isolates
    return false;
}

// The extension kept after the number: the last one, or the last two for a
// compressed archive, so "a.tar.gz" becomes "a (1).tar.gz".
qsizetype ExtensionStart(const QString& name) {
    const qsizetype last = name.lastIndexOf(u'.');
    if (last <= 0) return name.size();
    const qsizetype before = name.lastIndexOf(u'.', last - 1);
    if (before > 0 &&
        name.mid(before, last - before).compare(QLatin1String(".tar"), Qt::CaseInsensitive) == 0) {
        return before;
    }
    return last;
}

}  // namespace

QString SafeDownloadName(const QString& suggested, const QString& fallback) {
    QString name = suggested;
    // Only the last part of a path: "/" and "\" both separate, as Windows
    // servers send either.
    name.replace(u'\\', u'/');
    name = name.mid(name.lastIndexOf(u'/') + 1);
    QString kept;
    for (char32_t c : name.toUcs4()) {
        if (!IsLeftOut(c)) kept.append(QString::fromUcs4(&c, 1));
    }
    // Leading dots and spaces would hide the file or name "." and "..".
    qsizetype start = 0;
    while (start < kept.size() && (kept[start] == u'.' || kept[start].isSpace())) ++start;
    qsizetype end = kept.size();
    while (end > start && (kept[end - 1] == u'.' || kept[end - 1].isSpace())) --end;
    kept = kept.mid(start, end - start);
    // A file name holds at most 255 bytes on Linux file systems.
    while (kept.toUtf8().size() > 255) kept.chop(kept.back().isLowSurrogate() ? 2 : 1);
    if (kept.isEmpty()) return fallback.isEmpty() ? QStringLiteral("下载") : fallback;
    return kept;
}

QString FreeDownloadPath(const QString& folder, const QString& name,
                         const std::function<bool(const QString& path)>& taken) {
    const QDir dir(folder);
    QString path = dir.filePath(name);
    const qsizetype dot = ExtensionStart(name);
    const QString stem = name.left(dot);
    const QString extension = name.mid(dot);
    for (int n = 1; taken(path); ++n) {
        path = dir.filePath(QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(extension));
    }
    return path;
}

}  // namespace browser
