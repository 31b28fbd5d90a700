#pragma once
// Completion of the address box as one types: pages from the history
// (ranked by visit count and recency), the favourites of the loaded tree and
// the typed addresses, one list, each address once. Matches are addresses
// that begin with the text (after their scheme and "www.") and addresses or
// titles that hold it anywhere (a word of it, Chinese words too, which have
// no spaces around them).

#include <QAbstractListModel>
#include <QString>
#include <functional>
#include <vector>

class QComboBox;
class QCompleter;

namespace browser {
class HistoryStore;
}

namespace frame {

struct CompletionLink {
    QString title;
    QString address;
};

class AddressCompletionModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum class Source { History, Favourite, Typed };
    struct Row {
        QString address;
        QString title;
        Source source;
    };
    // The favourites as the loaded tree holds them, asked for at each
    // update; the typed addresses likewise.
    using LinkProvider = std::function<std::vector<CompletionLink>()>;

    AddressCompletionModel(browser::HistoryStore* history, LinkProvider favourites,
                           LinkProvider typed, QObject* parent = nullptr);

    static constexpr int kMaxRows = 12;

    // The rows for `text`, the model reset to them.
    void Update(const QString& text);
    const std::vector<Row>& Rows() const { return m_rows; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    // EditRole: the address (what the box takes); DisplayRole: the address
    // and the title.
    QVariant data(const QModelIndex& index, int role) const override;

private:
    browser::HistoryStore* m_history;
    LinkProvider m_favourites;
    LinkProvider m_typed;
    std::vector<Row> m_rows;
};

// Puts a completer with this model on `box`: the list follows each edit.
// Enter while the list is open takes the row chosen in it, if any, and
// calls `go`, as Enter in the box does: one key press opens the page.
QCompleter* AttachAddressCompletion(QComboBox* box, AddressCompletionModel* model,
                                    std::function<void()> go);

}  // namespace frame
