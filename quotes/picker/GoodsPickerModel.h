#pragma once
// The goods picker of the quote and contract line grids, without a screen: the search over
// the goods (name, specification or model containing the text) read a page at a time in
// goods order, the price and quantity editors with the amount, and the values it hands back
// to the line. One model serves every drop-down: its search and result stay between them.

#include "kernel/db/RecordSet.h"
#include "kernel/session/Messages.h"

#include <QObject>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace lumeno::quotes {

class GoodsPickerModel : public QObject {
    Q_OBJECT
public:
    static constexpr int kPageRows = 50;

    GoodsPickerModel(db::Database& db, Messages& messages, QObject* parent = nullptr);
    ~GoodsPickerModel() override;

    db::RecordSet& results() { return *m_results; }
    bool hasSearched() const { return m_results->isOpen(); }
    QString searchText() const { return m_text; }

    struct Statement {
        QString sql;
        QVariantList values;
    };
    // One page of goods after the goods `after` (a GoodsID; none: the first page).
    Statement statement(const QString& text, const QVariant& after = {}, int rows = kPageRows) const;
    // " 查询 &S": the first page; a failure is shown and leaves the result as it was.
    void search(const QString& text);
    bool hasMore() const { return m_more; }
    // The next page, appended to the result; false when there is none (or it failed).
    bool fetchMore();

    // The goods row the grid shows as current; the price editor takes its default price.
    void setCurrentRow(int row);
    int currentRow() const { return m_row; }
    // The editors: empty is std::nullopt.
    std::optional<double> price() const { return m_price; }
    std::optional<double> quantity() const { return m_quantity; }
    std::optional<double> amount() const;
    void setPrice(std::optional<double> price);
    void setQuantity(std::optional<double> quantity);
    // Each time the picker drops down: the quantity starts at 1.
    void prepareDropDown();

    // Accepting a row: the values handed back by name, or nothing (with the message) when there
    // are no goods to choose from.
    std::optional<QVariantMap> accept(int row);
    // The values for a column's assign-back fields, in their order; a field the picker does not
    // hand back (the quantity left empty) keeps the line's `current` value.
    static QVariantList assignBackValues(
        const QVariantMap& handed, const QStringList& fields, const std::function<QVariant(const QString&)>& current);

Q_SIGNALS:
    void editorsChanged(); // price, quantity or amount
    void searched();

private:
    db::Database& m_db;
    Messages& m_messages;
    std::unique_ptr<db::RecordSet> m_results;
    QString m_text;
    bool m_more = false;
    int m_row = -1;
    std::optional<double> m_price;
    std::optional<double> m_quantity;
};

} // namespace lumeno::quotes
