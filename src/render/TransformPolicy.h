#pragma once
// What a stylesheet may read while a page is made: the stylesheet itself and
// the stylesheets it imports or includes, when they lie in the data folder.
// Everything else (document() of any other file, any network location, any
// file written by xsl:document) is refused. libxslt's loader and security
// checks are process-wide, so the rules of the render under way are found
// through a thread-local scope.

#include <set>
#include <string>

#include "render/XmlHandles.h"

namespace render {

class TransformPolicy {
public:
    // `dataFolder` must be canonical.
    explicit TransformPolicy(std::string dataFolder);
    ~TransformPolicy();
    TransformPolicy(const TransformPolicy&) = delete;
    TransformPolicy& operator=(const TransformPolicy&) = delete;

    // Installs libxslt's loader and default security preferences; once
    // (InitializeRenderer sees to it), before any render.
    static void InstallHooks();

    // Loads a stylesheet document under these rules; `error` says why not.
    XmlDoc LoadStylesheet(const std::string& uri, xmlDictPtr dict, std::string& error);

    // Security preferences for one transformation under these rules.
    static XsltSecurity NewSecurityPrefs();

    // The rules of the render running on this thread, or null.
    static TransformPolicy* Current();

    bool MayReadStylesheet(const std::string& canonicalPath) const;
    bool MayReadDocument(const std::string& canonicalPath) const;

private:
    std::string m_dataFolder;
    std::set<std::string> m_loadedStylesheets;
    TransformPolicy* m_previous;
};

}  // namespace render
