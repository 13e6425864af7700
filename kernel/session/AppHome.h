#pragma once
// The application home: where the link database, the account sets and the picture files
// live ($LUMENO_HOME, else the user's data folder). First start lays it out.

#include <QString>

namespace lumeno {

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

    static constexpr const char* kDefaultLinkCode = "01";
    static constexpr const char* kDefaultLinkName = "默认帐套";
    static constexpr const char* kDefaultDatabase = "Lumeno.db";

private:
    QString m_root;
};

} // namespace lumeno
