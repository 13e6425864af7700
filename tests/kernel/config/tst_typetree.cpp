// The code trees: levels from the code's length (halves rounded to even), parents found by
// position (the last node one level up), captions, the code and name of a caption, and the
// filter a chosen node puts on a grid; the rows of a group read in code order.

#include "kernel/config/TypeTree.h"
#include "kernel/db/DbError.h"
#include "kernel/db/RecordSet.h"
#include "tests/support/TestDatabase.h"

#include <QTest>

using namespace lumeno::config;
using namespace lumeno::db;
using lumeno::test::TestDatabase;

namespace {

QList<TypeRow> rowsOf(const QStringList& codes)
{
    QList<TypeRow> rows;
    for (const QString& c : codes)
        rows << TypeRow{c, QStringLiteral("n") + c};
    return rows;
}

QList<int> levelsOf(const QList<TypeNode>& nodes)
{
    QList<int> out;
    for (const TypeNode& n : nodes)
        out << n.level;
    return out;
}

QList<int> parentsOf(const QList<TypeNode>& nodes)
{
    QList<int> out;
    for (const TypeNode& n : nodes)
        out << n.parent;
    return out;
}

} // namespace

class TestTypeTree : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row gives the level as half the length, with a half rounded to the nearest even number:
    // 3 gives 1.5 and so 2, 5 gives 2.5 and so 2, 7 gives 3.5 and so 4, and 9 gives 4.5 and so 4.
    void levelOfALength_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("level");
        QTest::newRow("0") << 0 << 0;
        QTest::newRow("1 (0.5 -> 0)") << 1 << 0;
        QTest::newRow("2") << 2 << 1;
        QTest::newRow("3 (1.5 -> 2)") << 3 << 2;
        QTest::newRow("4") << 4 << 2;
        QTest::newRow("5 (2.5 -> 2)") << 5 << 2;
        QTest::newRow("6") << 6 << 3;
        QTest::newRow("7 (3.5 -> 4)") << 7 << 4;
        QTest::newRow("9 (4.5 -> 4)") << 9 << 4;
        QTest::newRow("2048") << 2048 << 1024;
        QTest::newRow("2049 (1024.5 -> 1024)") << 2049 << 1024;
    }
    void levelOfALength()
    {
        QFETCH(int, length);
        QFETCH(int, level);
        // TypeCodeLevel takes the length of a code, not the code itself.
        QCOMPARE(TypeCodeLevel(length), level);
    }

    void levelsAndParents_data()
    {
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QList<int>>("levels");
        QTest::addColumn<QList<int>>("parents");
        // 0201 at index 4 gets parent 3 because 02 is the last level-1 node seen so far. Level-1
        // nodes here get -1.
        QTest::newRow("two levels") << QStringList{"01", "0101", "0102", "02", "0201"} << QList<int>{1, 2, 2, 1, 2}
                                    << QList<int>{-1, 0, 0, -1, 3};
        // The documented example: 020101 (level 3) hangs under 0101, the last level-2 node, although
        // its code does not start with 0101.
        QTest::newRow("by position, not by prefix")
            << QStringList{"01", "0101", "02", "020101"} << QList<int>{1, 2, 1, 3} << QList<int>{-1, 0, -1, 1};
        // 010101 comes first and finds no level-2 node yet, so it becomes a root. The later 0101
        // still hangs under 01 at index 1.
        QTest::newRow("no node one level up: root")
            << QStringList{"010101", "01", "0101"} << QList<int>{3, 1, 2} << QList<int>{-1, -1, 1};
        QTest::newRow("length 3 lands on level 2") << QStringList{"01", "011"} << QList<int>{1, 2} << QList<int>{-1, 0};
        QTest::newRow("length 5 lands on level 2")
            << QStringList{"01", "0101", "01011"} << QList<int>{1, 2, 2} << QList<int>{-1, 0, 0};
        QTest::newRow("length 7 lands on level 4")
            << QStringList{"01", "0101", "010101", "0101011"} << QList<int>{1, 2, 3, 4} << QList<int>{-1, 0, 1, 2};
        // A level-0 node is not taken as a parent: 01 stays a root although 0 sits one level up,
        // while 0101 hangs under 01.
        QTest::newRow("length 1 is a root on level 0")
            << QStringList{"0", "01", "0101", "1"} << QList<int>{0, 1, 2, 0} << QList<int>{-1, -1, 1, -1};
        // 010201 hangs under 0102 (index 2), the newer of the two level-2 nodes. 020101 hangs
        // under 0201 (index 5), not under 0102.
        QTest::newRow("the last node of a level is the newest") << QStringList{"01", "0101", "0102", "010201", "02", "0201",
            "020101"} << QList<int>{1, 2, 2, 3, 1, 2, 3} << QList<int>{-1, 0, 0, 2, -1, 4, 5};
        // 02010101 (level 4) hangs under 010101 (index 2), the last level-3 node, even though the
        // level-1 node 02 was added after it.
        QTest::newRow("a deeper level is not reset by a shallower node")
            << QStringList{"01", "0101", "010101", "02", "02010101"} << QList<int>{1, 2, 3, 1, 4} << QList<int>{-1, 0, 1, -1, 2};
    }
    void levelsAndParents()
    {
        QFETCH(QStringList, codes);
        QFETCH(QList<int>, levels);
        QFETCH(QList<int>, parents);
        // rowsOf names each node "n" plus its code, so 01 should get the caption "01-n01".
        const QList<TypeNode> nodes = FillTypeTree(rowsOf(codes));
        QCOMPARE(nodes.size(), codes.size());
        QCOMPARE(levelsOf(nodes), levels);
        QCOMPARE(parentsOf(nodes), parents);
        for (int i = 0; i < nodes.size(); ++i) {
            QCOMPARE(nodes[i].caption, codes[i] + QStringLiteral("-n") + codes[i]);
            // hasChildren must be true exactly for the indexes that some node names as its parent,
            // e.g. 0 and 3 in "two levels".
            QCOMPARE(nodes[i].hasChildren, parents.contains(i));
        }
    }

    void deepTreesAndOverlongCodes()
    {
        // 1024 levels: every node hangs under the one before.
        QStringList codes;
        QString code;
        // Each pass appends "01", so codes[i] has length 2(i+1) and level i+1, up to a
        // 2048-character code at level 1024.
        for (int level = 1; level <= 1024; ++level)
            codes << (code += QStringLiteral("01"));
        const QList<TypeNode> nodes = FillTypeTree(rowsOf(codes));
        QCOMPARE(nodes.size(), 1024);
        for (int i = 0; i < nodes.size(); ++i) {
            QCOMPARE(nodes[i].level, i + 1);
            QCOMPARE(nodes[i].parent, i - 1);
        }
        // Codes up to 2050 characters are placed; longer ones are skipped.
        const QList<TypeNode> edge = FillTypeTree(rowsOf({codes.last(), codes.last() + QStringLiteral("1"),
            codes.last() + QStringLiteral("12"), codes.last() + QStringLiteral("123")}));
        // Length 2048 gives level 1024, 2049 gives 1024 (1024.5 rounded to even), and 2050 gives
        // 1025. The 2051-character code yields no node, so only three are left. The level-1025
        // node hangs under index 1, the last level-1024 node.
        QCOMPARE(levelsOf(edge), (QList<int>{1024, 1024, 1025}));
        QCOMPARE(parentsOf(edge), (QList<int>{-1, -1, 1}));
    }

    void nodeCodeAndName_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "0101-钢材"
                               << "0101"
                               << "钢材";
        // Only the first dash splits the caption, so any dash in the name stays in the name.
        QTest::newRow("first dash only") << "01-a-b"
                                         << "01"
                                         << "a-b";
        QTest::newRow("empty name") << "02-"
                                    << "02"
                                    << "";
        // With no dash the code is empty and the whole caption is the name.
        QTest::newRow("no dash") << "钢材"
                                 << ""
                                 << "钢材";
        QTest::newRow("no node") << ""
                                 << ""
                                 << "";
    }
    void nodeCodeAndName()
    {
        QFETCH(QString, caption);
        QFETCH(QString, code);
        QFETCH(QString, name);
        QCOMPARE(NodeTypeCode(caption), code);
        QCOMPARE(NodeTypeName(caption), name);
    }

    void filterCondition()
    {
        // The second argument picks the part of the caption: 1 takes the code and 0 takes the
        // name. That part becomes a Like value with a trailing %.
        const RecordSet::Condition byCode = FilterGridByTypeNode(QStringLiteral("0101-钢材"), 1, QStringLiteral("ClientType"));
        QCOMPARE(byCode.field, QStringLiteral("ClientType"));
        QCOMPARE(byCode.op, RecordSet::Condition::Like);
        // A prefix match, so a filter on 0101 also takes deeper codes such as 010101.
        QCOMPARE(byCode.value.toString(), QStringLiteral("0101%"));
        const RecordSet::Condition byName = FilterGridByTypeNode(QStringLiteral("0101-钢材"), 0, QStringLiteral("KtType"));
        QCOMPARE(byName.value.toString(), QStringLiteral("钢材%"));
        // The node's text matches literally: its own % and _ are no wildcards.
        QCOMPARE(FilterGridByTypeNode(QStringLiteral("01-50%_x"), 0, QStringLiteral("F")).value.toString(),
            QStringLiteral("50\\%\\_x%"));
    }

    void filterOnAGrid()
    {
        TestDatabase t;
        int n = 0;
        // Seven goods rows are inserted. Only 0101 and 010101 start with 0101, and 10 does not
        // start with 01.
        for (const char* type : {"01", "0101", "010101", "0102", "02", "0201", "10"})
            t.db().insert(QStringLiteral("TGoods"),
                {{"GoodsCode", QStringLiteral("G%1").arg(++n)}, {"GoodsName", QStringLiteral("g%1").arg(n)},
                    {"GoodsType", type}});
        RecordSet rs(t.db());
        rs.setQuery(QStringLiteral("SELECT GoodsCode, GoodsType FROM TGoods ORDER BY GoodsID"));
        rs.open();
        // This overload applies the condition to an open record set in place. The set must stay
        // open, with only the matching rows in GoodsID order.
        FilterGridByTypeNode(rs, QStringLiteral("0101-钢材"), 1, QStringLiteral("GoodsType"));
        QVERIFY(rs.isOpen());
        QCOMPARE(rs.recordCount(), 2);
        QCOMPARE(rs.value(0, QStringLiteral("GoodsType")).toString(), QStringLiteral("0101"));
        QCOMPARE(rs.value(1, QStringLiteral("GoodsType")).toString(), QStringLiteral("010101"));
        // Rows written meanwhile are read again.
        t.db().insert(QStringLiteral("TGoods"), {{"GoodsCode", "G99"}, {"GoodsName", "g99"}, {"GoodsType", "0101"}});
        // Five rows match 01: 01, 0101, 010101, 0102 and the new G99. The earlier 0101 filter
        // would have left only three, so the set is filtered anew and not narrowed further.
        FilterGridByTypeNode(rs, QStringLiteral("01-五金"), 1, QStringLiteral("GoodsType"));
        QCOMPARE(rs.recordCount(), 5);
        // A field the query does not have raises DbError instead of leaving a filter with no
        // effect.
        QVERIFY_THROWS_EXCEPTION(DbError, FilterGridByTypeNode(rs, QStringLiteral("01-x"), 1, QStringLiteral("NoSuchField")));
    }

    void groupReadInCodeOrder()
    {
        TestDatabase t;
        // The rows are inserted out of code order, and one group shares code 01 with another. This
        // checks that the read is sorted by TypeCode and limited to one group.
        const char* rows[][3] = {{"商品", "0201", "螺栓"}, {"商品", "01", "钢材"}, {"客户", "01", "华东"}, {"商品", "02", "五金"},
            {"商品", "0101", "板材"}, {"商品", "020101", "不锈钢螺栓"}};
        for (const auto& r : rows)
            t.db().insert(QStringLiteral("DicType"),
                {{"TypeGroup", QString::fromUtf8(r[0])}, {"TypeCode", r[1]}, {"TypeName", QString::fromUtf8(r[2])}});
        // The database overload reads one group and builds the nodes from it. The captions join
        // code and name with a dash.
        const QList<TypeNode> nodes = FillTypeTree(t.db(), QStringLiteral("商品"));
        QStringList captions;
        for (const TypeNode& node : nodes)
            captions << node.caption;
        QCOMPARE(captions, (QStringList{"01-钢材", "0101-板材", "02-五金", "0201-螺栓", "020101-不锈钢螺栓"}));
        // 0101 hangs under 01 (index 0), 0201 under 02 (index 2), and 020101 under 0201 (index 3),
        // the last level-2 node.
        QCOMPARE(parentsOf(nodes), (QList<int>{-1, 0, -1, 2, 3}));
        QCOMPARE(FillTypeTree(t.db(), QStringLiteral("客户")).size(), 1);
        // A group with no rows gives an empty list rather than an error.
        QVERIFY(FillTypeTree(t.db(), QStringLiteral("壳体")).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestTypeTree)
#include "tst_typetree.moc"
