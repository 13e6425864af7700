#pragma once
// What the grid style window does, without its widgets: choosing a grid, reloading its rows
// (ShowID renumbered gap-free), the browse and edit states, saving the grid row and its column
// rows, the column widths of the preview, one footer colour for every grid, the back-office
// list, and the two column dialogs (visibility and sums) that write at once.

#include "kernel/grid/GridConfig.h"
#include "kernel/grid/GridLayout.h"

#include <QObject>

#include <functional>

#include <memory>

namespace lumeno {
class Messages;
}

namespace lumeno::db {
class Database;
class RecordSet;
} // namespace lumeno::db

namespace lumeno::grid {

class GridStyleController : public QObject {
    Q_OBJECT
public:
    static constexpr int kColumnListGrid = 1; // the grid number of the column list
    static constexpr const char* kCaption = "网格风格";
    static constexpr const char* kEditingMark = "[编辑中...]";
    static constexpr const char* kProtectedMark = "[数据被保护，请关闭本窗体并重新加载后再试！]";
    static constexpr const char* kNoGridMessage = "请先选择目标表。";
    static constexpr const char* kConflictMessage = "编辑冲突，保存操作被终止！";

    GridStyleController(db::Database& db, Messages& messages, QObject* parent = nullptr);
    ~GridStyleController() override;

    db::Database& database() const { return m_db; }
    Messages& messages() const { return m_messages; }

    // Create: opens the grid list (the grids offered, or every grid in back-office mode).
    void open();
    db::RecordSet& gridList() const { return *m_grids; }
    db::RecordSet& columnList() const { return *m_columns; }

    // The chosen grid (-1: none yet) and its row as the fields show it (show-all on).
    int gridId() const { return m_gridId; }
    const TDicGrid& style() const { return m_style; }

    // The chooser: moves the grid list to the grid, reloads, browse state. False when the
    // list does not hold the grid.
    bool chooseGrid(int gridId);
    // Reads the grid row and the column rows again; ShowID becomes 1, 2, 3 ... in ShowID order
    // and is written at once. Throws DbError when the database refuses.
    void reload();
    // The preview: the chosen grid laid out from the database with show-all on.
    GridLayout previewLayout() const;

    // "请先选择目标表。" when no grid is chosen; true when one is.
    bool requireGrid();

    bool isEditing() const { return m_editing; }
    bool isColumnListEditable() const { return m_columnsEditable; }
    // "编辑 &E"
    bool edit();
    // "保存 &S": `fields` are the window's values (check boxes, footer text and column,
    // colour, frozen columns, formula); `footerOn` is the "合计行，颜色：" check box. False when
    // nothing was saved (no grid, or the database refused: the protected caption and a warning).
    bool save(const TDicGrid& fields, bool footerOn);
    // A grid's formula is run by the database where its documents are saved: the module that
    // runs it says, before it is stored here, why a text cannot stand (empty: it can).
    using FormulaCheck = std::function<QString(int gridId, const QString& formula)>;
    static void setFormulaCheck(FormulaCheck check);
    // What save writes into the grid row's footer column.
    static int footerColumnToSave(int column, bool footerOn);

    // Before a column dialog writes to the column rows: a chosen grid, and the column list's
    // pending edits written first so that the dialog's reload cannot drop them. False (with
    // the message of the refusal) when the dialog must not open.
    bool prepareFieldsDialog();

    // "保存列宽 &S": the n-th column row (ShowID order) takes the n-th preview width, less the
    // ten pixels a title button adds; written with the next save.
    void saveColumnWidths(const QList<int>& widths);
    // "统一": the colour text into every grid row of the list; written with the next save.
    void unifyFooterColour(const QString& colourText);

    // F12 shows and hides the "后台 &A" button; hiding it leaves back-office mode.
    bool isBackOfficeButtonVisible() const { return m_backOfficeButton; }
    void toggleBackOfficeButton();
    // "后台 &A": every grid row, not only the offered ones.
    void showBackOffice();
    bool isBackOffice() const { return m_backOffice; }

    QString caption() const { return m_caption; }

    // What the toolbar allows in the current state.
    bool canEdit() const { return !m_editing; }
    bool canSave() const { return m_editing; }
    bool fieldsReadOnly() const { return !m_editing; }

Q_SIGNALS:
    void reloaded(); // fields, column list and preview show the chosen grid again
    void stateChanged(); // browse/edit, caption, back-office button
    void gridListReopened(); // the column list is configured again

private:
    void openGridList();
    void setEditing(bool on);
    void setCaptionMark(const QString& add, const QString& remove);
    void conflict();
    int gridRow() const;

    db::Database& m_db;
    Messages& m_messages;
    std::unique_ptr<db::RecordSet> m_grids;
    std::unique_ptr<db::RecordSet> m_columns;
    TDicGrid m_style;
    int m_gridId = -1;
    bool m_editing = false;
    bool m_columnsEditable = false;
    bool m_backOffice = false;
    bool m_backOfficeButton = false;
    QString m_caption = QString::fromUtf8(kCaption);
};

// The column visibility dialog ("设置字段显隐性") and the sum dialog ("设置合计字段[数字类型]"):
// two lists of a grid's column rows split by Show (or SumField); every change is written at once.
class GridFieldsController {
public:
    enum class Kind { Visibility, Sum };
    struct Item {
        int GridsID = 0;
        int ShowID = 0;
        QString FieldName;
        QString Caption;
    };
    static constexpr const char* kFirstMessage = "当前选择的字段已经显示在第一位！";
    static constexpr const char* kLastMessage = "当前选择的字段已经显示在最后！";

    GridFieldsController(db::Database& db, Messages& messages, int gridId, Kind kind);

    Kind kind() const { return m_kind; }
    int gridId() const { return m_gridId; }
    QString caption() const;
    QString offTitle() const; // "隐藏的字段" / "非合计字段"
    QString onTitle() const; // "显示的字段" / "合计字段"

    void reload();
    const QList<Item>& offItems() const { return m_off; }
    const QList<Item>& onItems() const { return m_on; }

    void turnOn(int gridsId);
    void turnOnAll();
    void turnOff(int gridsId);
    void turnOffAll();
    // Visibility only: swap the ShowID of a shown column with its shown neighbour. False (with
    // the message) at the ends.
    bool moveUp(int gridsId);
    bool moveDown(int gridsId);

private:
    QString flagColumn() const;
    void setFlag(int gridsId, int value);
    void setAll(int value);
    bool move(int gridsId, int step);

    db::Database& m_db;
    Messages& m_messages;
    int m_gridId;
    Kind m_kind;
    QList<Item> m_off;
    QList<Item> m_on;
};

} // namespace lumeno::grid
