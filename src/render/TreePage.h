#pragma once
// Makes the page the browser pane shows for a tree document: the document's
// own xml-stylesheet instruction names the stylesheet, which is applied only
// when it lies in the data folder, under rules that let it read nothing but
// itself and its imports there. Pure libxml2/libxslt: no window, no engine.

#include <string>

namespace render {

struct PageOptions {
    // Pictures from the web in feed descriptions.
    bool remoteImages = true;
};

struct RenderedPage {
    // A whole HTML page in UTF-8, also when the document cannot be shown (it
    // then says why).
    std::string html;
    std::string contentType = "text/html";
    // The stylesheet was applied; false for the page that says why not.
    bool styled = false;
    std::string error;
};

// Installs libxslt's loader, security defaults and our functions, once;
// after libxml2's set-up. Each render makes sure of it too.
void InitializeRenderer();

// The Content-Security-Policy every page carries: no script, no frames, no
// forms, no plug-ins, no base; pictures from http, https and data only (data
// only when remote pictures are off); audio and video from http and https
// (players wait for the reader to start them), none when remote pictures are
// off: such a page takes nothing from the web.
std::string PageContentSecurityPolicy(const PageOptions& options);

// May run on any thread; each call uses its own documents. A document that
// names no stylesheet is shown as its text (an XHTML page as that page),
// under the same policy.
RenderedPage RenderTreeDocument(const std::string& documentPath, const std::string& dataFolder,
                                const PageOptions& options = {});

// A local HTML page the user opens, as it is but under the policy every page
// carries: its pictures come from the web as a tree page's do, and nothing
// else comes from anywhere, other local files included. Its own encoding
// declaration, or byte order mark, still decides how it is read.
RenderedPage RenderLocalHtml(const std::string& pagePath, const PageOptions& options = {});

}  // namespace render
