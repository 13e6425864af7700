// The goods picker without a screen, on the engine the test runs on: the search over name,
// specification and model read a page at a time (no row twice, none left out), typed text
// taken as text, the price, quantity and amount, and the values handed back to a line.

#include "kernel/db/Database.h"
#include "kernel/db/RecordSet.h"
#include "quotes/picker/GoodsPickerModel.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/TestDatabase.h"

#include <QSet>
#include <QTest>

using namespace lumeno;
using namespace lumeno::quotes;
using lumeno::test::ScriptedMessages;
using lumeno::test::TestDatabase;

namespace {

struct Fixture {
    TestDatabase t;
    ScriptedMessages messages;
    GoodsPickerModel picker{t.db(), messages};

    Fixture() { t.db().insert(QStringLiteral("DicType"), {{"TypeGroup", "商品"}, {"TypeCode", "01"}, {"TypeName", "电气"}}); }
    void goods(const QString& code, const QString& name, const QString& spec = {}, const QString& model = {},
        const QVariant& price = 12.5)
    {
        t.db().insert(QStringLiteral("TGoods"),
            {{"GoodsCode", code}, {"GoodsName", name}, {"GoodsSpec", spec}, {"GoodsModel", model}, {"GoodsType", "01"},
                {"GoodsUnits", "台"}, {"GoodsQDPrice", price}, {"GoodsBarcode", QString(QStringLiteral("690") + code)},
                {"GoodsSafety", "CCC"}, {"GoodsClientCode", QString(QStringLiteral("K-") + code)}, {"GoodsSupplier", "华东供应"},
                {"GoodsProduct", "沪厂"}});
    }
    QStringList codes()
    {
        QStringList out;
        for (int r = 0; r < picker.results().recordCount(); ++r)
            out << picker.results().value(r, QStringLiteral("GoodsCode")).toString();
        return out;
    }
};

QString code(int i)
{
    return QStringLiteral("G%1").arg(i, 4, 10, QLatin1Char('0'));
}

} // namespace

