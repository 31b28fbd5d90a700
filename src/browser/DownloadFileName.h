#pragma once
// Where a download lands: the name a server suggests made safe to use as a
// file name, and a free name beside the files already in the folder.

#include <QString>
#include <functional>

namespace browser {

// `suggested` made into one file name of the download folder: only its last
// path part (servers send "../../x" and "a/b"), no control characters or
// direction overrides (a name that reads "报告exe.jpg" but is "报告\u202Egpj.exe"),
// no leading dots or spaces (a hidden ".bashrc"), no trailing dots or spaces.
// Every other character, Chinese included, is kept. An empty result becomes
// `fallback` ("下载").
QString SafeDownloadName(const QString& suggested, const QString& fallback = QString());

// `name` in `folder`, or with " (1)", " (2)", ... before its extension
// ("report.tar.gz" becomes "report (1).tar.gz") until `taken` says no.
QString FreeDownloadPath(const QString& folder, const QString& name,
                         const std::function<bool(const QString& path)>& taken);

}  // namespace browser
