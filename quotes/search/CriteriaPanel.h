#pragma once
// The criteria panel of the quote and contract search and locate: an unbound editor per
// criterion with its caption and list, the two date editors whose buttons empty them, and
// Enter in any of them to run the search. What is typed goes straight to the finder.

#include <QWidget>

class QComboBox;
class QGridLayout;
class QLabel;

namespace lumeno::db {
class RecordSet;
}
namespace lumeno::forms {
class FormEditors;
}
namespace lumeno::grid {
class DataGrid;
}

namespace lumeno::quotes {

class DocumentFinder;

class CriteriaPanel : public QWidget {
    Q_OBJECT
public:
    // `clientButton`: the partner editor gets a button beside it (clientButtonClicked).
    CriteriaPanel(DocumentFinder& finder, int perRow, bool clientButton, QWidget* parent = nullptr);

    forms::FormEditors* editors() const { return m_editors; }
    QComboBox* clientBox() const;
    // Puts a partner's name into the partner editor, as if typed.
    void setClientName(const QString& name);
    // Shows the finder's dates again (after resetDates).
    void showDates();

Q_SIGNALS:
    void submitted(); // Enter in a criterion
    void clientButtonClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchEnter(QWidget* editor);

    DocumentFinder& m_finder;
    forms::FormEditors* m_editors;
};

// Shows `text` over an empty grid.
void showTextWhileEmpty(grid::DataGrid* grid, db::RecordSet& rows, const QString& text);

} // namespace lumeno::quotes
