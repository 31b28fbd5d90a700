// The window as the user left it: its place and size (maximised or not), the
// bars, the splitter between the tree and the page, and the open folders,
// saved as the window closes and given back at the next start.
#include <QDataStream>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <algorithm>

#include "frame/CMainFrame.h"
#include "treeview/CLeftView.h"

namespace frame {

namespace {

const QString kGeometryKey = QStringLiteral("Window/Geometry");
const QString kStateKey = QStringLiteral("Window/State");
const QString kSplitterKey = QStringLiteral("Window/Splitter");
const QString kExpandedKey = QStringLiteral("Window/ExpandedFolders");

// How much of a window must lie on a screen for the user to reach it: enough
// of the title bar to take hold of.
constexpr int kReachableWidth = 64;
constexpr int kReachableHeight = 32;

// The frame rectangle QWidget::saveGeometry() wrote first, after its magic
// number and version; empty when the bytes are not such a record.
QRect SavedFrameRect(const QByteArray& geometry) {
    QDataStream stream(geometry);
    stream.setVersion(QDataStream::Qt_4_0);
    constexpr quint32 kMagic = 0x1D9D0CB;
    quint32 magic = 0;
    quint16 major = 0;
    quint16 minor = 0;
    QRect frame;
    stream >> magic >> major >> minor >> frame;
    if (stream.status() != QDataStream::Ok || magic != kMagic) return {};
    return frame;
}

// Qt moves a restored window only partly back onto a screen; one that would
// lie off every screen (a monitor unplugged since) starts where a new one does.
bool IsOnSomeScreen(const QRect& frame) {
    if (frame.isEmpty()) return false;
    const QList<QScreen*> screens = QGuiApplication::screens();
    return std::any_of(screens.begin(), screens.end(), [&](const QScreen* screen) {
        const QRect shared = screen->availableGeometry().intersected(frame);
        return shared.width() >= kReachableWidth && shared.height() >= kReachableHeight;
    });
}

}  // namespace

int CMainFrame::DefaultTreePaneWidth() const {
    // Room for a caption of about kTreePaneCharacters characters two levels
    // down, at most half the window.
    const QFontMetrics metrics(m_leftView->font());
    const int width = metrics.averageCharWidth() * kTreePaneCharacters +
                      2 * m_leftView->indentation() + m_leftView->iconSize().width() +
                      2 * m_leftView->frameWidth();
    return std::min(width, std::max(1, this->width() / 2));
}

void CMainFrame::RestoreWindowLayout() {
    const QByteArray geometry = m_settings.value(kGeometryKey).toByteArray();
    if (!geometry.isEmpty() && IsOnSomeScreen(SavedFrameRect(geometry))) restoreGeometry(geometry);
    restoreState(m_settings.value(kStateKey).toByteArray());
    m_wndSplitter->setSizes({DefaultTreePaneWidth(), DefaultTreePaneWidth()});
    const QByteArray splitter = m_settings.value(kSplitterKey).toByteArray();
    if (!splitter.isEmpty() && m_wndSplitter->restoreState(splitter) &&
        m_wndSplitter->sizes().value(0) <= 0) {
        // The tree is where everything starts; a start without it looks broken.
        m_wndSplitter->setSizes({DefaultTreePaneWidth(), DefaultTreePaneWidth()});
    }
}

void CMainFrame::RestoreExpandedFolders() {
    m_expandedFoldersRestored = true;
    m_expandedFolders.Restore(*m_leftView, m_settings.value(kExpandedKey).toStringList());
}

void CMainFrame::SaveWindowLayout() {
    m_settings.setValue(kGeometryKey, saveGeometry());
    m_settings.setValue(kStateKey, saveState());
    // A hidden navigation pane keeps the width it had when last shown.
    if (NavigationBarShown() && m_wndSplitter->sizes().value(0) > 0) {
        m_settings.setValue(kSplitterKey, m_wndSplitter->saveState());
    }
    if (m_expandedFoldersRestored) {
        m_settings.setValue(kExpandedKey, m_expandedFolders.KeysToSave(*m_leftView));
    }
}

}  // namespace frame
