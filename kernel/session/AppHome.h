#pragma once
// The application home: where the link database, the account sets and the picture files
// live ($LUMENO_HOME, else the user's data folder). First start lays it out.

#include <QDateTime>
#include <QString>

namespace lumeno {

class Messages;

class AppHome {
public:
    explicit AppHome(QString root);
    // $LUMENO_HOME when set, else the platform's per-user application data folder.
    static AppHome resolve();

    QString root() const { return m_root; }
    QString linksFile() const; // Links.db
    QString databaseFolder() const; // Database/
    QString imagesFolder() const; // Images/
    QString defaultAccountSet() const; // Database/Lumeno.db
    QString helpFile() const; // 帮助文件.html

    struct Created {
        bool home = false;
        bool links = false;
        bool accountSet = false;
    };
    // Creates what is missing: the folders (owner only), Links.db with the product data,
    // the skins and one link to the default account set, and that account set from the
    // schema and seed. Throws DbError (or a plain runtime_error) with what could not be made.
    Created ensure();

    // Why the link database cannot be read (the driver's words): a file that is not a database,
    // or one without a table the program reads. Empty when it reads, or when there is none yet.
    QString linksProblem() const;
    // Renames the link database (with its journal files) to "Links.db.damaged-yyyyMMdd-HHmmss"
    // so that ensure() makes a new one; returns the new path. Throws DbError when it cannot.
    QString setLinksAside(const QDateTime& when = QDateTime::currentDateTime()) const;

    static constexpr const char* kDefaultLinkCode = "01";
    static constexpr const char* kDefaultLinkName = "默认帐套";
    static constexpr const char* kDefaultDatabase = "Lumeno.db";

private:
    QString m_root;
};

// At start, before anything reads the link database: a damaged one is explained and, when the
// user agrees, kept aside and replaced by a new one. False when the program cannot go on (the
// user declined, or no new link database could be made; that is shown too).
bool RecoverDamagedLinks(AppHome& home, Messages& messages);

} // namespace lumeno
