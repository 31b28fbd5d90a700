#pragma once
// Where a page's request for a new window ends up: a tab beside it or a
// window of its own. The frame's tabs provide one; a view without a host
// opens such requests in place.

#include <QRect>

namespace browser {

class CQuorinView;

class INewViewHost {
public:
    enum class Place { ForegroundTab, BackgroundTab, Window, Popup };

    virtual ~INewViewHost() = default;
    // A new, empty view shown at `place`, sharing the opener's profile and
    // host; `geometry` is the size the page asked for (may be empty).
    virtual CQuorinView* OpenNewView(Place place, const QRect& geometry) = 0;
};

}  // namespace browser
