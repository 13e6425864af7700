#pragma once
// The link database: which account sets exist and how to reach them, the product data, the
// skins and the fallback pictures. Opened per operation and closed again: no connection stays.

#include "kernel/db/Database.h"
#include "kernel/session/AppHome.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace lumeno::shell {

struct LinkRow {
    QString LinksCode;
    QString LinksName;
    QString LinksSetPassWord; // stored hash; empty when the link is not protected
    QString LinksMode; // "SQLite" or "PostgreSQL"
    QString LinksServer;
    int LinksPort = 0;
    QString LinksDB;
    QString LinksUser;
    QString LinksOperator;

    bool isServer() const { return LinksMode == QLatin1String(kModePostgreSQL); }
    static constexpr const char* kModeSQLite = "SQLite";
    static constexpr const char* kModePostgreSQL = "PostgreSQL";
};

struct AppsRow {
    QString SoftName;
    QString Version;
    QString EmitDate;
    QString DBVersion;
    QString LastUser;
    // SoftName + "(通用版)" + " v" + Version + "(" + EmitDate + ")"
    QString title() const;
};

struct SkinRow {
    QString SkinName;
    QString SkinCaption;
    int SkinSelected = -1;
    QString mniName;
};

class LinkStore {
public:
    explicit LinkStore(AppHome home) : m_home(std::move(home)) { }

    const AppHome& home() const { return m_home; }

    QList<LinkRow> links() const; // in LinksCode order
    std::optional<LinkRow> link(const QString& code) const;
    // Inserts or updates by LinksCode; a new password text is hashed, an unchanged hash kept.
    void save(const LinkRow& row, const QString& originalCode = {});
    void remove(const QString& code);
    // The typed link password against the stored hash (exact, case-sensitive).
    bool checkLinkPassword(const QString& code, const QString& typed) const;
    static QString hashLinkPassword(const QString& plain);

    // How to reach the link's account set. SQLite files live in the home's Database folder;
    // a server password is never stored: libpq's password file or the caller supplies it.
    db::ConnectionInfo connectionFor(const LinkRow& row, const QString& serverPassword = {}) const;

    // Rebuilds LinksOperator from the account set: the enabled operators in code order.
    // Throws DbError when the account set cannot be read.
    QStringList refreshUsers(const QString& code, const QString& serverPassword = {});

    AppsRow apps() const;
    void setLastUser(const QString& user);

    QList<SkinRow> skins() const; // in mniName order
    QString selectedSkin() const;
    void selectSkin(const QString& caption);

    // A picture of the Imgs row (ImgsLogo, ImgsLogin, ImgsAboutUs); empty when there is none.
    QByteArray picture(const QString& field) const;

private:
    std::unique_ptr<db::Database> open() const;
    AppHome m_home;
};

} // namespace lumeno::shell
