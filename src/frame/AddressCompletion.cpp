/*
 * Builds the suggestions for the address box and shows them. Each edit by the user goes to Update,
 * which merges the user's own links and the history into one list of at most kMaxRows addresses
 * and resets the model; the completer then shows these rows unfiltered, or its popup is hidden
 * when there are none. An event filter on the popup makes Enter a single step: take the chosen
 * row, then call `go`.
 */
#include "frame/AddressCompletion.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSet>

#include "browser/HistoryStore.h"

namespace frame {

namespace {

// `address` as matched: lower case, without its scheme and "www.".
QString Bare(const QString& address) {
    QString bare = address.toLower();
    const qsizetype scheme = bare.indexOf(QStringLiteral("://"));
    if (scheme >= 0) bare.remove(0, scheme + 3);
    if (bare.startsWith(QStringLiteral("www."))) bare.remove(0, 4);
    return bare;
}

// 2: the address begins with the text; 1: the address or title holds it;
// 0: no match.
int MatchOf(const CompletionLink& link, const QString& bareText, const QString& text) {
    if (Bare(link.address).startsWith(bareText)) return 2;
    // The text is searched for as typed here, not in its bare form, so a typed scheme counts.
    if (link.address.contains(text, Qt::CaseInsensitive) ||
        link.title.contains(text, Qt::CaseInsensitive)) {
        return 1;
    }
    return 0;
}

// Enter on the open list: QCompleter would only close the list and leave
// the box waiting for a second Enter.
class EnterOpens : public QObject {
public:
    EnterOpens(QCompleter* completer, QLineEdit* edit, std::function<void()> go)
        : QObject(completer), m_completer(completer), m_edit(edit), m_go(std::move(go)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
        const QModelIndex chosen = m_completer->popup()->currentIndex();
        m_completer->popup()->hide();
        // Without a chosen row the typed text stays as it is for `go`. setText does not emit
        // textEdited, so the list is not opened again.
        if (chosen.isValid()) m_edit->setText(chosen.data(Qt::EditRole).toString());
        if (m_go) m_go();
        return true;
    }

private:
    QCompleter* m_completer;
    QLineEdit* m_edit;
    std::function<void()> m_go;
};

}  // namespace

AddressCompletionModel::AddressCompletionModel(browser::HistoryStore* history,
                                               LinkProvider favourites, LinkProvider typed,
                                               QObject* parent)
    : QAbstractListModel(parent),
      m_history(history),
      m_favourites(std::move(favourites)),
      m_typed(std::move(typed)) {}

void AddressCompletionModel::Update(const QString& typed) {
    const QString text = typed.trimmed();
    std::vector<Row> rows;
    QSet<QString> seen;
    // The first source to offer an address wins, with its title and Source, so the order of the
    // calls below is the ranking.
    auto add = [&](const QString& address, const QString& title, Source source) {
        if (address.isEmpty() || static_cast<int>(rows.size()) >= kMaxRows) return;
        if (seen.contains(address)) return;
        seen.insert(address);
        rows.push_back({address, title, source});
    };
    if (!text.isEmpty()) {
        const QString bareText = Bare(text);
        // The user's own lists first where the address begins with the text
        // (a favourite is meant more often than a page once visited), then
        // the history's ranking, then the rest of the user's lists.
        std::vector<std::pair<CompletionLink, Source>> others;
        for (auto [provider, source] :
             {std::pair{&m_favourites, Source::Favourite}, std::pair{&m_typed, Source::Typed}}) {
            if (!*provider) continue;
            for (const CompletionLink& link : (*provider)()) {
                const int match = MatchOf(link, bareText, text);
                if (match == 2) add(link.address, link.title, source);
                if (match == 1) others.emplace_back(link, source);
            }
        }
        if (m_history) {
            // A full list is asked for and `add` drops the surplus: with 3 rows already in, at
            // most 9 of the 12 fit.
            for (const browser::HistoryEntry& e : m_history->Complete(text, kMaxRows)) {
                add(e.address, e.title, Source::History);
            }
        }
        for (const auto& [link, source] : others) add(link.address, link.title, source);
    }
    // The rows change only between the two reset calls, so an attached view drops its indexes into
    // the old list.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int AddressCompletionModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant AddressCompletionModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(m_rows.size())) return {};
    const Row& row = m_rows[static_cast<size_t>(index.row())];
    switch (role) {
        case Qt::EditRole:
            return row.address;
        case Qt::DisplayRole:
            return row.title.isEmpty() ? row.address
                                       : QStringLiteral("%1 — %2").arg(row.address, row.title);
        case Qt::ToolTipRole:
            return row.title;
        default:
            return {};
    }
}

QCompleter* AttachAddressCompletion(QComboBox* box, AddressCompletionModel* model,
                                    std::function<void()> go) {
    auto* completer = new QCompleter(model, box);
    // The model has chosen the rows already; the completer only shows them.
    completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    // The address alone is what goes into the box, not the display text with the title.
    completer->setCompletionRole(Qt::EditRole);
    completer->setMaxVisibleItems(AddressCompletionModel::kMaxRows);
    box->setCompleter(completer);
    QLineEdit* edit = box->lineEdit();
    // Calling popup() has already made the completer filter its popup. Qt runs the filter
    // installed last first, so this one sees Enter before the completer does.
    completer->popup()->installEventFilter(new EnterOpens(completer, edit, std::move(go)));
    // The connection ends with the completer, its context object. The model is captured as a bare
    // pointer and must live as long.
    QObject::connect(edit, &QLineEdit::textEdited, completer, [completer, model](const QString& t) {
        model->Update(t);
        if (model->rowCount() == 0) {
            completer->popup()->hide();
            return;
        }
        completer->complete();
    });
    return completer;
}

}  // namespace frame
