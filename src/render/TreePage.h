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
    // "text/html", or for a document that names no stylesheet, the type the
    // engine shows it by (XHTML or plain XML), with `html` its own bytes.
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
// only when remote pictures are off).
std::string PageContentSecurityPolicy(const PageOptions& options);

// May run on any thread; each call uses its own documents.
RenderedPage RenderTreeDocument(const std::string& documentPath, const std::string& dataFolder,
                                const PageOptions& options = {});

}  // namespace render
