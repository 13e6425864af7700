/*
 * Maps a command target, tab name or window name to an anchor in the shipped HTML help. It does
 * this through one lazily built hash and a few fallbacks tried in turn. One fallback uses the
 * command catalogue to turn a tab name into the target that opens it. helpAnchors lists every
 * anchor the hash can give plus the fixed ones. anchorsDefinedIn and shippedHelpDocument let that
 * list be compared with the anchors the document really defines.
 */
#include "shell/model/HelpTopics.h"

#include "shell/model/Commands.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>

namespace lumeno::shell {

namespace {

// Command targets, prefixes of parameterised targets ("import:4") and windows' own names.
const QHash<QString, QString>& table()
{
    // Built on the first call only; a function-local static is initialised once even when callers
    // race.
    static const QHash<QString, QString> topics = [] {
        const std::pair<const char*, const char*> rows[] = {
            // business forms
            {"TfrmQuote", "quotes"},
            {"TfrmSeachQuote", "quote-search"},
            {"TfrmChooseGoodsForBill", "quotes"},
            {"TfrmFjCalc", "buildup"},
            {"TfrmKeTi", "buildup"},
            {"TfrmKeTiType", "buildup"},
            {"TfrmPact", "contracts"},
            {"TfrmSeachPact", "contract-search"},
            {"TfrmPactWarning", "contract-warnings"},
            {"TfrmSample", "samples"},
            {"TfrmSeachSample", "samples"},
            {"TfrmSend", "dispatch"},
            {"TfrmPrivateCar", "car-use"},
            {"TfrmLeave", "leave"},
            {"TfrmTravel", "travel"},
            {"TfrmContactLetter", "letters"},
            {"TfrmEAD", "cards-labels"},
            {"TfrmLabel", "cards-labels"},
            {"TfrmCheck", "cheques"},
            {"TfrmPayAndRec", "income-expense"},
            {"TfrmSignInvoice", "invoices"},
            {"TfrmWriteOffsBill", "write-offs"},
            {"TfrmStockList", "purchase"},
            // master data
            {"TfrmGoods", "goods"},
            {"TfrmClient", "partners"},
            {"TfrmSupplier", "partners"},
            {"TfrmChooseClientOrSupplier", "partners"},
            {"TfrmMergeClientOrSupplier", "partners"},
            {"TfrmCompany", "company"},
            {"typeDict", "dictionaries"},
            {"otherDict", "dictionaries"},
            {"TfrmPostalArea", "dictionaries"},
            {"TfrmBankAccount", "dictionaries"},
            // administration
            {"TfrmPassWord", "operators"},
            {"TfrmOperatorMng", "operators"},
            {"changeOperator", "operators"},
            {"TfrmAccount", "account"},
            {"TfrmBillSet", "bill-settings"},
            {"TfrmGridStyle", "grid-style"},
            {"TfrmLog", "log"},
            {"TfrmAppSet", "account"},
            {"TfrmFormStyle", "main"},
            {"TfrmAboutUs", "main"},
            {"helpFile", "main"},
            // reports, exchange, maintenance
            {"TfrmRPDesigner", "designer"},
            {"TfrmFr3Mng", "report-manager"},
            {"import", "exchange"},
            {"TfrmBackupDataBase", "backup"},
            {"compactDatabase", "compact"},
            {"TfrmClearData", "clear"},
            {"TfrmSqlMng", "console"},
            // windows opened from within forms, and those before the main window
            {"TfrmImport", "exchange"},
            {"TfrmChooseAuthorityForLog", "log"},
            {"TfrmOther", "dictionaries"},
            {"TfrmType", "dictionaries"},
            {"TfrmUnknownGoods", "quotes"},
            {"TfrmExpression", "designer"},
            {"TfrmPageSettings", "designer"},
            {"TfrmLinks", "links"},
            {"TfrmLoginSetPassWord", "links"},
            {"TfrmLogin", "login"},
            {"TfrmMain", "main"},
        };
        QHash<QString, QString> h;
        // Each key appears once in the list; QHash::insert would keep the later value if one
        // repeated.
        for (const auto& [key, anchor] : rows)
            h.insert(QString::fromLatin1(key), QString::fromLatin1(anchor));
        return h;
    }();
    return topics;
}

QString targetOfTab(const QString& tabName)
{
    // The first command in catalogue order with that tab name wins; commands without a tab are
    // skipped.
    for (const Command& c : mainCommands())
        if (!c.tabName.isEmpty() && c.tabName == tabName)
            return c.target;
    return {};
}

} // namespace

QString helpAnchor(const QString& key)
{
    if (key.isEmpty())
        return {};
    const QHash<QString, QString>& t = table();
    if (const auto it = t.constFind(key); it != t.constEnd())
        return *it;
    // A parameterised target uses the part before its first colon: "import:4" looks up "import"
    // and gives "exchange". A colon at position 0 does not count as a separator.
    if (const qsizetype colon = key.indexOf(u':'); colon > 0)
        return t.value(key.left(colon));
    // A tab name is turned into the target that opens it and resolved again; target != key keeps
    // this from recursing on the same key. Failing that, the loop below swaps a prefix for "Tfrm":
    // "TsSeachPrivateCar" becomes TfrmPrivateCar ("car-use"), and "frmCompany" gives "company".
    // TsSeach is tried before Ts, so "TsSeachQuote" maps to TfrmQuote ("quotes") rather than
    // TfrmSeachQuote. The first prefix that fits answers, even when the hash has nothing for it.
    if (const QString target = targetOfTab(key); !target.isEmpty() && target != key)
        return helpAnchor(target);
    // a register's own search page, a page opened by another form, a window named after its form
    for (const char* prefix : {"TsSeach", "TsSearch", "Ts", "frm"})
        if (key.startsWith(QLatin1String(prefix)) && key.size() > qsizetype(qstrlen(prefix)))
            return t.value(QStringLiteral("Tfrm") + key.mid(qstrlen(prefix)));
    return {};
}

QString defaultHelpAnchor()
{
    // helpAnchors lists this one too, so the document must define it.
    return QStringLiteral("main");
}

QStringList helpAnchors()
{
    // values() repeats anchors shared by several keys ("partners" four times, "main" also from the
    // table). Sorting gives a fixed order, which hash order does not, and removeDuplicates then
    // leaves each anchor once.
    QStringList anchors = table().values();
    anchors << defaultHelpAnchor() << QStringLiteral("welcome");
    anchors.sort();
    anchors.removeDuplicates();
    return anchors;
}

QStringList anchorsDefinedIn(const QString& html)
{
    // Matches only a double-quoted name written as the tag's first attribute: <a name="quotes">
    // gives quotes, while an id attribute or a single-quoted name is not found.
    static const QRegularExpression anchor(QStringLiteral(R"re(<a\s+name="([^"]+)")re"));
    QStringList names;
    for (auto it = anchor.globalMatch(html); it.hasNext();)
        names << it.next().captured(1);
    return names;
}

QString shippedHelpDocument()
{
    // Read from the program's Qt resources; a resource that cannot be opened gives an empty string
    // rather than an error.
    QFile f(QStringLiteral(":/lumeno/help/帮助文件.html"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

} // namespace lumeno::shell
