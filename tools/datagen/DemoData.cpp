#include "tools/datagen/DemoData.h"

#include "kernel/db/Database.h"
#include "kernel/db/DbError.h"
#include "kernel/db/Query.h"

#include <QDate>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>

#include <array>

namespace lumeno::datagen {

using namespace lumeno::db;

namespace {

struct TypeRow {
    const char* group;
    const char* code;
    const char* name;
};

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

constexpr std::array kGoodsTypes = {"0101", "0102", "0201", "0202", "0301", "0302", "0303"};
constexpr std::array kGoodsNames = {"低压配电柜", "高压开关柜", "槽式桥架", "梯式桥架", "塑壳断路器", "交流接触器", "电流互感器"};
constexpr std::array kSpecs = {"800x600x2200", "1000x800x2200", "200x100", "300x150", "3P 250A", "3P 95A", "0.5级 600/5"};
constexpr std::array kUnits = {"台", "台", "米", "米", "只", "只", "只"};
constexpr std::array kCities = {"上海", "苏州", "无锡", "杭州", "广州", "深圳", "南京", "宁波"};
constexpr std::array kTrades = {"电气", "机电", "电力工程", "自动化", "配电设备", "建设", "能源", "智能科技"};
constexpr std::array kPeople = {"张伟", "王芳", "李娜", "刘洋", "陈静", "杨帆", "赵磊", "黄敏"};

class Inserter {
public:
    Inserter(Database& db, const QString& sql, bool returning)
        : m_db(db)
        , m_query(db.connection())
        , m_returning(returning && db.engine() == Engine::PostgreSQL)
        , m_sql(sql)
    {
        if (!m_query.prepare(m_returning ? sql : sql.section(QStringLiteral(" RETURNING "), 0, 0)))
            throw DbError(m_query.lastError().text(), sql);
    }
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

qint64 nextNumber(Database& db, const QString& table, const QString& idColumn)
{
    return db.scalar(QStringLiteral("SELECT COALESCE(MAX(%1), 0) FROM %2").arg(idColumn, table)).toLongLong();
}

} // namespace

DemoCounts generateDemoData(Database& db, const DemoOptions& o, const std::function<void(const QString&)>& progress)
{
    DemoCounts counts;
    QRandomGenerator rng(o.seed);
    auto say = [&](const QString& text) {
        if (progress)
            progress(text);
    };
    const QDate today = QDate::currentDate();

    {
        Transaction tx(db);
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

    QStringList goodsCodes;
    if (o.goods > 0) {
        const qint64 base = nextNumber(db, QStringLiteral("TGoods"), QStringLiteral("GoodsID"));
        Transaction tx(db);
        Inserter ins(db,
            QStringLiteral("INSERT INTO TGoods (GoodsCode, GoodsName, GoodsType, GoodsSpec, GoodsModel, GoodsUnits, "
                           "GoodsQDPrice, GoodsInPrice) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
            false);
        QVariantList row(8);
        QVector<QString> names, types, specs, units, models;
        for (size_t k = 0; k < kGoodsTypes.size(); ++k) {
            names << QString::fromUtf8(kGoodsNames[k]);
            types << QString::fromLatin1(kGoodsTypes[k]);
            specs << QString::fromUtf8(kSpecs[k]);
            units << QString::fromUtf8(kUnits[k]);
        }
        for (int m = 0; m < 97; ++m)
            models << QStringLiteral("M%1").arg(m);
        for (int i = 1; i <= o.goods; ++i) {
            const int k = int(rng.bounded(quint32(kGoodsTypes.size())));
            const double price = double(100 + rng.bounded(50000)) / 10.0;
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
    if (goodsCodes.isEmpty()) {
        Query q(db, QStringLiteral("SELECT GoodsCode FROM TGoods ORDER BY GoodsID") + db.dialect().limit(5000));
        q.exec();
        while (q.next())
            goodsCodes << q.value(0).toString();
    }

    QStringList clientCodes;
    if (o.clients > 0) {
        const qint64 base = db.scalar(QStringLiteral("SELECT count(*) FROM TClient")).toLongLong();
        Transaction tx(db);
        Inserter ins(db,
            QStringLiteral("INSERT INTO TClient (ClientCode, ClientFlag, ClientName, ClientType, ClientContact, "
                           "ClientTel, ClientAddress, ClientSalesman) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
            false);
        for (int i = 1; i <= o.clients; ++i) {
            const bool supplier = i % 2 == 0;
            const qint64 n = base + i;
            const QString city = QString::fromUtf8(kCities[rng.bounded(quint32(kCities.size()))]);
            const QString trade = QString::fromUtf8(kTrades[rng.bounded(quint32(kTrades.size()))]);
            const QString code = QString(supplier ? QStringLiteral("DS") : QStringLiteral("DC"))
                + QStringLiteral("%1").arg(n, 6, 10, QChar(u'0'));
            static const char* const clientTypes[] = {"0101", "0102", "0201"};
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
    if (clientCodes.isEmpty()) {
        Query q(db, QStringLiteral("SELECT ClientCode FROM TClient ORDER BY ClientCode") + db.dialect().limit(5000));
        q.exec();
        while (q.next())
            clientCodes << q.value(0).toString();
    }

    if (o.quotes > 0) {
        if (clientCodes.isEmpty() || goodsCodes.isEmpty())
            throw DbError(QStringLiteral("quotes need goods and clients: add --goods and --clients"));
        const qint64 base = nextNumber(db, QStringLiteral("TQuo"), QStringLiteral("QuoID"));
        Transaction tx(db);
        Inserter head(db,
            QStringLiteral("INSERT INTO TQuo (QuoFlag, QuoACode, QuoType, QuoTitle, BillClientCode, QuoDate, QuoVDate, "
                           "QuoCoin, QuoCoinSign, QuoMoney, QuoOperation, Quoter, QuoMaker, QuoEstate) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            false);
        Inserter line(db,
            QStringLiteral("INSERT INTO TQuos (QuosACode, ItemID, QuosShowID, BillGoodsCode, QuosGoodsName, QuosPrice, "
                           "QuosNumber, QuosMoney) VALUES (?, ?, ?, ?, ?, ?, ?, ?) RETURNING QuosItemID"),
            true);
        for (int i = 1; i <= o.quotes; ++i) {
            const bool contract = i % 4 == 0;
            const qint64 n = base + i;
            const QString code
                = (contract ? QStringLiteral("DHT") : QStringLiteral("DBJ")) + QStringLiteral("%1").arg(n, 7, 10, QChar(u'0'));
            const QDate date = today.addDays(-qint64(rng.bounded(365)));
            double total = 0;
            for (int l = 1; l <= o.lines; ++l) {
                const QString goods = goodsCodes[rng.bounded(quint32(goodsCodes.size()))];
                const double price = double(1000 + rng.bounded(200000)) / 10.0;
                const double qty = 1 + rng.bounded(20);
                total += price * qty;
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
                contract ? QStringLiteral("执行中") : QStringLiteral("跟进中")});
        }
        tx.commit();
        counts.quotes = o.quotes;
        say(QStringLiteral("quotes and contracts: %1 with %2 lines").arg(o.quotes).arg(counts.lines));
    }

    const int registers = o.registers >= 0 ? o.registers : o.quotes / 2;
    if (registers > 0) {
        const qint64 base = nextNumber(db, QStringLiteral("TPrivateCar"), QStringLiteral("PCarID"));
        const qint64 sendBase = nextNumber(db, QStringLiteral("TSend"), QStringLiteral("SendID"));
        Transaction tx(db);
        Inserter car(db,
            QStringLiteral("INSERT INTO TPrivateCar (PCarCode, PCarDate, PCarMaker, PCarType, PCarDept, PCarDestination, "
                           "PCarPlate) VALUES (?, ?, ?, ?, ?, ?, ?)"),
            false);
        Inserter send(db,
            QStringLiteral("INSERT INTO TSend (SendCode, SendDate, SendMaker, SendType, SendComp, SendGoods, SendNumber) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?)"),
            false);
        for (int i = 1; i <= registers; ++i) {
            const QDate date = today.addDays(-qint64(rng.bounded(365)));
            car.run({QStringLiteral("DYC%1").arg(base + i, 7, 10, QChar(u'0')), date, QStringLiteral("Admin"),
                QStringLiteral("公务用车"), QStringLiteral("销售部"), QString::fromUtf8(kCities[i % kCities.size()]),
                QStringLiteral("沪A%1").arg(10000 + i % 89999)});
            send.run({QStringLiteral("DJS%1").arg(sendBase + i, 7, 10, QChar(u'0')), date, QStringLiteral("Admin"),
                QStringLiteral("样品"), QStringLiteral("顺丰速运"), QStringLiteral("样品%1").arg(i), 1 + i % 5});
        }
        tx.commit();
        counts.registers = 2LL * registers;
        say(QStringLiteral("register rows: %1").arg(counts.registers));
    }
    return counts;
}

} // namespace lumeno::datagen
