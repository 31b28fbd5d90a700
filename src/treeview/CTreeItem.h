#pragma once
// A navigation tree item: owns one handle to its TreeNode (none for a
// placeholder). Whatever deletes the item releases the handle; that is the
// tree's delete-item notification, OnDeleteItem. It also carries what the
// user sees beyond the caption: the mark of a failed download and the
// tooltip.

#include <QString>
#include <QTreeWidgetItem>
#include <cstdint>
#include <string>

#include "treedoc/Dom.h"

class CLeftView;

// What an item's caption shows of `text` (a title, a headline, a reason):
// the text cleaned as every shown title is (treedoc::CleanTitle).
QString CaptionText(const std::string& text);

class CTreeItem : public QTreeWidgetItem {
public:
    CTreeItem(CLeftView* view, dom::Node node);
    ~CTreeItem() override;

    const dom::Node& Node() const { return m_node; }
    void ReleaseNode() { m_node = dom::Node(); }

    // Unique for the life of the process, so a reference kept elsewhere (a
    // download task, the copied item) can tell whether its item still exists.
    uint64_t Serial() const { return m_serial; }

    // Children are loaded only on the first expansion.
    bool ExpandedOnce() const { return m_expandedOnce; }
    void SetExpandedOnce(bool value) { m_expandedOnce = value; }

    int Image() const { return m_image; }
    int SelectedImage() const { return m_selectedImage; }
    void SetImages(int image, int selectedImage);

    // The item's last download failed for `reason` (the text its first child
    // shows): its picture carries a mark and its tooltip says why. A later
    // download that works takes the mark off.
    void SetDownloadFailed(const QString& reason);
    void ClearDownloadFailed();
    bool DownloadFailed() const { return !m_failureReason.isEmpty(); }
    const QString& FailureReason() const { return m_failureReason; }

    // The tooltip: the whole caption; for a feed also its own title, the
    // headline shown and when its copy was made; and a failed download's
    // reason. Worked out when asked for, so it is never stale.
    QString ToolTipText() const;
    QVariant data(int column, int role) const override;
    void setData(int column, int role, const QVariant& value) override;

    // The width of the caption's text in the tree's font, negative until
    // measured; a new caption forgets it. Measuring is what a long list
    // costs, so the column's width asks each row once.
    qreal CaptionAdvance() const { return m_captionAdvance; }
    void SetCaptionAdvance(qreal advance) { m_captionAdvance = advance; }

private:
    void ShowImages();

    CLeftView* m_view;
    dom::Node m_node;
    uint64_t m_serial;
    bool m_expandedOnce = false;
    int m_image = 0;
    int m_selectedImage = 0;
    QString m_failureReason;
    qreal m_captionAdvance = -1;
};
