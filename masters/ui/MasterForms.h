#pragma once
// The client, supplier and goods pages over the shared list forms, the goods dialog with its
// picture and attachment sheets, the partner chooser drop-down and the partner merge page.

#include "kernel/forms/ui/ListForms.h"

#include <QWidget>

class QButtonGroup;
class QLabel;
class QLineEdit;

namespace lumeno::db {
class RecordSet;
}

namespace lumeno::grid {
class DataGrid;
}

namespace lumeno::masters {

forms::ListForm* createClientList(forms::FormServices services, QWidget* parent);
forms::ListForm* createSupplierList(forms::FormServices services, QWidget* parent);
forms::ListForm* createGoodsList(forms::FormServices services, QWidget* parent);

// The goods dialog: the common dialog plus pictures (in the database or as files) and
// attachments (files chosen, opened with the desktop, removed).
class GoodsDialog : public forms::ListDialog {
    Q_OBJECT
public:
    GoodsDialog(forms::ListController& list, forms::FormServices services, QWidget* parent = nullptr);

    bool databasePictures() const { return m_databaseMode; }
    // the commands behind the picture panels and path buttons (slot 1 or 2)
    void choosePicture(int slot);
    void clearPicture(int slot);
    void choosePicturePath(int slot);
    void clearPicturePath(int slot);
    void chooseAttachment(int slot);
    void openAttachment(int slot);
    void removeAttachment(int slot);
    QLabel* picture(int slot) const { return slot == 1 ? m_picture1 : m_picture2; }

    // The program's folder relative picture paths start from (tests point it elsewhere).
    void setProgramDir(const QString& dir) { m_programDir = dir; }

protected:
    void rowShown() override;

private:
    QWidget* picturesSheet();
    QWidget* attachmentsSheet();
    void showPicture(int slot);

    bool m_databaseMode = false;
    QString m_programDir;
    QLabel* m_picture1 = nullptr;
    QLabel* m_picture2 = nullptr;
    QLineEdit* m_path1 = nullptr;
    QLineEdit* m_path2 = nullptr;
    QLineEdit* m_file1 = nullptr;
    QLineEdit* m_file2 = nullptr;
};

// The drop-down partner chooser of partner combo boxes: search, pick by double click, and the
// two merge entries of its context menu.
class PartnerChooser : public QWidget {
    Q_OBJECT
public:
    PartnerChooser(forms::FormServices services, QWidget* parent = nullptr);
    ~PartnerChooser() override;

    void search(const QString& text);
    db::RecordSet& results() { return *m_results; }
    // The name of the row, or empty (with the message) when the grid is empty.
    QString choose(int row);
    // Drops down below a widget; re-reads its statement first.
    void dropDown(QWidget* below);

Q_SIGNALS:
    void chosen(const QString& clientName);
    void mergeRequested(const QString& searchText);

private:
    forms::FormServices m_services;
    std::unique_ptr<db::RecordSet> m_results;
    QLineEdit* m_text;
    grid::DataGrid* m_grid;
};

// "合并往来": choose the kind, find partners, pick the one that survives and the one that
// goes; every reference moves to the survivor in one transaction.
class MergePartnersPage : public QWidget {
    Q_OBJECT
public:
    MergePartnersPage(forms::FormServices services, const QString& searchText = {}, QWidget* parent = nullptr);
    ~MergePartnersPage() override;

    void setSuppliers(bool on);
    void search(const QString& text);
    db::RecordSet& results() { return *m_results; }
    // Marks the current row as the survivor or as the partner that goes.
    void markSurvivor(int row);
    void markGone(int row);
    QString survivorCode() const { return m_survivor; }
    QString goneCode() const { return m_gone; }
    // Asks, checks the edit right and merges; true when merged.
    bool merge();

private:
    void showDetail(int row);
    void updateChoice();

    forms::FormServices m_services;
    std::unique_ptr<db::RecordSet> m_results;
    bool m_suppliers = false;
    QString m_survivor, m_gone;
    QLineEdit* m_text;
    grid::DataGrid* m_grid;
    QLabel* m_detail;
    QLabel* m_choice;
};

} // namespace lumeno::masters
