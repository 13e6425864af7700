/*
 * Fills an account set with generated rows through prepared inserts whose values are bound by
 * position. It writes the missing type-dictionary entries first, then goods, then clients and
 * suppliers, then quotes and contracts with their items, components, payments, warnings and cost
 * build-ups, and last a set of rows for each register. Each stage runs in its own transaction and
 * numbers its codes after the highest ID already stored (or, for partners, after the row count),
 * so a second run adds to the data instead of clashing with it. Goods and client codes gathered by
 * the early stages feed the random choices of the quote stage. One QRandomGenerator seeded from
 * the options drives every random value, and all dates count back from the current day.
 */
#include "tools/datagen/DemoData.h"

#include "kernel/db/Database.h"
#include "kernel/db/DbError.h"
#include "kernel/db/Query.h"
#include "quotes/buildup/model/BuildUpCalculator.h"
#include "reports/words/CnWords.h"

#include <QDate>
#include <QDateTime>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>

#include <array>
#include <cmath>

namespace lumeno::datagen {

using namespace lumeno::db;

namespace {

// One entry of the type dictionary: its group, its code and its display name. In the table below,
// a four-character code begins with the two-character code of an entry of the same group, as
// "0101" follows "01".
struct TypeRow {
    const char* group;
    const char* code;
    const char* name;
};

// An entry is written only where its pair of group and code is not yet in DicType, so running the
// generator again adds no duplicates.
constexpr TypeRow kTypes[] = {
    {"商品", "01", "配电柜"},
    {"商品", "0101", "低压配电柜"},
    {"商品", "0102", "高压开关柜"},
    {"商品", "02", "电缆桥架"},
    {"商品", "0201", "槽式桥架"},
    {"商品", "0202", "梯式桥架"},
    {"商品", "03", "元器件"},
    {"商品", "0301", "断路器"},
    {"商品", "0302", "接触器"},
    {"商品", "0303", "互感器"},
    {"客户", "01", "华东地区"},
    {"客户", "0101", "上海"},
    {"客户", "0102", "江苏"},
    {"客户", "02", "华南地区"},
    {"客户", "0201", "广东"},
    {"供应商", "01", "元器件供应商"},
    {"供应商", "02", "钣金加工"},
    {"壳体", "01", "标准壳体"},
};

// These are parallel arrays: one random index k selects the type, name, spec and unit of the same
// kind of goods. All four must therefore keep the same length and order.
constexpr std::array kGoodsTypes = {"0101", "0102", "0201", "0202", "0301", "0302", "0303"};
constexpr std::array kGoodsNames = {"低压配电柜", "高压开关柜", "槽式桥架", "梯式桥架", "塑壳断路器", "交流接触器", "电流互感器"};
constexpr std::array kSpecs = {"800x600x2200", "1000x800x2200", "200x100", "300x150", "3P 250A", "3P 95A", "0.5级 600/5"};
constexpr std::array kUnits = {"台", "台", "米", "米", "只", "只", "只"};
// These are pools that pick() and modulo indexing cycle through; the size of each sets how often
// its values repeat across rows.
constexpr std::array kCities = {"上海", "苏州", "无锡", "杭州", "广州", "深圳", "南京", "宁波"};
constexpr std::array kTrades = {"电气", "机电", "电力工程", "自动化", "配电设备", "建设", "能源", "智能科技"};
constexpr std::array kPeople = {"张伟", "王芳", "李娜", "刘洋", "陈静", "杨帆", "赵磊", "黄敏"};

// Wraps one prepared INSERT that is bound and executed once per row. When a returned key is asked
// for and the connection is PostgreSQL, the statement's RETURNING clause supplies the new key.
// Otherwise the clause is cut off before preparing and the driver's last insert ID is returned, so
// callers get a key on both engines.
class Inserter {
public:
    Inserter(Database& db, const QString& sql, bool returning)
        : m_db(db)
        , m_query(db.connection())
        , m_returning(returning && db.engine() == Engine::PostgreSQL)
        , m_sql(sql)
    {
        // section() keeps everything before " RETURNING ": "INSERT ... VALUES (?, ?) RETURNING
        // QuosItemID" becomes "INSERT ... VALUES (?, ?)". A statement without the clause passes
        // unchanged. A failed prepare throws DbError carrying the statement text.
        if (!m_query.prepare(m_returning ? sql : sql.section(QStringLiteral(" RETURNING "), 0, 0)))
            throw DbError(m_query.lastError().text(), sql);
    }
    // Binds the values in list order, each first converted by the database's dialect, and throws
    // DbError with the statement text if execution fails. Returns the first column of the
    // RETURNING row, a null QVariant when no row came back, or lastInsertId().
    QVariant run(const QVariantList& values)
    {
        for (int i = 0; i < values.size(); ++i)
            m_query.bindValue(i, m_db.dialect().toDb(values[i]));
        if (!m_query.exec())
            throw DbError(m_query.lastError().text(), m_sql);
        if (m_returning)
            return m_query.next() ? m_query.value(0) : QVariant();
        return m_query.lastInsertId();
    }

private:
    Database& m_db;
    QSqlQuery m_query;
    bool m_returning;
    QString m_sql;
};

// Returns the largest value of idColumn, or 0 for an empty table, so codes built as base + i
// continue after the existing rows. The table and column names are pasted into the SQL text.
qint64 nextNumber(Database& db, const QString& table, const QString& idColumn)
{
    return db.scalar(QStringLiteral("SELECT COALESCE(MAX(%1), 0) FROM %2").arg(idColumn, table)).toLongLong();
}

// An insert of the named columns, prepared once.
class RowInserter {
public:
    // Builds "INSERT INTO table (a, b, c) VALUES (?,?,?)" with one placeholder per column, so
    // run() must receive its values in the order of columns. It never asks for a returned key.
    RowInserter(Database& db, const QString& table, const QStringList& columns)
        : m_ins(db,
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(table, columns.join(QStringLiteral(", ")), QStringList(columns.size(), QStringLiteral("?")).join(u',')),
            false)
    {
    }
    void run(const QVariantList& values) { m_ins.run(values); }

private:
    Inserter m_ins;
};

// Appends a seven-digit zero-padded number to the prefix: docCode("DYC", 123) gives "DYC0000123".
// Numbers longer than seven digits are not cut.
QString docCode(const char* prefix, qint64 n)
{
    return QString::fromLatin1(prefix) + QStringLiteral("%1").arg(n, 7, 10, QChar(u'0'));
}

// Cycles through a list by index, taking i modulo N. With the eight cities, pick(kCities, 9)
// returns the second entry; all rows whose index has the same remainder share a value.
template <size_t N> QString pick(const std::array<const char*, N>& list, qint64 i)
{
    return QString::fromUtf8(list[size_t(i) % N]);
}

constexpr std::array kDepts = {"销售部", "技术部", "生产部", "财务部", "采购部"};
constexpr std::array kPositions = {"工程师", "销售经理", "技术员", "会计", "采购员"};
constexpr std::array kBanks = {"华信商业银行苏州高新区支行", "杭州银行城西支行", "招商银行上海分行", "建设银行无锡分行"};
constexpr std::array kCompanies = {"杭州电力工程有限公司", "苏州机电设备有限公司", "无锡自动化有限公司", "上海配电设备有限公司"};
constexpr std::array kUses = {"货款", "运费", "差旅费", "材料款", "服务费"};
constexpr std::array kMaterials = {"冷轧钢板", "铜排", "绝缘子", "螺栓", "喷塑粉"};

// A row or a document with its lines in every register, so that each register, its search and
// its print menu have something to show: car use, consignments, cheques, letters, invoice
// sign-offs, income and expense, leave, travel, purchase requests, samples, write-offs,
// labels and employee cards. Returns the number of header rows written.
qint64 addRegisterRows(Database& db, int rows, QRandomGenerator& rng, const QDate& today)
{
    auto next
        = [&](const char* table, const char* id) { return nextNumber(db, QString::fromLatin1(table), QString::fromLatin1(id)); };
    // Each register's base is read before the transaction opens. The header rows below are
    // numbered base + i, with i starting at 1.
    const qint64 car0 = next("TPrivateCar", "PCarID"), send0 = next("TSend", "SendID"), check0 = next("TCheck", "PjID"),
                 letter0 = next("TContactLetter", "CLID"), invoice0 = next("TSignInvoice", "SiID"),
                 payRec0 = next("TPayAndRec", "PrID"), leave0 = next("TLeave", "LID"), travel0 = next("TTravel", "TID"),
                 stock0 = next("TStockList", "SlID"), sample0 = next("TSample", "SpID"),
                 writeOff0 = next("TWriteOffsBill", "WobID"), card0 = next("TEAD", "EadID");
    const QString admin = QStringLiteral("Admin");
    // All thirteen header tables and their line tables are written in this one transaction, which
    // is committed after the last row. An exception from any insert leaves the commit unreached.
    Transaction tx(db);
    RowInserter car(db, QStringLiteral("TPrivateCar"),
        {"PCarCode", "PCarDate", "PCarMaker", "PCarType", "PCarDept", "PCarDestination", "PCarPlate"});
    RowInserter send(db, QStringLiteral("TSend"),
        {"SendCode", "SendDate", "SendMaker", "SendType", "SendComp", "SendGoods", "SendNumber", "SendNo", "SendJjComp",
            "SendJjCountry", "SendSjComp", "SendSjPerson", "SendSjCountry"});
    RowInserter check(db, QStringLiteral("TCheck"),
        {"PjACode", "PjDate", "PjMaker", "PjType", "PjMoney", "PjCnMoney", "PjUse", "PjFkComp", "PjFkBank", "PjSkComp",
            "PjSkBank"});
    RowInserter letter(
        db, QStringLiteral("TContactLetter"), {"CLCode", "CLDate", "CLMaker", "CLType", "CLfhDepart", "CLTheme", "CLSubject"});
    RowInserter invoice(db, QStringLiteral("TSignInvoice"),
        {"SiCode", "SiDate", "SiMaker", "SiComp", "SiType", "SiInvoiceAmount", "SiDeliveryDate", "SiCouriers", "SiSalesman",
            "SiPeriod", "SiResult"});
    RowInserter invoiceLine(
        db, QStringLiteral("TSignInvoices"), {"SiCode", "SisInvNo", "SisInvDate", "SisInvMoney", "SisInvTax", "SisInvTotal"});
    RowInserter payRec(
        db, QStringLiteral("TPayAndRec"), {"PrCode", "PrDate", "PrMaker", "POrR", "PrComp", "PrResponsiDept", "PrReason"});
    RowInserter payRecLine(db, QStringLiteral("TPayAndRecs"), {"PrCode", "PrsSummary", "PrsMoney"});
    RowInserter leave(db, QStringLiteral("TLeave"),
        {"LCode", "LDate", "LMaker", "LType", "LName", "LDept", "LBeginTime", "LEndTime", "LDayAmount", "LCardID", "LSubject"});
    RowInserter travel(db, QStringLiteral("TTravel"),
        {"TCode", "TDate", "TMaker", "TType", "TName", "TDept", "TBeginTime", "TEndTime", "TDayAmount", "TCardID", "TSubject"});
    RowInserter stock(db, QStringLiteral("TStockList"), {"SlCode", "SlDate", "SlMaker", "SlType", "SlDept", "SlRequiredDate"});
    RowInserter stockLine(
        db, QStringLiteral("TStockLists"), {"SlCode", "SlsGoodsName", "SlsGoodsUnits", "SlsAmount", "SlsPrice", "SlsMoney"});
    RowInserter sample(db, QStringLiteral("TSample"),
        {"SpCode", "SpDate", "SpMaker", "SpComp", "SpGoodsName", "SpAmount", "SpPrice", "SpMoney", "SpType", "SpRequiredDate"});
    RowInserter writeOff(db, QStringLiteral("TWriteOffsBill"),
        {"WobACode", "WobDate", "WobMaker", "WobSCode", "WobType", "WobComp", "WobBillDate", "WobBillDeliveryDate", "WobBillType",
            "WobBillOperation", "WobBillEstate", "WobWriteOffs", "WobWriteOffsDate", "WobCloseMen", "WobCloseDate"});
    RowInserter card(db, QStringLiteral("TEAD"), {"EadCardID", "EadName", "EadDept", "EadPosition", "EadJoinDate"});
    RowInserter label(db, QStringLiteral("TLabel"), {"LbText01", "LbText02", "LbText03", "LbText04", "LbDate01"});

    // Each pass writes one header row in each of the thirteen header tables, plus one to three
    // invoice lines, two income and expense lines and three purchase lines. The random date falls
    // from 0 to 364 days before today.
    for (qint64 i = 1; i <= rows; ++i) {
        const QDate date = today.addDays(-qint64(rng.bounded(365)));
        const QString person = pick(kPeople, i), dept = pick(kDepts, i), company = pick(kCompanies, i);
        // (100 + a value in [0, 2000000)) / 10 gives 10.0 up to 200009.9, always with one decimal
        // place.
        const double money = double(100 + rng.bounded(2000000)) / 10.0;
        // 10000 + i % 89999 keeps the plate number at five digits, from 10000 to 99998.
        car.run({docCode("DYC", car0 + i), date, admin, QStringLiteral("公务用车"), dept, pick(kCities, i),
            QStringLiteral("沪A%1").arg(10000 + i % 89999)});
        send.run({docCode("DJS", send0 + i), date, admin, QStringLiteral("样品"), QStringLiteral("顺丰速运"),
            QStringLiteral("样品%1").arg(i), 1 + i % 5, QStringLiteral("SF%1").arg(7100000 + i), QStringLiteral("本公司"),
            QStringLiteral("中国"), company, person, QStringLiteral("中国")});
        // the amount in words as the cheque form fills it in (the cheque prints what is stored)
        check.run({docCode("DPJ", check0 + i), date, admin, QStringLiteral("转账支票"), money, reports::FloatToCnMoney(money),
            pick(kUses, i), QStringLiteral("青岚机电设备有限公司"), pick(kBanks, i), company, pick(kBanks, i + 1)});
        letter.run({docCode("DLL", letter0 + i), date, admin, QStringLiteral("内部函件"), dept,
            QStringLiteral("交货计划调整（%1）").arg(i), QStringLiteral("客户要求提前交货")});
        const QString invoiceCode = docCode("DFP", invoice0 + i);
        // One to three invoices, chosen by i % 3: i = 5 gives 3. The header's invoice amount field
        // holds this count, and the loop writes that many lines.
        const int invoices = 1 + int(i % 3);
        invoice.run({invoiceCode, date, admin, company, QStringLiteral("增值税专用发票"), invoices, date, person,
            pick(kPeople, i + 1), QStringLiteral("%1年%2月").arg(date.year()).arg(date.month(), 2, 10, QChar(u'0')),
            i % 3 ? QStringLiteral("已签收") : QStringLiteral("待签收")});
        for (int l = 1; l <= invoices; ++l) {
            const double net = double(1000 + rng.bounded(100000)) / 10.0;
            // Line amounts use a 13% tax: a net of 100.0 stores a tax of 13.0 and a total of
            // 113.0. The invoice number joins 10000000 + i % 89999999 with the line number.
            invoiceLine.run({invoiceCode, QStringLiteral("%1%2").arg(10000000 + i % 89999999).arg(l), date.addDays(-2), net,
                net * 0.13, net * 1.13});
        }
        const QString payRecCode = docCode("DSZ", payRec0 + i);
        payRec.run(
            {payRecCode, date, admin, i % 2 ? QStringLiteral("付款") : QStringLiteral("收款"), company, dept, pick(kUses, i)});
        for (int l = 1; l <= 2; ++l)
            payRecLine.run({payRecCode, pick(kUses, i + l), double(100 + rng.bounded(50000)) / 10.0});
        // Leave and travel start the day after the document date at 08:30. The end is days - 1
        // days later plus nine hours, so days = 2 ends at 17:30 on the next day; days cycles from
        // 1 to 4 with i.
        const QDateTime from(date.addDays(1), QTime(8, 30));
        const int days = 1 + int(i % 4);
        // The same card ID goes into the leave and travel rows and into the employee card written
        // below, so those rows point at a card that exists.
        const QString cardId = QStringLiteral("QL%1").arg(card0 + i, 5, 10, QChar(u'0'));
        leave.run({docCode("DQJ", leave0 + i), date, admin, QStringLiteral("年假"), person, dept, from,
            from.addDays(days - 1).addSecs(9 * 3600), double(days), cardId, QStringLiteral("探亲")});
        travel.run({docCode("DCC", travel0 + i), date, admin, QStringLiteral("客户拜访"), person, dept, from,
            from.addDays(days - 1).addSecs(9 * 3600), double(days), cardId, QString(QStringLiteral("拜访") + company)});
        const QString stockCode = docCode("DSG", stock0 + i);
        stock.run({stockCode, date, admin, QStringLiteral("生产物料"), QStringLiteral("生产部"), date.addDays(14)});
        // The purchase lines order 5, 10 and 15 pieces, each at a random price of 10.0 to 509.9,
        // and store quantity times price as the money.
        for (int l = 1; l <= 3; ++l) {
            const double amount = 5.0 * l, price = double(100 + rng.bounded(5000)) / 10.0;
            stockLine.run({stockCode, pick(kMaterials, i + l), QStringLiteral("件"), amount, price, amount * price});
        }
        // A sample costs 100.0 to 2099.9 each, and two are ordered.
        const double samplePrice = double(1000 + rng.bounded(20000)) / 10.0;
        sample.run({docCode("DYP", sample0 + i), date, admin, company, QStringLiteral("控制柜样品"), 2.0, samplePrice,
            2.0 * samplePrice, QStringLiteral("打样"), date.addDays(20)});
        // open, written off and closed registrations by turns
        const int stage = int(i % 3);
        // This null still carries the QDate type; it is used where a date is absent, so the bound
        // parameter keeps a date type instead of being an untyped null.
        const QVariant noDate(QMetaType::fromType<QDate>());
        writeOff.run({docCode("DHX", writeOff0 + i), date, admin, QStringLiteral("SH%1").arg(writeOff0 + i, 6, 10, QChar(u'0')),
            QStringLiteral("送货回单"), company, date.addDays(-3), date.addDays(-2), QStringLiteral("送货单"), person,
            stage == 0 ? QStringLiteral("单据未回") : QStringLiteral("单据已回"), stage ? QVariant(admin) : QVariant(),
            stage ? QVariant(date.addDays(5)) : noDate, stage == 2 ? QVariant(admin) : QVariant(),
            stage == 2 ? QVariant(QDateTime(date.addDays(9), QTime(16, 30))) : QVariant(QMetaType::fromType<QDateTime>())});
        card.run({QStringLiteral("QL%1").arg(card0 + i, 5, 10, QChar(u'0')), person, dept, pick(kPositions, i),
            date.addYears(-int(1 + i % 8))});
        label.run({QStringLiteral("配电柜 PDG-%1").arg(i, 3, 10, QChar(u'0')), QStringLiteral("规格：800×600×2200"),
            QString(QStringLiteral("客户：") + company), QStringLiteral("箱号 %1").arg(i), date});
    }
    tx.commit();
    // Each of the thirteen header tables gets one row per pass, and the line tables are not
    // counted: rows = 50 reports 650.
    return 13LL * rows;
}

} // namespace

// Runs the stages in order: types, goods, clients, quotes, then registers. A stage whose count is
// zero is skipped. progress is optional; say() calls it with one line after each finished stage.
DemoCounts generateDemoData(Database& db, const DemoOptions& o, const std::function<void(const QString&)>& progress)
{
    DemoCounts counts;
    QRandomGenerator rng(o.seed);
    auto say = [&](const QString& text) {
        if (progress)
            progress(text);
    };
    // today is read once, so every stage counts its dates back from the same day.
    const QDate today = QDate::currentDate();

    {
        Transaction tx(db);
        // Looks each pair up before inserting it; counts.types counts only the pairs added in this
        // run.
        for (const TypeRow& t : kTypes) {
            if (db.scalar(QStringLiteral("SELECT count(*) FROM DicType WHERE TypeGroup = ? AND TypeCode = ?"),
                      {QString::fromUtf8(t.group), QString::fromLatin1(t.code)})
                    .toInt()
                > 0)
                continue;
            db.insert(QStringLiteral("DicType"),
                {{QStringLiteral("TypeGroup"), QString::fromUtf8(t.group)},
                    {QStringLiteral("TypeCode"), QString::fromLatin1(t.code)},
                    {QStringLiteral("TypeName"), QString::fromUtf8(t.name)}});
            ++counts.types;
        }
        tx.commit();
    }

    // The goods codes the quotes draw from, kept to the first 5000 to bound memory.
    QStringList goodsCodes;
    if (o.goods > 0) {
        const qint64 base = nextNumber(db, QStringLiteral("TGoods"), QStringLiteral("GoodsID"));
        Transaction tx(db);
        Inserter ins(db,
            QStringLiteral("INSERT INTO TGoods (GoodsCode, GoodsName, GoodsType, GoodsSpec, GoodsModel, GoodsUnits, "
                           "GoodsQDPrice, GoodsInPrice) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
            false);
        // This row list is reused for every insert, and all eight slots are overwritten on each
        // pass.
        QVariantList row(8);
        QVector<QString> names, types, specs, units, models;
        for (size_t k = 0; k < kGoodsTypes.size(); ++k) {
            names << QString::fromUtf8(kGoodsNames[k]);
            types << QString::fromLatin1(kGoodsTypes[k]);
            specs << QString::fromUtf8(kSpecs[k]);
            units << QString::fromUtf8(kUnits[k]);
        }
        // The models M0 to M96 are assigned by i % 97.
        for (int m = 0; m < 97; ++m)
            models << QStringLiteral("M%1").arg(m);
        for (int i = 1; i <= o.goods; ++i) {
            const int k = int(rng.bounded(quint32(kGoodsTypes.size())));
            // The selling price runs from 10.0 to 5009.9; the purchase price is 70% of it.
            const double price = double(100 + rng.bounded(50000)) / 10.0;
            // The code is base + i, padded with zeros to eight digits behind "DG": base 41 and i =
            // 1 give "DG00000042". A number longer than eight digits is kept whole.
            QString code = QString::number(base + i);
            code.prepend(QString(qMax(0, 8 - int(code.size())), u'0'));
            code.prepend(QStringLiteral("DG"));
            row[0] = code;
            row[1] = names[k];
            row[2] = types[k];
            row[3] = specs[k];
            row[4] = models[i % 97];
            row[5] = units[k];
            row[6] = price;
            row[7] = price * 0.7;
            ins.run(row);
            if (goodsCodes.size() < 5000)
                goodsCodes << code;
        }
        tx.commit();
        counts.goods = o.goods;
        say(QStringLiteral("goods: %1").arg(o.goods));
    }
    // When this run added no goods, the quotes draw from the first 5000 goods already stored, in
    // GoodsID order.
    if (goodsCodes.isEmpty()) {
        Query q(db, QStringLiteral("SELECT GoodsCode FROM TGoods ORDER BY GoodsID") + db.dialect().limit(5000));
        q.exec();
        while (q.next())
            goodsCodes << q.value(0).toString();
    }

    QStringList clientCodes;
    if (o.clients > 0) {
        // Partners are numbered after the current row count of TClient, not after the highest ID.
        const qint64 base = db.scalar(QStringLiteral("SELECT count(*) FROM TClient")).toLongLong();
        Transaction tx(db);
        Inserter ins(db,
            QStringLiteral("INSERT INTO TClient (ClientCode, ClientFlag, ClientName, ClientType, ClientContact, "
                           "ClientTel, ClientAddress, ClientSalesman) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
            false);
        for (int i = 1; i <= o.clients; ++i) {
            // Even i become suppliers with "DS" codes and odd i become clients with "DC" codes,
            // both padded to six digits: base 10 and i = 3 give "DC000013". Only clients enter
            // clientCodes.
            const bool supplier = i % 2 == 0;
            const qint64 n = base + i;
            const QString city = QString::fromUtf8(kCities[rng.bounded(quint32(kCities.size()))]);
            const QString trade = QString::fromUtf8(kTrades[rng.bounded(quint32(kTrades.size()))]);
            const QString code = QString(supplier ? QStringLiteral("DS") : QStringLiteral("DC"))
                + QStringLiteral("%1").arg(n, 6, 10, QChar(u'0'));
            static const char* const clientTypes[] = {"0101", "0102", "0201"};
            // Supplier types alternate between "01" and "02" by n % 2, and clients cycle through
            // three region codes by n % 3. All five codes are entries of kTypes in the matching
            // group.
            const QString type = supplier ? QStringLiteral("0%1").arg(1 + n % 2) : QString::fromLatin1(clientTypes[n % 3]);
            const QString name = city + trade + QStringLiteral("有限公司%1").arg(n);
            const QString address = city + QStringLiteral("市工业园区%1号").arg(n % 300 + 1);
            ins.run({code, supplier ? QStringLiteral("供应商") : QStringLiteral("客户"), name, type,
                QString::fromUtf8(kPeople[n % kPeople.size()]), QStringLiteral("021-6%1").arg(1000000 + n % 8999999), address,
                QStringLiteral("Admin")});
            if (!supplier && clientCodes.size() < 5000)
                clientCodes << code;
        }
        tx.commit();
        counts.clients = o.clients;
        say(QStringLiteral("clients and suppliers: %1").arg(o.clients));
    }
    // When this run added no partners, up to 5000 codes are read from TClient in code order;
    // supplier rows are included.
    if (clientCodes.isEmpty()) {
        Query q(db, QStringLiteral("SELECT ClientCode FROM TClient ORDER BY ClientCode") + db.dialect().limit(5000));
        q.exec();
        while (q.next())
            clientCodes << q.value(0).toString();
    }

    if (o.quotes > 0) {
        // Quotes pick random goods and clients, so both lists must hold at least one code.
        // Otherwise this throws before the quote transaction writes anything.
        if (clientCodes.isEmpty() || goodsCodes.isEmpty())
            throw DbError(QStringLiteral("quotes need goods and clients: add --goods and --clients"));
        const qint64 base = nextNumber(db, QStringLiteral("TQuo"), QStringLiteral("QuoID"));
        Transaction tx(db);
        Inserter head(db,
            QStringLiteral("INSERT INTO TQuo (QuoFlag, QuoACode, QuoType, QuoTitle, BillClientCode, QuoDate, QuoVDate, "
                           "QuoCoin, QuoCoinSign, QuoMoney, QuoOperation, Quoter, QuoMaker, QuoEstate, QuoClientContact, "
                           "QuoClientContactMP, QuoClientTel, QuoParagraph01) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            false);
        // a contract's payments and warnings: two of each, one warning due on the day of the data
        Inserter payment(db,
            QStringLiteral("INSERT INTO TPactPAndRs (QuoACode, PprACode, PprDate, PprMaker, PprAuditor, PprAuditDate, PprType, "
                           "PprCoin, PprCoinSign, PprPayMode, PprSJMoney, PprPJMoney, PprSCode, PprBankName, PprBankAccount, "
                           "PprBankNo, PprMemo) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            false);
        Inserter warning(db,
            QStringLiteral("INSERT INTO TPactWarning (PwACode, QuoACode, PwType, PwBDate, PwEDate, PwTitle, PwOverAll, "
                           "PwFinish, PwDept, PwDeptMen, PwProcess, PwMaker, PwDate, PwContent) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            false);
        const QVariant noDate(QMetaType::fromType<QDate>());
        // One statement serves both items and components. Through RETURNING on PostgreSQL, or
        // lastInsertId elsewhere, it yields each item's key, which that item's components store as
        // their ItemID.
        Inserter line(db,
            QStringLiteral("INSERT INTO TQuos (QuosACode, ItemID, QuosShowID, BillGoodsCode, QuosGoodsName, QuosPrice, "
                           "QuosNumber, QuosMoney) VALUES (?, ?, ?, ?, ?, ?, ?, ?) RETURNING QuosItemID"),
            true);
        for (int i = 1; i <= o.quotes; ++i) {
            // Every fourth quote, where i is divisible by 4, is a contract with a "DHT" code; the
            // rest are quotes with "DBJ" codes. Both are padded to seven digits.
            const bool contract = i % 4 == 0;
            const qint64 n = base + i;
            const QString code
                = (contract ? QStringLiteral("DHT") : QStringLiteral("DBJ")) + QStringLiteral("%1").arg(n, 7, 10, QChar(u'0'));
            const QDate date = today.addDays(-qint64(rng.bounded(365)));
            double total = 0;
            // Items are written before the head because the head's QuoMoney is the total of the
            // top-level items' price times quantity; component amounts are not added to that
            // total.
            for (int l = 1; l <= o.lines; ++l) {
                const QString goods = goodsCodes[rng.bounded(quint32(goodsCodes.size()))];
                const double price = double(1000 + rng.bounded(200000)) / 10.0;
                // The quantity is a whole number from 1 to 20.
                const double qty = 1 + rng.bounded(20);
                total += price * qty;
                // ItemID 0 marks a top-level item, and QuosShowID holds its position l.
                const QVariant itemId = line.run({code, 0, l, goods, QStringLiteral("项目%1").arg(l), price, qty, price * qty});
                ++counts.lines;
                for (int c = 1; c <= o.components; ++c) {
                    const QString part = goodsCodes[rng.bounded(quint32(goodsCodes.size()))];
                    const double cp = double(100 + rng.bounded(20000)) / 10.0;
                    const double cq = 1 + rng.bounded(6);
                    line.run({code, itemId, c, part, QStringLiteral("构件%1").arg(c), cp, cq, cp * cq});
                    ++counts.lines;
                }
            }
            head.run({contract ? QStringLiteral("合同") : QStringLiteral("报价单"), code,
                contract ? QStringLiteral("销售合同") : QStringLiteral("常规报价"), QStringLiteral("配电工程%1").arg(n),
                clientCodes[rng.bounded(quint32(clientCodes.size()))], date, date.addDays(30), QStringLiteral("人民币"),
                QStringLiteral("￥"), total, QString::fromUtf8(kPeople[n % kPeople.size()]),
                QString::fromUtf8(kPeople[(n + 3) % kPeople.size()]), QStringLiteral("Admin"),
                contract ? QStringLiteral("执行中") : QStringLiteral("跟进中"),
                contract ? QString::fromUtf8(kPeople[(n + 5) % kPeople.size()]) : QString(),
                contract ? QStringLiteral("139%1").arg(10000000 + n % 89999999) : QString(),
                contract ? QStringLiteral("021-5%1").arg(1000000 + n % 8999999) : QString(),
                contract ? QStringLiteral(
                    "一、供方按图纸及技术协议交货。\n二、验收以需方现场验收为准。\n三、质保期为验收合格后十二个月。")
                         : QString()});
            if (contract) {
                const QString serial = QStringLiteral("%1").arg(n, 7, 10, QChar(u'0'));
                for (int p = 1; p <= 2; ++p) {
                    // The two payments take 30% and 40% of the total, rounded to cents: a total of
                    // 12345.67 gives 3703.70 and 4938.27.
                    const double paid = std::round(total * (p == 1 ? 0.3 : 0.4) * 100) / 100;
                    // Only the first payment gets an auditor and an audit date. The second also
                    // records its amount in PprPJMoney, where the first stores 0.
                    payment.run(
                        {code, QStringLiteral("DSF%1-%2").arg(serial).arg(p), date.addDays(5 * p), QStringLiteral("Admin"),
                            p == 1 ? QStringLiteral("Admin") : QString(), p == 1 ? QVariant(date.addDays(6)) : noDate,
                            p == 1 ? QStringLiteral("预付款") : QStringLiteral("进度款"), QStringLiteral("人民币"),
                            QStringLiteral("￥"), p == 1 ? QStringLiteral("电汇") : QStringLiteral("承兑汇票"), paid,
                            p == 1 ? 0.0 : paid, QStringLiteral("PJ%1%2").arg(serial).arg(p), QStringLiteral("中国工商银行"),
                            QStringLiteral("上海分行营业部"), QStringLiteral("100122%1").arg(n % 1000000, 6, 10, QChar(u'0')),
                            p == 1 ? QStringLiteral("合同签订后七日内支付") : QString()});
                }
                // the first warning is due today for everyone, the second later for the sales department
                warning.run({QStringLiteral("DYJ%1-1").arg(serial), code, QStringLiteral("收款提醒"), today.addDays(-3),
                    today.addDays(7), QStringLiteral("进度款到期：配电工程%1").arg(n), true, false, QStringLiteral("销售部"),
                    QString::fromUtf8(kPeople[n % kPeople.size()]), QStringLiteral("跟进中"), QStringLiteral("Admin"),
                    today.addDays(-3), QStringLiteral("请联系对方财务确认付款日期。")});
                warning.run({QStringLiteral("DYJ%1-2").arg(serial), code, QStringLiteral("交货提醒"), today.addDays(20),
                    today.addDays(30), QStringLiteral("交货期临近：配电工程%1").arg(n), false, false, QStringLiteral("生产部"),
                    QString::fromUtf8(kPeople[(n + 1) % kPeople.size()]), QStringLiteral("未处理"), QStringLiteral("Admin"),
                    today, QStringLiteral("确认生产进度与发货安排。")});
            }
        }
        // Cost build-ups for the items of the first quotes: the default rates, a housing, and
        // the amounts worked out by the stored formulas, as the build-up sheet would.
        QStringList builtUp;
        // Build-ups go to at most the first ten non-contract quotes, and only when items have
        // components. Each code is rebuilt with the same "DBJ" prefix and seven-digit padding used
        // when the quote was written.
        for (int i = 1; i <= o.quotes && builtUp.size() < 10 && o.components > 0; ++i)
            if (i % 4 != 0)
                builtUp << QStringLiteral("DBJ") + QStringLiteral("%1").arg(base + i, 7, 10, QChar(u'0'));
        // Adds one TPlusCharge row per top-level item (ItemID = 0) of the quote. The rates come
        // from the single DicCalc row that sorts first, by Tdefault descending and then CID.
        // PP4Money is 100 + 10 × the item's position, so item 2 gets 120. Each row also gets the
        // housing text and nine true IsCalc flags. When DicCalc is empty, the cross join yields no
        // rows.
        for (const QString& code : std::as_const(builtUp))
            db.exec(QStringLiteral(
                        "INSERT INTO TPlusCharge (ItemID, QuosACode, PP2, PP3, PP6, PP7, PP9, PP10, PP4Money, KeTi, IsCalc2, "
                        "IsCalc3, IsCalc5, IsCalc6, IsCalc7, IsCalc8, IsCalc9, IsCalc10, IsCalc11) SELECT q.QuosItemID, "
                        "q.QuosACode, c.PP2, c.PP3, c.PP6, c.PP7, c.PP9, c.PP10, 100 + 10 * q.QuosShowID, ?, ?, ?, ?, ?, ?, ?, "
                        "?, ?, ? FROM TQuos q CROSS JOIN (SELECT PP2, PP3, PP6, PP7, PP9, PP10 FROM DicCalc ORDER BY "
                        "Tdefault DESC, CID")
                    + db.dialect().limit(1) + QStringLiteral(") c WHERE q.QuosACode = ? AND q.ItemID = 0"),
                {QStringLiteral("标准机箱/600x400/钣金"), true, true, true, true, true, true, true, true, true, code});
        tx.commit();
        // The calculator runs after the commit, working out the stored formulas' amounts for each
        // collected quote code in turn.
        quotes::buildup::Calculator calculator(db);
        for (const QString& code : std::as_const(builtUp))
            calculator.recalculateQuote(code);
        counts.quotes = o.quotes;
        say(QStringLiteral("quotes and contracts: %1 with %2 lines").arg(o.quotes).arg(counts.lines));
    }

    // A negative register count means one register pass per two quotes: 1000 quotes give 500
    // passes and 6500 header rows.
    const int registers = o.registers >= 0 ? o.registers : o.quotes / 2;
    if (registers > 0) {
        counts.registers = addRegisterRows(db, registers, rng, today);
        say(QStringLiteral("register rows: %1").arg(counts.registers));
    }
    return counts;
}

} // namespace lumeno::datagen
