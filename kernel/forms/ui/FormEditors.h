#pragma once
// Editors built from their descriptions, bound to a record by column: text, memo, date,
// date and time with its "now" button, number, combo box with its list filled on entry, check.

#include "kernel/forms/RegisterDescriptor.h"

#include <QHash>
#include <QObject>
#include <QVariant>

class QToolButton;
class QWidget;

namespace lumeno::db {
class Database;
}

namespace lumeno::forms {

class FormEditors : public QObject {
    Q_OBJECT
public:
    FormEditors(db::Database& db, const QString& table, QObject* parent = nullptr);

    // Creates the editor of a spec, named after the system's editor naming, parented to `parent`.
    QWidget* create(const EditorSpec& spec, QWidget* parent);
    QWidget* editor(const QString& column) const { return m_editors.value(column); }
    QStringList columns() const { return m_order; }

    void setValue(const QString& column, const QVariant& value);
    QVariant value(const QString& column) const;
    void setReadOnly(const QString& column, bool on);
    // The list of a combo box as it is filled when the box is entered.
    void fillList(const QString& column);

    // Who asks for partner names: the own-partner rights the operator holds.
    struct PartnerRestriction {
        bool ownClients = false;
        bool ownSuppliers = false;
        QString operatorName;
    };
    void setPartnerRestriction(PartnerRestriction restriction) { m_partners = std::move(restriction); }
    // Secret editors show their text on demand only where this is allowed (the edit right).
    void setRevealAllowed(bool allowed);
    bool isRevealed(const QString& column) const;

Q_SIGNALS:
    void edited(const QString& column, const QVariant& value);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    db::Database& m_db;
    QString m_table;
    QHash<QString, QWidget*> m_editors;
    QHash<QString, EditorSpec> m_specs;
    QStringList m_order;
    bool m_loading = false;
    PartnerRestriction m_partners;
    bool m_revealAllowed = false;
    QHash<QString, QToolButton*> m_reveal;
};

} // namespace lumeno::forms
