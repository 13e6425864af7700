#pragma once
// The own company's record (DicComp, the first row by CompID) as the company window edits it:
// the 22 texts, saved together with bound statements, and the two logos, each stored as the
// bytes of an image file or removed after a question. After every write the record that the
// reports print as "企业资料" is read again so that they show the change.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

namespace lumeno {
class Messages;
namespace db {
class Database;
class RecordSet;
} // namespace db
} // namespace lumeno

namespace lumeno::masters {

class CompanyEditor : public QObject {
    Q_OBJECT
public:
    struct Field {
        QString column;
        QString caption;
    };
    enum class Logo { Chinese, English };

    // The text columns, in the order they are written.
    static const QList<Field>& fields();
    static QString logoColumn(Logo logo); // CnCnLogo / CnEnLogo
    static QString removeLogoCaption(Logo logo); // the context menu item
    // What the file chooser offers for a logo.
    static QString imageFilter();

    // `published`: the record the reports read; it is read again after every write (may be null).
    CompanyEditor(db::Database& db, Messages& messages, db::RecordSet* published = nullptr, QObject* parent = nullptr);

    // Reads the record (throws DbError). Without a row the texts are empty; saving creates it.
    void open();
    bool hasRecord() const { return m_compId.isValid() && !m_compId.isNull(); }
    QVariant compId() const { return m_compId; }

    QString value(const QString& column) const { return m_values.value(column); }
    void setValue(const QString& column, const QString& text);
    bool isModified() const { return m_modified; }

    QByteArray logo(Logo logo) const { return m_logos.value(int(logo)); }

    // "确定 &O": writes every text; false (with the message shown) when the database refused.
    bool save();
    // Double click on a logo: chooses an image file and stores its bytes. False when the user
    // cancelled, the file is no readable image, or the database refused.
    bool chooseLogo(Logo logo);
    // Stores the given image bytes as the logo (what chooseLogo does once the file is read).
    bool setLogo(Logo logo, const QByteArray& bytes);
    // The context menu: asks first; false when the user said no or nothing was removed.
    bool removeLogo(Logo logo);

Q_SIGNALS:
    void changed(); // after open and after every write

private:
    void ensureRecord();
    void reopenPublished();

    db::Database& m_db;
    Messages& m_messages;
    db::RecordSet* m_published;
    QVariant m_compId;
    QHash<QString, QString> m_values;
    QHash<int, QByteArray> m_logos;
    bool m_modified = false;
};

} // namespace lumeno::masters
