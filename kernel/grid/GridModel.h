#pragma once
// The columns a grid shows over the fields of a record set: configured columns in their order
// with captions, display formats and read-only flags, rows passed through as the record set
// fetches them in packets, and the text a cell shows.

#include "kernel/grid/GridLayout.h"

#include "kernel/db/RecordSet.h"

#include <QAbstractTableModel>
#include <QPersistentModelIndex>
#include <QPointer>

namespace lumeno::grid {

class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role {
        RawValueRole = Qt::UserRole + 1, // the field's value as the record set holds it
        ColumnColorRole, // the configured column colour (invalid: none)
    };

    explicit GridModel(QObject* parent = nullptr);

    void setRecordSet(db::RecordSet* recordSet);
    db::RecordSet* recordSet() const { return m_rs; }

    // The configured columns (possibly none at all). Until columns are configured every field
    // of the record set is a column captioned with its name.
    void setColumns(const QList<GridColumnLayout>& columns);
    void resetColumns();
    bool hasConfiguredColumns() const { return m_configured; }
    const QList<GridColumnLayout>& columns() const { return m_columns; }
    const GridColumnLayout& column(int column) const { return m_columns.at(column); }
    // The record-set field of a column; -1 when the record set has no such field.
    int fieldOf(int column) const { return m_fieldOf.value(column, -1); }
    // The first column showing `fieldName` (case-insensitive); -1 when none.
    int columnOfField(const QString& fieldName) const;

    // Multi-line titles: a "|" in a caption starts a new line.
    void setMultiLineTitles(bool on);
    bool multiLineTitles() const { return m_multiLineTitles; }
    // Memo fields show their text, or "(MEMO)" when this is off.
    void setDrawMemoText(bool on);
    bool drawMemoText() const { return m_drawMemoText; }

    QVariant rawValue(int row, int column) const;
    QString displayText(int row, int column) const;
    QString displayTextOf(int column, const QVariant& raw) const;
    bool isBoolColumn(int column) const;
    bool isNumberColumn(int column) const;
    bool isColumnEditable(int column) const;
    // What a typed text means for the column's field: a number, a date, a flag or the text
    // itself; an empty text is null for every kind but text. `ok` is false for a text the
    // field cannot hold.
    QVariant fromEditText(int column, const QString& text, bool* ok = nullptr) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    void remap();
    void connectSource();

    QPointer<db::RecordSet> m_rs;
    QList<GridColumnLayout> m_columns;
    QList<int> m_fieldOf;
    bool m_configured = false;
    bool m_drawMemoText = true;
    bool m_multiLineTitles = false;
    QList<QMetaObject::Connection> m_connections;
    QModelIndexList m_layoutBefore; // the grid's persistent indexes while the record set relays out
    QList<QPersistentModelIndex> m_layoutRiders;
};

} // namespace lumeno::grid
