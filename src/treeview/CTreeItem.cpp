#include "treeview/CTreeItem.h"

#include <QDateTime>
#include <QFileInfo>
#include <QStringList>
#include <exception>

#include "treedoc/ItemResolution.h"
#include "treedoc/TitleText.h"
#include "treedoc/TreeFormat.h"
#include "treeview/CLeftView.h"

namespace {

// Counts up from 1 and does not reuse a number, so a serial kept across an event loop cannot match
// a newer item, even one allocated at the same address.
uint64_t NextSerial() {
    static uint64_t serial = 0;  // UI thread only
    return ++serial;
}

// The headline a feed item shows: what its Desc recorded, else its caption
// when that is not simply its title.
QString RecordedHeadline(const dom::Node& node, const QString& caption, const QString& title) {
    if (treedoc::FirstChildIsNamed(node, treedoc::kDescElement)) {
        const std::string recorded =
            treedoc::GetNodeAttribute(node.FirstChild(), treedoc::kAttrTitle);
        if (!recorded.empty()) return CaptionText(recorded);
    }
    return caption != title ? caption : QString();
}

// When the downloaded copy was made, the Chinese way.
QString CopyLine(int status, const std::string& localFile) {
    if (status == treedoc::RESOLVE_MISSING || localFile.empty()) {
        return QStringLiteral("副本: 尚未下载");
    }
    const QDateTime made = QFileInfo(QString::fromStdString(localFile)).lastModified();
    const QString when = made.toString(QStringLiteral("yyyy年M月d日 HH:mm"));
    return status == treedoc::RESOLVE_STALE ? QStringLiteral("副本: %1 (待更新)").arg(when)
                                            : QStringLiteral("副本: %1").arg(when);
}

}  // namespace

QString CaptionText(const std::string& text) {
    return QString::fromStdString(treedoc::CleanTitle(text));
}

CTreeItem::CTreeItem(CLeftView* view, dom::Node node)
    : QTreeWidgetItem(QTreeWidgetItem::UserType), m_view(view), m_node(std::move(node)),
      m_serial(NextSerial()) {
    // Registered last, once the serial and node are set, because the view looks items up by
    // serial.
    m_view->RegisterItem(this);
}

CTreeItem::~CTreeItem() {
    // Children go first (QTreeWidgetItem deletes them after this body runs),
    // so take them now while this item still knows its view.
    qDeleteAll(takeChildren());
    m_view->OnDeleteItem(this);
}

// Only stores the pair; the icon changes at the next ShowImages.
void CTreeItem::SetImages(int image, int selectedImage) {
    m_image = image;
    m_selectedImage = selectedImage;
}

void CTreeItem::ShowImages() {
    setIcon(0, m_view->ImageList().Icon(m_image, m_selectedImage, DownloadFailed()));
}

void CTreeItem::SetDownloadFailed(const QString& reason) {
    // An empty reason gets a stock text, so the tooltip's failure line always has something to
    // say.
    m_failureReason = reason.isEmpty() ? QStringLiteral("下载失败") : reason;
    ShowImages();
}

void CTreeItem::ClearDownloadFailed() {
    if (!DownloadFailed()) return;
    m_failureReason.clear();
    ShowImages();
}

QString CTreeItem::ToolTipText() const {
    QStringList lines;
    const QString caption = text(0);
    if (!caption.isEmpty()) lines << caption;
    if (m_node) {
        try {
            std::string source, localFile, feedUrl;
            const int status = treedoc::ResolveItem(m_node, source, localFile, feedUrl);
            if (!feedUrl.empty()) {
                const QString title =
                    CaptionText(treedoc::GetNodeAttribute(m_node, treedoc::kAttrTitle));
                lines.clear();
                lines << QStringLiteral("标题: %1").arg(title);
                const QString headline = RecordedHeadline(m_node, caption, title);
                if (!headline.isEmpty()) lines << QStringLiteral("最新: %1").arg(headline);
            }
            if (!feedUrl.empty() || (status != treedoc::RESOLVE_LOCAL && !localFile.empty())) {
                lines << CopyLine(status, localFile);
            }
        } catch (const std::exception&) {
            // A node that cannot be read still has its caption.
        }
    }
    if (DownloadFailed()) lines << QStringLiteral("下载失败: %1").arg(m_failureReason);
    return lines.join(u'\n');
}

QVariant CTreeItem::data(int column, int role) const {
    if (role == Qt::ToolTipRole && column == 0) return ToolTipText();
    QVariant value = QTreeWidgetItem::data(column, role);
    // The picture of its images, unless one was set on the item: the icons
    // are shared, and not storing one saves a long list an allocation per item.
    if (role == Qt::DecorationRole && column == 0 && !value.isValid()) {
        return m_view->ImageList().Icon(m_image, m_selectedImage, DownloadFailed());
    }
    return value;
}

void CTreeItem::setData(int column, int role, const QVariant& value) {
    if (column == 0 && (role == Qt::DisplayRole || role == Qt::EditRole)) m_captionAdvance = -1;
    QTreeWidgetItem::setData(column, role, value);
}