class TestGoodsPicker : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Pages follow each other in goods order without a row twice or one left out, also when
    // the matches are spread over the table and when the last page is exactly full.
    void paging_data()
    {
        QTest::addColumn<int>("goods");
        QTest::addColumn<int>("every"); // every n-th goods matches the text
        QTest::addColumn<QString>("text");
        QTest::newRow("everything, three pages") << 120 << 1 << "";
        QTest::newRow("spread matches") << 300 << 5 << "abc";
        QTest::newRow("exactly one full page") << 100 << 2 << "abc";
        QTest::newRow("fewer than a page") << 30 << 3 << "abc";
    }
    void paging()
    {
        QFETCH(int, goods);
        QFETCH(int, every);
        QFETCH(QString, text);
        Fixture f;
        QStringList expected;
        db::Transaction tx(f.t.db());
        for (int i = 0; i < goods; ++i) {
            const bool match = i % every == 0;
            f.goods(code(i), match ? QStringLiteral("X-ABC-%1").arg(i) : QStringLiteral("其他%1").arg(i));
            if (match)
                expected << code(i);
        }
        tx.commit();
        QVERIFY(!f.picker.hasSearched());
        f.picker.search(text);
        QCOMPARE(f.picker.results().recordCount(), std::min<int>(int(expected.size()), GoodsPickerModel::kPageRows));
        int pages = 1;
        while (f.picker.fetchMore())
            ++pages;
        QVERIFY(!f.picker.hasMore());
        QVERIFY(!f.picker.fetchMore());
        QCOMPARE(f.codes(), expected);
        QCOMPARE(pages, std::max(1, int((expected.size() + GoodsPickerModel::kPageRows - 1) / GoodsPickerModel::kPageRows)));
        QVERIFY(f.messages.shown().isEmpty());
    }

    // Name, specification or model containing the text, in any case; what is typed is text.
    void searchFields_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("name, spec and model") << "abc" << QStringList{"N", "S", "M"};
        QTest::newRow("empty: every goods") << "" << QStringList{"N", "S", "M", "Q", "P", "O"};
        QTest::newRow("quote") << "O'Neil" << QStringList{"Q"};
        QTest::newRow("percent") << "50%" << QStringList{"P"};
        QTest::newRow("statement break") << "'; DELETE FROM TGoods; --" << QStringList{};
        QTest::newRow("underscore") << "_" << QStringList{"O"};
    }
    void searchFields()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        Fixture f;
        f.goods(QStringLiteral("N"), QStringLiteral("xAbCx"));
        f.goods(QStringLiteral("S"), QStringLiteral("电机"), QStringLiteral("ABC-5"));
        f.goods(QStringLiteral("M"), QStringLiteral("电缆"), QString(), QStringLiteral("zabc"));
        f.goods(QStringLiteral("Q"), QStringLiteral("O'Neil 轴承"));
        f.goods(QStringLiteral("P"), QStringLiteral("折扣50%件"));
        f.goods(QStringLiteral("O"), QStringLiteral("a_b"));
        f.picker.search(text);
        QCOMPARE(f.codes(), expected);
        QCOMPARE(f.picker.searchText(), text);
        QCOMPARE(f.t.db().scalar(QStringLiteral("SELECT count(*) FROM TGoods")).toInt(), 6);
        if (!expected.isEmpty())
            QCOMPARE(f.picker.results().value(0, QStringLiteral("TypeName")).toString(), QStringLiteral("电气"));
    }

    // The price follows the current goods; the amount is price times quantity, empty when either
    // is; a drop-down starts at quantity 1 and keeps the last search.
    void priceQuantityAmount()
    {
        Fixture f;
        f.goods(QStringLiteral("A"), QStringLiteral("电机"), {}, {}, 12.5);
        f.goods(QStringLiteral("B"), QStringLiteral("电缆"), {}, {}, QVariant());
        f.picker.prepareDropDown();
        QCOMPARE(f.picker.quantity(), std::optional<double>(1.0));
        QVERIFY(!f.picker.amount());
        f.picker.search(QStringLiteral("电"));
        QCOMPARE(f.picker.currentRow(), 0);
        QCOMPARE(f.picker.price(), std::optional<double>(12.5));
        QCOMPARE(f.picker.amount(), std::optional<double>(12.5));
        f.picker.setQuantity(3.0);
        QCOMPARE(f.picker.amount(), std::optional<double>(37.5));
        f.picker.setPrice(std::nullopt);
        QVERIFY(!f.picker.amount());
        f.picker.setCurrentRow(1); // goods without a default price: 0
        QCOMPARE(f.picker.price(), std::optional<double>(0.0));
        f.picker.setQuantity(std::nullopt);
        QVERIFY(!f.picker.amount());

        f.picker.prepareDropDown();
        QCOMPARE(f.picker.quantity(), std::optional<double>(1.0));
        QCOMPARE(f.picker.results().recordCount(), 2);
        QCOMPARE(f.picker.searchText(), QStringLiteral("电"));
    }

    // What the picker hands back, by name and type; an emptied price hands back the default
    // price, an empty quantity no quantity; with no goods to choose from, the message.
    void handedBack()
    {
        Fixture f;
        QVERIFY(!f.picker.accept(0));
        QCOMPARE(f.messages.lastText(), QStringLiteral("候选内容为空，请通过查询或新建商品后再试。"));
        f.goods(QStringLiteral("A"), QStringLiteral("电机"), QStringLiteral("5kW"), QStringLiteral("Y132"), 12.5);
        f.picker.search(QStringLiteral("无此商品"));
        f.messages.clear();
        QVERIFY(!f.picker.accept(0));
        QCOMPARE(f.messages.shown().size(), 1);

        f.picker.search(QString());
        f.picker.prepareDropDown();
        f.picker.setPrice(20.0);
        f.picker.setQuantity(4.0);
        std::optional<QVariantMap> v = f.picker.accept(0);
        QVERIFY(v);
        const QVariantMap expected{{"BillGoodsCode", "A"}, {"GoodsCode", "A"}, {"GoodsName", "电机"}, {"GoodsSpec", "5kW"},
            {"GoodsModel", "Y132"}, {"GoodsUnits", "台"}, {"QuosPrice", 20.0}, {"QuosNumber", 4.0}, {"GoodsBarcode", "690A"},
            {"GoodsSafety", "CCC"}, {"GoodsClientCode", "K-A"}, {"GoodsSupplier", "华东供应"}, {"GoodsProduct", "沪厂"}};
        QCOMPARE(*v, expected);
        for (auto it = v->cbegin(); it != v->cend(); ++it) {
            const bool number = it.key() == QLatin1String("QuosPrice") || it.key() == QLatin1String("QuosNumber");
            QCOMPARE(it.value().typeId(), number ? QMetaType::Double : QMetaType::QString);
        }

        f.picker.setPrice(std::nullopt);
        f.picker.setQuantity(std::nullopt);
        v = f.picker.accept(0);
        QCOMPARE(v->value(QStringLiteral("QuosPrice")).toDouble(), 12.5);
        QVERIFY(!v->contains(QStringLiteral("QuosNumber")));

        // In the order of a column's assign-back fields; what is not handed back stays.
        const QStringList fields{"BillGoodsCode", "QuosNumber", "quosprice", "GoodsName"};
        const QVariantList values = GoodsPickerModel::assignBackValues(*v, fields, [](const QString& field) {
            return field == QLatin1String("QuosNumber") ? QVariant(7.0) : QVariant(QStringLiteral("旧"));
        });
        QCOMPARE(values, (QVariantList{"A", 7.0, 12.5, "电机"}));
    }
};

QTEST_GUILESS_MAIN(TestGoodsPicker)
#include "tst_goods_picker.moc"
