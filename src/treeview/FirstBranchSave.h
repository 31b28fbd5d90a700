#pragma once
// Writing back the document that holds the first root item's children: the
// headline summaries of the feeds under that item live there. Done when the
// tree window closes; the window-free refresh does the same on its documents.

#include <string>

class CLeftView;

// Saves that document to its own URL, unless another program changed the
// file meanwhile (CLeftView::SaveBeforeClosing). Returns an empty string when
// it was saved or there was nothing to save, else what went wrong. Never throws.
std::string SaveFirstBranchDocument(CLeftView& view);
